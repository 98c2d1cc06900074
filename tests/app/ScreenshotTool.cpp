// Shows the windows with sample contents and saves a picture of each, so a
// person can check the look (run under a virtual X server by
// scripts/screenshots.sh).
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextStream>
#include <QUrl>
#include <string>

#include "SilentUi.h"
#include "app/controls/ListView.h"
#include "app/controls/LogView.h"
#include "app/uLog.h"
#include "app/uMain.h"

namespace {

// Ten rounds of event processing let layout and painting finish before a window is grabbed.
void Settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// Writes name.png and name-x2.png into the folder, which main creates beforehand.
void Save(QWidget& window, const QString& folder, const QString& name) {
    Settle();
    const QImage picture = window.grab().toImage();
    picture.save(folder + u'/' + name + QStringLiteral(".png"));
    // Twice the size, pixel for pixel, to judge cut captions.
    picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(folder + u'/' + name + QStringLiteral("-x2.png"));
}

// Fills the main window's lists and fields so every part of both tabs has something to show; the
// second attachment is selected to picture a selected row.
void FillSamples(TfmMain& main) {
    main.lvAttachments->AppendItem({QStringLiteral("отчёт.pdf")}, "/tmp/report.pdf");
    main.lvAttachments->AppendItem({QStringLiteral("photo.jpg")}, "/tmp/photo.jpg");
    main.lvAttachments->ItemAt(1)->setSelected(true);
    main.lvMails->AppendItem(
        {QStringLiteral("ivan@example.org"), QStringLiteral("me@example.org"), QStringLiteral("Привет из Москвы")},
        "From: ivan@example.org\r\n.\r\n");
    main.lvMails->AppendItem(
        {QStringLiteral("anna@example.org"), QStringLiteral("me@example.org"), QStringLiteral("Отчёт за май")},
        "From: anna@example.org\r\n.\r\n");
    main.edLogin->setText(QStringLiteral("ivan"));
    main.edPassword->setText(QStringLiteral("secret"));
    main.edPOPPassword->setText(QStringLiteral("secret"));
    main.memMailText->setPlainText(QStringLiteral("Добрый день!\n\nОтчёт во вложении."));
    main.lvMailAttachments->AppendItem({QStringLiteral("отчёт.pdf")});
}

// Protocol lines come first, then sixty lines of 78 characters and one of 302, so the picture
// shows the scroll bars and a line wider than the window.
void FillLog(TfmMain& main) {
    for (const char* line :
         {"< 220 mail.example.org ESMTP ready", "> HELO ravenquill", "< 250 mail.example.org", "> AUTH LOGIN",
          "< 334 VXNlcm5hbWU6", "> ************", "< 235 2.7.0 Accepted", "> Subject: \xD2\xE5\xF1\xF2!", "> "})
        main.AddLogLine(line);
    const std::string base64(76, 'Q');
    for (int i = 0; i < 60; ++i) main.AddLogLine("> " + base64);
    main.AddLogLine("> " + std::string(300, 'w'));
}

// A press or release names the left button as the one that changed, while a move names none;
// `buttons` is the set held during the event.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, {});
    QApplication::sendEvent(target, &event);
}

// A selection made with the mouse, from the middle of one row into a later one.
void SelectWithTheMouse(TLogView& view) {
    view.verticalScrollBar()->setValue(0);
    // With rows 16 pixels high, the press lands at y = 2 + 32 + 8 = 42 and the release at y = 2 +
    // 80 + 8 = 90, the middles of two rows three apart.
    const int row = view.fontMetrics().height();
    const QPoint from(60, 2 + row * 2 + row / 2);
    const QPoint to(140, 2 + row * 5 + row / 2);
    SendMouse(view.viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(view.viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(view.viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The first argument names the output folder; without one, pictures go to the current folder.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    TSilentUi ui;
    TfmMain main(ui);
    TfmLog log(ui, &main);
    // The log window is linked before any log line is added, so FillLog's lines reach it.
    main.SetLogWindow(log);
    FillSamples(main);
    main.move(10, 10);
    main.show();
    // Away from the windows, so that no flat button shows its hover frame.
    QCursor::setPos(1020, 760);

    Save(main, folder, QStringLiteral("main-send"));
    // The busy state is pictured and then undone, so later pictures show the enabled controls.
    main.SetSendControlsEnabled(false);
    Save(main, folder, QStringLiteral("main-send-busy"));
    main.SetSendControlsEnabled(true);
    main.cbAuthetication->setChecked(false);
    // The click handler is called directly after the box is unchecked, so the controls that depend
    // on it follow the new state.
    main.cbAutheticationClick();
    Save(main, folder, QStringLiteral("main-send-noauth"));
    main.pcMain->setCurrentWidget(main.tsGet);
    Save(main, folder, QStringLiteral("main-get"));
    // Not undone, as no later picture is taken of the main window.
    main.SetReceiveControlsEnabled(false);
    Save(main, folder, QStringLiteral("main-get-busy"));

    FillLog(main);
    // Opens the log window with the filled log before its two pictures.
    main.sbtShowLogClick();
    Save(log, folder, QStringLiteral("log"));
    SelectWithTheMouse(*log.memMain);
    Save(log, folder, QStringLiteral("log-selected"));

    QTextStream(stdout) << "Pictures saved in " << folder << "\n";
    return 0;
}
