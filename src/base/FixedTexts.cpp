/*
 * Fills the places of a fixed text by a plain scan rather than printf, and gives the platform's
 * text of a system error number.
 */
#include "base/FixedTexts.h"

#include <cstring>

std::string FormatFixed(const char* format, std::initializer_list<std::string> args) {
    std::string result;
    auto next = args.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        // A place with no text left stays as written; texts beyond the places are dropped.
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && next != args.end()) {
            result += *next++;
            ++p;
        } else {
            result += *p;
        }
    }
    return result;
}

std::string SystemErrorText(int errorCode) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return text;
}
