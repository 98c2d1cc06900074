/*
 * Builds the mail client's main window: a sending tab, a receiving tab and a strip below them, all
 * placed at fixed pixel positions. Each control's signal reaches its handler through RunGuarded.
 * The send and fetch buttons turn the fields into a request, converting Qt text to 8-bit ANSI with
 * ToAnsi, and run the SMTP or POP3 dialogue over the one IdTCPClient, with this window as the log.
 * Each fetched mail's raw text is kept in its list row. Selecting a row parses that text into
 * IdMessage1, and the save button later takes attachments from that same message object.
 */
#include "app/uMain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <utility>

#include "app/AnsiText.h"
#include "app/ApplicationTitle.h"
#include "app/ButtonPictures.h"
#include "app/ControlBuilders.h"
#include "app/ErrorBox.h"
#include "app/FocusReturn.h"
#include "app/WindowLook.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/Label.h"
#include "app/controls/ListView.h"
#include "app/controls/SpinEdit.h"
#include "app/uLog.h"
#include "base/ScopeExit.h"
#include "base/StrUtils.h"
#include "mail/ReceivedMessageView.h"

// Kept as narrow C strings so both the strip and the default signature can turn them into text
// with QString::fromLatin1.
const char* const CreditSiteAddress = "ravenquill.example";
const char* const CreditLink = "http://ravenquill.example/";
const char* const SignatureSiteAddress = "http://ravenquill.example";

namespace {

// The pixel sizes handed to FittingPixelSize along with the face, for the ordinary captions, the
// bold developer caption and the web-site label.
constexpr int WindowFontPixels = 11;
constexpr int DeveloperFontPixels = 12;
constexpr int WebSiteFontPixels = 19;

QString DefaultMessageText() {
    // The line holding two dashes and a blank is the usual mail signature separator; the
    // signature's last line is the site address.
    return QStringLiteral("Здравствуйте :)\n\n\n\n-- \nС наилучшими пожеланиями,\n ") +
           QString::fromLatin1(SignatureSiteAddress);
}

}  // namespace

// The construction order matters: the tab pages must exist before the pages fill them, and every
// control must exist before tab order, caption fitting and signal wiring run, since those steps
// dereference the member pointers.
TfmMain::TfmMain(TUiServices& ui, QWidget* parent) : QWidget(parent), FUi(ui) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    setWindowIcon(QIcon(SeeThroughPixmap(SendPicture())));
    setFont(SansFont(WindowFontPixels));
    // The window cannot be resized, because every child below is placed at absolute coordinates
    // within this 594 by 431 area.
    setFixedSize(594, 431);

    odMain.Filter = QStringLiteral("Все файлы (*.*)");
    sdMain.Filter = QStringLiteral("Все файлы (*.*)");

    pcMain = new QTabWidget(this);
    pcMain->setGeometry(7, 7, 579, 384);
    tsSend = new QWidget;
    tsGet = new QWidget;
    pcMain->addTab(tsSend, QStringLiteral("Отправка (SMTP)"));
    pcMain->addTab(tsGet, QStringLiteral("Получение (POP3)"));
    pcMain->setCurrentWidget(tsSend);

    CreateStrip();
    CreateSendPage();
    CreateReceivePage();
    SetTabOrders();
    FitCaptionFonts();
    ConnectHandlers();
    FormCreate();
}

TfmMain::~TfmMain() = default;

void TfmMain::CreateStrip() {
    sbtShowLog = MakeSpeedButton(this, {7, 397, 130, 26}, QStringLiteral("Показать лог"), ShowLogPicture());
    laDeveloper = MakeLabel(this, QStringLiteral("Разработчик:"), {150, 397, 81, 13});
    laName = MakeLabel(this, QStringLiteral("Тарвел Гревник"), {150, 410, 99, 13});
    laWebSiteAddress = MakeLabel(this, QString::fromLatin1(CreditSiteAddress), {267, 403, 163, 24});
    laWebSiteAddress->setCursor(Qt::PointingHandCursor);
    SetFontColor(laWebSiteAddress, clBlue());
    laMadeInRussia = MakeLabel(this, QStringLiteral("Сделано в России"), {429, 403, 92, 13});
    imgFlag = new QLabel(this);
    imgFlag->setGeometry(533, 397, 50, 26);
    imgFlag->setPixmap(SeeThroughPixmap(FlagPicture(), imgFlag->size()));
}

