/*
 * Converts text between the program's single-byte code page and Qt's UTF-16 strings, one character
 * per byte.
 */
#include "app/AnsiText.h"

#include "base/Cp1251.h"

QString FromAnsi(std::string_view text) {
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    AnsiToUnicodeInto(text, reinterpret_cast<char16_t*>(result.data()));
    return result;
}

std::string ToAnsi(const QString& text) { return UnicodeToAnsi(text.toStdU16String()); }
