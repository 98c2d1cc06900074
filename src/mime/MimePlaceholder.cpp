// Replaced as the message model units land.