void TfmMain::CreateSendPage() {
    QWidget* page = tsSend;
    // Ports 25 and 110 below are the standard SMTP and POP3 ports, set as the spin fields'
    // starting values.
    edServer = MakeEdit(page, {7, 26, 234, 24}, QStringLiteral("smtp"), QStringLiteral("Smtp server"));
    laServer = MakeLabel(page, QStringLiteral("Сер&вер:"), {7, 7, 40, 13}, edServer);
    sedPort = MakePortField(page, {247, 26, 59, 26}, 25);
    laPort = MakeLabel(page, QStringLiteral("П&орт:"), {247, 7, 28, 13}, sedPort);
    cbAuthetication = new QCheckBox(QStringLiteral("Ау&тентификация"), page);
    cbAuthetication->setGeometry(325, 24, 111, 17);
    cbAuthetication->setChecked(true);
    edLogin = MakeEdit(page, {325, 72, 105, 24});
    laLogin = MakeLabel(page, QStringLiteral("Ло&гин:"), {328, 52, 34, 13}, edLogin);
    edPassword = MakePasswordEdit(page, {436, 72, 130, 24});
    laPassword = MakeLabel(page, QStringLiteral("Па&роль:"), {436, 50, 41, 13}, edPassword);
    edTo = MakeEdit(page, {7, 72, 143, 24}, {}, QStringLiteral("Адресат"));
    laTo = MakeLabel(page, QStringLiteral("Ко&му:"), {7, 52, 29, 13}, edTo);
    edRetAddress = MakeEdit(page, {156, 72, 155, 24}, {}, QStringLiteral("Отправитель"));
    laRetAddress = MakeLabel(page, QStringLiteral("Обратный &адрес:"), {156, 52, 87, 13}, edRetAddress);
    edSubj = MakeEdit(page, {7, 117, 390, 24}, QStringLiteral("Тест!"));
    laSubj = MakeLabel(page, QStringLiteral("Т&ема:"), {7, 98, 30, 13}, edSubj);
    memText = MakeMemo(page, {7, 163, 390, 189}, DefaultMessageText());
    laText = MakeLabel(page, QStringLiteral("Те&кст:"), {7, 143, 33, 13}, memText);
    lvAttachments = MakeList(page, {403, 117, 163, 170}, {{QStringLiteral("Имя файла"), 140}}, true);
    laAttachments = MakeLabel(page, QStringLiteral("В&ложения:"), {403, 98, 54, 13}, lvAttachments);
    sbtAdd = MakeSpeedButton(page, {403, 293, 20, 20}, {}, AddPicture());
    sbtDelete = MakeSpeedButton(page, {429, 293, 20, 20}, {}, DeletePicture());
    sbtDelete->setEnabled(false);
    SetHint(sbtAdd, QStringLiteral("Добавить вложения"));
    SetHint(sbtDelete, QStringLiteral("Удалить выбранные вложения"));
    sbtSend = MakeSpeedButton(page, {403, 319, 163, 33}, QStringLiteral("Послать"), SendPicture());
}

