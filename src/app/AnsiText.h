#pragma once

// The program keeps its text in its code page (windows-1251); Qt keeps
// UTF-16. Every crossing between the two goes through here.

#include <QString>
#include <string>
#include <string_view>

QString FromAnsi(std::string_view text);
// Characters the code page lacks become "?".
std::string ToAnsi(const QString& text);
