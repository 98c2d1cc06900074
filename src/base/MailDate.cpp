#include "base/MailDate.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <string>

#include "base/Exceptions.h"
#include "base/FixedTexts.h"
#include "base/StrUtils.h"

namespace {

constexpr std::string_view MonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr long UnixEpochAsDateTime = 25569;  // 1970-01-01 in days since 1899-12-30

// A cursor over the date text; every reader skips blanks before its token.
struct TDateScanner {
    std::string_view text;
    std::size_t pos = 0;

    void SkipBlanks() {
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= ' ') ++pos;
    }
    // Returns the number of digits read (0: no number).
    std::size_t ReadNumber(int& value, std::size_t maxDigits) {
        SkipBlanks();
        const std::size_t start = pos;
        value = 0;
        while (pos < text.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos])))
            value = value * 10 + (text[pos++] - '0');
        return pos - start;
    }
    std::string ReadWord() {
        SkipBlanks();
        const std::size_t start = pos;
        while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) ++pos;
        return std::string(text.substr(start, pos - start));
    }
    bool Take(char c) {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

int MonthOfName(std::string_view word) {
    const std::string upper = AsciiUpperCase(word.substr(0, 3));
    for (int i = 0; i < 12; ++i)
        if (word.size() >= 3 && upper == MonthNames[i]) return i + 1;
    return 0;
}

// A zone written as a sign and four digits after blanks; 0 for anything else.
TDateTime ReadNumericZone(std::string_view rest) {
    const std::string zone = TrimBlanks(rest);
    if (zone.size() < 5 || (zone[0] != '+' && zone[0] != '-')) return 0;
    for (std::size_t i = 1; i < 5; ++i)
        if (!std::isdigit(static_cast<unsigned char>(zone[i]))) return 0;
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const int minutes = (zone[3] - '0') * 10 + (zone[4] - '0');
    const TDateTime offset = (hours * 60 + minutes) / 1440.0;
    return zone[0] == '-' ? -offset : offset;
}

// The text with every comment replaced by one blank. A comment runs from
// "(" to its matching ")", may hold comments of its own and characters
// quoted with a backslash, and may stand wherever a blank may (RFC 5322);
// one left open runs to the end. Its text says nothing the date needs, and
// its commas and digits must not be taken for the date's.
std::string WithoutComments(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (depth == 0 && c != '(') {
            plain += c;
        } else if (c == '\\') {
            ++i;
        } else if (c == '(') {
            if (depth++ == 0) plain += ' ';
        } else if (c == ')') {
            --depth;
        }
    }
    return plain;
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return static_cast<TDateTime>(days + UnixEpochAsDateTime) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

TDateTime LocalOffsetFromUTC() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) throw EIdFailedToRetreiveTimeZoneInfo(FixedTexts::TimeZoneInfoFailed);
    return static_cast<TDateTime>(local.tm_gmtoff) / 86400.0;
}

TDateTime ParseRFC822Date(std::string_view value, TDateTime& zone) {
    zone = 0;
    const std::string text = WithoutComments(value);
    TDateScanner s{text};
    // An optional day name. A comma ahead of every digit ends it, whatever
    // stands before it ("Mon.,", "Mon ,", a day name in a language with
    // letters beyond ASCII); a comma after the date has begun is none of
    // its business. Without such a comma it is a word, perhaps abbreviated
    // with a period.
    const std::size_t comma = text.find(',');
    if (comma < text.find_first_of("0123456789")) {
        s.pos = comma + 1;
    } else {
        s.SkipBlanks();
        if (s.pos < text.size() && std::isalpha(static_cast<unsigned char>(text[s.pos]))) {
            s.ReadWord();
            s.SkipBlanks();
            s.Take('.');
        }
    }
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (s.ReadNumber(day, 2) == 0) return 0;
    s.Take('-');
    const int month = MonthOfName(s.ReadWord());
    s.Take('-');
    if (month == 0) return 0;
    const std::size_t yearDigits = s.ReadNumber(year, 4);
    if (yearDigits == 0) return 0;
    if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
    if (day < 1 || day > 31) return 0;
    if (s.ReadNumber(hour, 2) == 0 || !s.Take(':') || s.ReadNumber(minute, 2) == 0) return 0;
    if (s.Take(':') && s.ReadNumber(second, 2) == 0) return 0;
    if (hour > 23 || minute > 59 || second > 60) return 0;
    const std::string_view rest = std::string_view(text).substr(s.pos);
    if (rest.size() > 4) zone = ReadNumericZone(rest);
    return EncodeDateTime(year, month, day, hour, minute, second);
}

TDateTime MailDateToLocal(std::string_view text) {
    TDateTime zone = 0;
    const TDateTime value = ParseRFC822Date(text, zone);
    return value - zone + LocalOffsetFromUTC();
}

namespace {

constexpr const char* DayAbbreviations[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr long MillisecondsPerDay = 86400000;

struct TCivilDate {
    long year;
    unsigned month;
    unsigned day;
};

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
TCivilDate CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<long>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string TwoDigits(long value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

std::string OffsetText(TDateTime offset) {
    const long minutes = std::lround(offset * 1440);
    const long size = minutes < 0 ? -minutes : minutes;
    return (minutes < 0 ? "-" : "+") + TwoDigits(size / 60) + TwoDigits(size % 60);
}

}  // namespace

TDateTime CurrentDateTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const double seconds = static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
    return seconds / 86400.0 + UnixEpochAsDateTime + LocalOffsetFromUTC();
}

std::string FormatMailDate(TDateTime value) {
    const double whole = std::trunc(value);
    const auto days = static_cast<long>(whole);
    long milliseconds = std::lround(std::fabs(value - whole) * MillisecondsPerDay);
    if (milliseconds >= MillisecondsPerDay) milliseconds = MillisecondsPerDay - 1;
    const long seconds = milliseconds / 1000;
    const TCivilDate date = CivilFromDays(days - UnixEpochAsDateTime);
    const long weekday = ((days + 6) % 7 + 7) % 7;  // day 0, 30 December 1899, was a Saturday
    return std::string(DayAbbreviations[weekday]) + ", " + std::to_string(date.day) + " " +
           MonthAbbreviations[date.month - 1] + " " + std::to_string(date.year) + " " + TwoDigits(seconds / 3600) +
           ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60) + " " + OffsetText(LocalOffsetFromUTC());
}
