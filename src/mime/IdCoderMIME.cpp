/*
 * Checks at compile time that the base64 alphabet has 64 characters and that its decode table
 * matches it.
 */
#include "mime/IdCoderMIME.h"

static_assert(Base64CodingTable.size() == 64);
static_assert(Base64DecodeTable['A'] == 0 && Base64DecodeTable['a'] == 26 && Base64DecodeTable['0'] == 52 &&
              Base64DecodeTable['+'] == 62 && Base64DecodeTable['/'] == 63);
// The fill character "=" must stay outside the alphabet.
static_assert(Base64DecodeTable['='] == TIdDecoder4to3::Absent);
