#pragma once

#include <QString>
#include <functional>
#include <string_view>

class QWidget;
class TUiServices;

// The error box's text for an exception's message (program code page):
// a "." is added when the message is not empty and its last character's
// code is above that of ".".
QString ErrorBoxText(std::string_view message);

// Runs one event handler. An exception that leaves it must not cross the
// event loop: it ends in the application's error box, titled with the
// application title, and the program goes on.
void RunGuarded(TUiServices& ui, QWidget* owner, const std::function<void()>& handler);