void TfmMain::CreateReceivePage() {
    QWidget* page = tsGet;
    edPOPServer = MakeEdit(page, {7, 26, 234, 21}, QStringLiteral("pop"), QStringLiteral("Pop3 server"));
    laPOPServer = MakeLabel(page, QStringLiteral("Сер&вер:"), {7, 7, 40, 13}, edPOPServer);
    sedPOPPort = MakePortField(page, {247, 26, 59, 22}, 110);
    laPOPPort = MakeLabel(page, QStringLiteral("П&орт:"), {247, 7, 28, 13}, sedPOPPort);
    edPOPLogin = MakeEdit(page, {312, 26, 111, 21});
    laPOPLogin = MakeLabel(page, QStringLiteral("Ло&гин:"), {312, 7, 34, 13}, edPOPLogin);
    edPOPPassword = MakePasswordEdit(page, {429, 26, 137, 21});
    laPOPPassword = MakeLabel(page, QStringLiteral("Па&роль:"), {429, 7, 41, 13}, edPOPPassword);
    sbtGet = MakeSpeedButton(page, {429, 72, 137, 33}, QStringLiteral("Принять"), GetPicture());
    laMails = MakeLabel(page, QStringLiteral("Пись&ма:"), {7, 52, 43, 13});
    lvMails =
        MakeList(page, {7, 72, 416, 98},
                 {{QStringLiteral("От"), 90}, {QStringLiteral("Кому"), 90}, {QStringLiteral("Тема"), 170}}, false);
    memMailText = MakeMemo(page, {7, 195, 416, 157});
    laMailText = MakeLabel(page, QStringLiteral("Те&кст:"), {7, 176, 33, 13}, memMailText);
    lvMailAttachments = MakeList(page, {429, 195, 137, 124}, {{QStringLiteral("Имя файла"), 114}}, true);
    laMailAttachments = MakeLabel(page, QStringLiteral("В&ложения:"), {429, 176, 54, 13}, lvMailAttachments);
    sbtSaveAttach = MakeSpeedButton(page, {429, 325, 27, 27}, {}, SaveAttachPicture());
    sbtSaveAttach->setEnabled(false);
    SetHint(sbtSaveAttach, QStringLiteral("Сохранить вложение"));
}

void TfmMain::SetTabOrders() {
    // Links each widget to the next one in the list; for widgets a, b, c this makes two calls,
    // setTabOrder(a, b) and setTabOrder(b, c). The chain runs across both tabs, from the sending
    // fields to the receiving ones.
    const auto chain = [](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* widget : widgets) {
            if (previous != nullptr) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    };
    chain({pcMain, edServer, sedPort, cbAuthetication, edLogin, edPassword, edTo, edRetAddress, edSubj, memText,
           lvAttachments, edPOPServer, sedPOPPort, edPOPLogin, edPOPPassword, lvMailAttachments, memMailText, lvMails});
}

void TfmMain::FitCaptionFonts() {
    // The layout's captions were measured in a narrower face: every caption
    // of the window's size shares the largest size at which all of them fit.
    const std::vector<TLabel*> labels = {laServer,          laPort,     laLogin,       laPassword,    laTo,
                                         laRetAddress,      laSubj,     laText,        laAttachments, laPOPServer,
                                         laPOPPort,         laPOPLogin, laPOPPassword, laMails,       laMailText,
                                         laMailAttachments, laName,     laMadeInRussia};
    std::vector<std::pair<QString, int>> captions;
    for (TLabel* label : labels) captions.emplace_back(label->text(), label->width());
    // The checkbox's caption starts after the indicator and its spacing, so only the rest of the
    // width counts as room for text; for example, a 13-pixel indicator and 4 pixels of spacing
    // leave 111 − 17 = 94 pixels.
    const int boxIndent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, cbAuthetication) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, cbAuthetication);
    captions.emplace_back(cbAuthetication->text(), cbAuthetication->width() - boxIndent);

    const QFont captionFont = SansFont(FittingPixelSize(SansFont(WindowFontPixels), WindowFontPixels, captions));
    for (TLabel* label : labels) label->setFont(captionFont);
    cbAuthetication->setFont(captionFont);

    // The developer caption and the web-site label are each fitted on their own, using their own
    // face and starting size, so the shared caption size does not apply to them.
    const QFont bold = SansFont(DeveloperFontPixels, true);
    laDeveloper->setFont(
        SansFont(FittingPixelSize(bold, DeveloperFontPixels, {{laDeveloper->text(), laDeveloper->width()}}), true));
    laWebSiteAddress->setFont(SansFont(FittingPixelSize(SansFont(WebSiteFontPixels), WebSiteFontPixels,
                                                        {{laWebSiteAddress->text(), laWebSiteAddress->width()}})));
}

