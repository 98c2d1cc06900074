#include "app/ProgramMain.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

#include "app/QtTranslations.h"
#include "app/QuitOnSignals.h"
#include "app/UiServices.h"
#include "app/uLog.h"
#include "app/uMain.h"

namespace {

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect area = window.frameGeometry();
    area.moveCenter(screen->availableGeometry().center());
    window.move(area.topLeft());
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    TQtUiServices ui;
    return ProgramMain(argc, argv, ui, {});
}

int ProgramMain(int argc, char** argv, TUiServices& ui, const std::function<void(TfmMain&)>& started) {
    // The title lives in the windows' captions and the error boxes; nothing
    // is to be added to the captions by the platform.
    QApplication application(argc, argv);
    application.setApplicationDisplayName(QString());
    InstallQtTranslations(QLocale::system());
    // Made before the windows, so it is gone only after them: a first
    // signal that comes while they are destroyed still cannot end the
    // program before their temporary files are removed (a second one ends
    // it at once, as at any time).
    const TQuitOnSignals quitOnSignals;

    TfmMain fmMain(ui);
    TfmLog fmLog(ui, &fmMain);
    fmMain.SetLogWindow(fmLog);

    CentreOnScreen(fmMain);
    fmMain.show();
    if (started) started(fmMain);
    return application.exec();
}
