#include "app/AnsiText.h"

#include "base/Cp1251.h"

QString FromAnsi(std::string_view text) { return QString::fromStdU16String(AnsiToUnicode(text)); }

std::string ToAnsi(const QString& text) { return UnicodeToAnsi(text.toStdU16String()); }