template <class Sender, class Signal>
void TfmMain::ConnectGuarded(Sender* sender, Signal signal, void (TfmMain::*handler)()) {
    // Both lambdas capture the member pointer by value, so a single template serves every handler;
    // each click then runs as (this->*handler)() inside RunGuarded, with FUi and this passed
    // along.
    connect(sender, signal, this, [this, handler] { RunGuarded(FUi, this, [this, handler] { (this->*handler)(); }); });
}

void TfmMain::ConnectHandlers() {
    ConnectGuarded(cbAuthetication, &QCheckBox::clicked, &TfmMain::cbAutheticationClick);
    ConnectGuarded(sbtAdd, &TSpeedButton::clicked, &TfmMain::sbtAddClick);
    ConnectGuarded(sbtDelete, &TSpeedButton::clicked, &TfmMain::sbtDeleteClick);
    ConnectGuarded(lvAttachments, &TListView::SelectItem, &TfmMain::lvAttachmentsSelectItem);
    ConnectGuarded(sbtShowLog, &TSpeedButton::clicked, &TfmMain::sbtShowLogClick);
    ConnectGuarded(laWebSiteAddress, &TLabel::MouseEnter, &TfmMain::laWebSiteAddressMouseEnter);
    ConnectGuarded(laWebSiteAddress, &TLabel::MouseLeave, &TfmMain::laWebSiteAddressMouseLeave);
    ConnectGuarded(laWebSiteAddress, &TLabel::Click, &TfmMain::laWebSiteAddressClick);
    ConnectGuarded(sbtSend, &TSpeedButton::clicked, &TfmMain::sbtSendClick);
    ConnectGuarded(sbtGet, &TSpeedButton::clicked, &TfmMain::sbtGetClick);
    ConnectGuarded(lvMails, &TListView::SelectItem, &TfmMain::lvMailsSelectItem);
    ConnectGuarded(lvMailAttachments, &TListView::SelectItem, &TfmMain::lvMailAttachmentsSelectItem);
    ConnectGuarded(sbtSaveAttach, &TSpeedButton::clicked, &TfmMain::sbtSaveAttachClick);
}

// ---- logging ----

void TfmMain::AddLogLine(std::string_view line) {
    // Lines that arrive before SetLogWindow has been called are dropped.
    if (FLog != nullptr) FLog->AddLine(line);
}

// Forwards the connection's last reply to the inherited LogReply overload; the using-declaration
// in the class keeps that overload visible beside this one.
void TfmMain::LogReply() { LogReply(IdTCPClient.LastReply()); }

// ---- enabling ----

void TfmMain::SetSendControlsEnabled(bool enabled) {
    SetEditEnabled(laServer, edServer, enabled);
    SetEditEnabled(laPort, sedPort, enabled);
    SetEditEnabled(laTo, edTo, enabled);
    SetEditEnabled(laRetAddress, edRetAddress, enabled);
    cbAuthetication->setEnabled(enabled);
    // When enabling, the login and password fields take their state from the checkbox rather than
    // being switched on blindly; when disabling, they are switched off whatever the checkbox says.
    if (enabled) {
        cbAutheticationClick();
    } else {
        SetEditEnabled(laLogin, edLogin, false);
        SetEditEnabled(laPassword, edPassword, false);
    }
    SetEditEnabled(laSubj, edSubj, enabled);
    laText->setEnabled(enabled);
    memText->setEnabled(enabled);
    laAttachments->setEnabled(enabled);
    lvAttachments->setEnabled(enabled);
    sbtAdd->setEnabled(enabled);
    // Delete stays disabled unless at least one attachment row is selected, the same rule
    // lvAttachmentsSelectItem applies.
    sbtDelete->setEnabled(enabled && lvAttachments->SelectedItemCount() > 0);
    sbtSend->setEnabled(enabled);
}

void TfmMain::SetReceiveControlsEnabled(bool enabled) {
    SetEditEnabled(laPOPServer, edPOPServer, enabled);
    SetEditEnabled(laPOPPort, sedPOPPort, enabled);
    SetEditEnabled(laPOPLogin, edPOPLogin, enabled);
    SetEditEnabled(laPOPPassword, edPOPPassword, enabled);
    sbtGet->setEnabled(enabled);
}

