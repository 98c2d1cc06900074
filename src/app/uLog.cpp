/*
 * Builds the log window: a fixed-size top-level window holding a TLogView over its own TLogText
 * and three buttons, placed by a layout given at 120 dpi and scaled to 96. Lines arrive through
 * AddLine and the view is refreshed by a queued call, at most once per event-loop pass. The
 * buttons clear the text, close the window or save the text to a chosen file, each handler run
 * through RunGuarded with the UI services.
 */
#include "app/uLog.h"

#include <QFile>
#include <QPushButton>
#include <QShowEvent>

#include "app/ButtonPictures.h"
#include "app/ErrorBox.h"
#include "app/WindowLook.h"
#include "app/controls/LogView.h"
#include "base/FileUtils.h"
#include "base/Streams.h"

namespace {

// The log window's layout is given at 120 pixels per inch; the screen's
// logical density is 96.
int Scaled(int value) { return (value * 96 + 60) / 120; }

// Both edges are scaled, not the size, so neighbouring controls round alike. Example: left 120,
// width 105 gives x 96 and right edge Scaled(225) 180, so width 84.
QRect ScaledBounds(int left, int top, int width, int height) {
    const int x = Scaled(left);
    const int y = Scaled(top);
    return QRect(x, y, Scaled(left + width) - x, Scaled(top + height) - y);
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& bounds) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(bounds);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfmLog::TfmLog(TUiServices& ui, QWidget* centreOn) : QWidget(nullptr), FUi(ui), FCentreOn(centreOn) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing the main window ends the program even while the log is shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Лог работы"));
    setWindowIcon(QIcon(SeeThroughPixmap(ShowLogPicture())));
    setFont(SansFont(Scaled(14)));
    // Example: 651 by 410 at 120 dpi becomes 521 by 328.
    setFixedSize(Scaled(651), Scaled(410));
    CreateComponents();
    ConnectHandlers();
    sdMain.Filter = QStringLiteral("Текстовые документы (*.txt);;Все файлы (*.*)");
    sdMain.DefaultExt = QStringLiteral("txt");
}

void TfmLog::CreateComponents() {
    memMain = new TLogView(FText, this);
    memMain->setGeometry(ScaledBounds(8, 8, 633, 361));
    btClear = MakeButton(this, QStringLiteral("Оч&истить"), ScaledBounds(8, 376, 105, 25));
    btHide = MakeButton(this, QStringLiteral("С&прятать"), ScaledBounds(536, 376, 105, 25));
    btSave = MakeButton(this, QStringLiteral("С&охранить..."), ScaledBounds(120, 376, 105, 25));
    // The tab order goes log, Clear, Hide, Save, which differs from the buttons' left-to-right
    // order.
    setTabOrder(memMain, btClear);
    setTabOrder(btClear, btHide);
    setTabOrder(btHide, btSave);
}

void TfmLog::ConnectHandlers() {
    // Wraps a member handler so that a click runs it through RunGuarded with FUi and this window.
    const auto guarded = [this](void (TfmLog::*handler)()) {
        return [this, handler] { RunGuarded(FUi, this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btClear, &QPushButton::clicked, this, guarded(&TfmLog::btClearClick));
    connect(btHide, &QPushButton::clicked, this, guarded(&TfmLog::btHideClick));
    connect(btSave, &QPushButton::clicked, this, guarded(&TfmLog::btSaveClick));
}

void TfmLog::AddLine(std::string_view line) {
    // The text takes the line at once; only the view's update waits for the queued refresh.
    FText.AppendLine(line);
    ScheduleRefresh();
}

void TfmLog::ScheduleRefresh() {
    // The flag stays set until RefreshView runs, so many AddLine calls within one event-loop pass
    // cause a single Refresh.
    if (FRefreshPending) return;
    FRefreshPending = true;
    QMetaObject::invokeMethod(this, &TfmLog::RefreshView, Qt::QueuedConnection);
}

void TfmLog::RefreshView() {
    // Cleared first, so a line added during the refresh schedules another one.
    FRefreshPending = false;
    memMain->Refresh();
}

void TfmLog::showEvent(QShowEvent* event) {
    // Only a show the program asks for centres the window; a spontaneous show from the window
    // system, such as a restore, keeps its place.
    if (!event->spontaneous()) CentreOverOwner();
    QWidget::showEvent(event);
    // Brings the view up to date at once instead of waiting for a queued refresh.
    RefreshView();
}

void TfmLog::CentreOverOwner() {
    // Without an owner window, the window system places the log.
    if (FCentreOn == nullptr) return;
    QRect area = frameGeometry();
    area.moveCenter(FCentreOn->frameGeometry().center());
    move(area.topLeft());
}

void TfmLog::btClearClick() {
    FText.Clear();
    // The next save dialogue no longer offers the old file's name.
    sdMain.FileName.clear();
    // The view sees fewer lines than it counted, drops its counts and selection, and jumps to the
    // (empty) end.
    RefreshView();
}

void TfmLog::btHideClick() { close(); }

void TfmLog::btSaveClick() {
    const QString chosen = FUi.GetSaveFileName(this, sdMain);
    if (chosen.isEmpty()) return;
    // The name is stored with the extension added, so the next save dialogue offers the same file.
    sdMain.FileName = WithDefaultExtension(chosen, sdMain.DefaultExt);
    // A file that cannot be written is reported by the error box (the
    // exception goes on to the handler's guard); the log keeps its lines.
    SaveLogTo(sdMain.FileName);
}

void TfmLog::SaveLogTo(const QString& path) const {
    // Written beside the old file and renamed over it: a save that fails
    // half-way (a full disk) must not cost the log saved before.
    WriteFileReplacing(
        QFile::encodeName(path).toStdString(), [this](TStream& file) { FText.WriteTo(file); }, FText.ByteCount());
}

// Only the name after the last '/' is searched for a dot, so "/a.b/log" becomes "/a.b/log.txt"
// while "notes.old" stays as it is.
QString WithDefaultExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty()) return path;
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    if (path.indexOf(u'.', nameStart) >= 0) return path;
    return path + u'.' + extension;
}
