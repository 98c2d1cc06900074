#pragma once

#include <string>
#include <string_view>

// The platform's date type: days since 30 December 1899 as a double, the
// fraction being the time of day. Kept as a plain double so that a value read
// from a message compares and prints the way the original program's did.
using TDateTime = double;

// The date and time of a calendar day and clock time; no range check.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);

// Local time minus UTC now, in days, from the system's time-zone information.
// Raises EIdFailedToRetreiveTimeZoneInfo when that cannot be read.
TDateTime LocalOffsetFromUTC();

// The date and time of an RFC 822 date text, 0 when it cannot be read.
// Comments in parentheses count as blanks. When more than four characters
// follow the time, a zone written there as a sign and four digits (hours,
// minutes) is taken too; 0 otherwise.
TDateTime ParseRFC822Date(std::string_view value, TDateTime& zone);

// A mail "Date" value as local time: the date, minus its zone, plus the local
// offset. An empty or unreadable value counts as 0 before both corrections,
// so it yields the local offset itself.
TDateTime MailDateToLocal(std::string_view text);

// The local date and time now.
TDateTime CurrentDateTime();

// A "Date" header value such as "Tue, 15 Dec 2026 02:04:16 +0300": the
// English day and month names, the date and time of value, and the local
// offset from UTC in force now (not the one at that date). The day comes
// from the whole days of value, the time from its fraction without sign.
std::string FormatMailDate(TDateTime value);