void TfmMain::cbAutheticationClick() {
    const bool checked = cbAuthetication->isChecked();
    SetEditEnabled(laLogin, edLogin, checked);
    SetEditEnabled(laPassword, edPassword, checked);
}

// ---- glyphs ----

void TfmMain::FormCreate() { MakeDisabledGlyphs({sbtAdd, sbtDelete, sbtSend, sbtSaveAttach, sbtGet}); }

// ---- the attachment list ----

void TfmMain::sbtAddClick() {
    // A cancelled dialog yields an empty list, and then nothing is added. The row shows only the
    // file name; its Bytes hold the whole path in the local 8-bit file-name encoding.
    const QStringList files = FUi.GetOpenFileNames(this, odMain);
    for (const QString& path : files) {
        const QString name = FromAnsi(NameOfPath(ToAnsi(path)));
        lvAttachments->AppendItem({name}, QFile::encodeName(path).toStdString());
    }
}

void TfmMain::sbtDeleteClick() { lvAttachments->RemoveSelectedItems(); }

void TfmMain::lvAttachmentsSelectItem() { sbtDelete->setEnabled(lvAttachments->SelectedItemCount() > 0); }

// ---- the strip ----

void TfmMain::sbtShowLogClick() {
    // Without a log window the button does nothing. An open log is brought to the front, and a
    // hidden one is shown.
    if (FLog == nullptr) return;
    if (FLog->isVisible()) {
        FLog->raise();
        FLog->activateWindow();
    } else {
        FLog->show();
    }
}

// Red while the pointer is over the label; on leaving, it returns to the blue it was given in
// CreateStrip.
void TfmMain::laWebSiteAddressMouseEnter() { SetFontColor(laWebSiteAddress, clRed()); }

void TfmMain::laWebSiteAddressMouseLeave() { SetFontColor(laWebSiteAddress, clBlue()); }

void TfmMain::laWebSiteAddressClick() { FUi.OpenUrl(QUrl(QString::fromLatin1(CreditLink))); }

// ---- the two dialogues ----

std::vector<TAttachmentFile> TfmMain::AttachmentFiles() const {
    std::vector<TAttachmentFile> files;
    // One entry per row in list order, pairing the ANSI display name with the encoded path that
    // sbtAddClick stored in the row.
    for (int row = 0; row < lvAttachments->topLevelItemCount(); ++row) {
        const TListItem* item = lvAttachments->ItemAt(row);
        files.push_back({ToAnsi(item->text(0)), item->Bytes});
    }
    return files;
}

TSendRequest TfmMain::SendRequestFromFields() const {
    TSendRequest request;
    request.Server = ToAnsi(edServer->text());
    request.Port = sedPort->Value();
    request.Authenticate = cbAuthetication->isChecked();
    request.Login = ToAnsi(edLogin->text());
    request.Password = ToAnsi(edPassword->text());
    request.Sender = ToAnsi(edRetAddress->text());
    request.Recipient = ToAnsi(edTo->text());
    request.Subject = ToAnsi(edSubj->text());
    request.BodyText = MemoText(memText);
    request.Attachments = AttachmentFiles();
    return request;
}

TFetchRequest TfmMain::FetchRequestFromFields() const {
    TFetchRequest request;
    request.Server = ToAnsi(edPOPServer->text());
    request.Port = sedPOPPort->Value();
    request.Login = ToAnsi(edPOPLogin->text());
    request.Password = ToAnsi(edPOPPassword->text());
    return request;
}

void TfmMain::sbtSendClick() {
    // Locals are destroyed in reverse order, so `end` runs EndSendDialogue first and `focus` is
    // destroyed after it, once the controls are enabled again. `end` also runs if the dialogue
    // throws, so the connection is closed and the controls come back either way.
    const TFocusReturn focus(this);
    SetSendControlsEnabled(false);
    const TScopeExit end([this] { EndSendDialogue(); });
    // Clicking the log button runs sbtShowLogClick, so the log is showing before the dialogue
    // writes to it.
    sbtShowLog->click();
    RunSmtpDialogue(IdTCPClient, SendRequestFromFields(), *this);
}

