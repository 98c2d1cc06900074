/*
 * Turns an exception that leaves an event handler into the application's error box.
 */
#include "app/ErrorBox.h"

#include <exception>

#include "app/AnsiText.h"
#include "app/ApplicationTitle.h"
#include "app/UiServices.h"
#include "base/Exceptions.h"

QString ErrorBoxText(std::string_view message) {
    QString text = FromAnsi(message);
    // The comparison is unsigned, so code-page letters above 127 count. "Disk full" gains a ".",
    // while "Done!" and "(x)" stay as they are, because "!" and ")" are below ".".
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) text += u'.';
    return text;
}

void RunGuarded(TUiServices& ui, QWidget* owner, const std::function<void()>& handler) {
    std::string message;
    try {
        handler();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = e.what();
    }
    // Reached only after a catch. Exceptions of other types pass on uncaught.
    ui.ShowError(owner, QString::fromLatin1(ApplicationTitle), ErrorBoxText(message));
}