void TfmMain::EndSendDialogue() {
    IdTCPClient.CloseConnection();
    SetSendControlsEnabled(true);
}

void TfmMain::AppendMailRow(TFetchedMail&& mail) {
    // The raw text is moved into the row's Bytes, where lvMailsSelectItem later reads it.
    lvMails->AppendItem({FromAnsi(mail.From), FromAnsi(mail.To), FromAnsi(mail.Subject)}, std::move(mail.RawText));
}

void TfmMain::sbtGetClick() {
    const TFocusReturn focus(this);
    SetReceiveControlsEnabled(false);
    const TScopeExit end([this] { EndReceiveDialogue(); });
    // Old rows, text and attachment names are cleared first, so a new fetch never mixes with the
    // result of an earlier one or leaves a stale message on view.
    lvMails->clear();
    memMailText->clear();
    lvMailAttachments->clear();
    sbtShowLog->click();
    // Each fetched mail is handed to the callback and appended as a row as soon as it arrives,
    // rather than after the whole dialogue has ended.
    RunPop3Dialogue(IdTCPClient, FetchRequestFromFields(), *this,
                    [this](TFetchedMail&& mail) { AppendMailRow(std::move(mail)); });
}

void TfmMain::EndReceiveDialogue() {
    IdTCPClient.CloseConnection();
    SetReceiveControlsEnabled(true);
}

// ---- showing a received message ----

namespace {

// The first selected row in list order, or -1.
int FirstSelectedRow(const TListView* list) {
    // Scans rows in list order rather than in the order they were selected, so with rows 2 and 0
    // selected the result is 0.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->ItemAt(row)->isSelected()) return row;
    return -1;
}

}  // namespace

void TfmMain::lvMailsSelectItem() {
    const int row = FirstSelectedRow(lvMails);
    // With nothing selected the row is -1, and the message shown before stays on screen.
    if (row >= 0) ShowReceivedMessage(lvMails->ItemAt(row)->Bytes);
}

void TfmMain::ShowReceivedMessage(const std::string& raw) {
    // Cleared before parsing, so if reading fails the previous message's text and names are
    // already gone.
    memMailText->clear();
    lvMailAttachments->clear();
    // The row keeps the bytes; the reader reads them where they lie.
    ReadReceivedMessage(IdMessage1, raw);
    // Parsing overwrites IdMessage1, so from here on sbtSaveAttachClick works on this message.
    TReceivedMessageView view = ViewOfMessage(IdMessage1);
    {
        // The text box keeps a copy of its own: the program's two copies of a
        // big text go as soon as they have been handed on.
        const QString text = FromAnsi(std::exchange(view.Text, {}));
        // An empty body leaves the text box as it was just cleared.
        if (!text.isEmpty()) memMailText->setPlainText(text);
    }
    // The attachment rows are filled in the order of view.AttachmentNames; sbtSaveAttachClick
    // passes a row number to AttachmentAt as an index into IdMessage1.
    for (const auto& name : view.AttachmentNames) lvMailAttachments->AppendItem({FromAnsi(name)});
}

void TfmMain::lvMailAttachmentsSelectItem() { sbtSaveAttach->setEnabled(lvMailAttachments->SelectedItemCount() > 0); }

void TfmMain::sbtSaveAttachClick() {
    const int row = FirstSelectedRow(lvMailAttachments);
    // No selected row, or no attachment at that index, ends the click without opening a dialog.
    TIdAttachment* attachment = row >= 0 ? AttachmentAt(IdMessage1, row) : nullptr;
    if (attachment == nullptr) return;
    sdMain.FileName = FromAnsi(ProposedSaveName(attachment->FileName));
    // The trailing slash is added so the dialog opens inside the program's folder.
    sdMain.InitialDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString path = FUi.GetSaveFileName(this, sdMain);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty()) return;
    // The path is encoded the same local 8-bit way sbtAddClick stores attachment paths.
    attachment->SaveAs(QFile::encodeName(path).toStdString());
}
