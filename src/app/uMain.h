#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "app/UiServices.h"
#include "mail/Pop3Dialogue.h"
#include "mail/ProtocolLog.h"
#include "mail/SmtpDialogue.h"
#include "mime/IdMessage.h"
#include "net/IdTCPClient.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TfmLog;
class TLabel;
class TListView;
class TSpeedButton;
class TSpinEdit;

// Built-in texts of the credit strip and the default signature.
extern const char* const CreditSiteAddress;
extern const char* const CreditLink;
extern const char* const SignatureSiteAddress;

// The main window: the sending tab, the receiving tab and the strip below
// them. It owns the connection both mail dialogues run over and is the log
// they write to.
class TfmMain : public QWidget, public TProtocolLog {
    Q_OBJECT
public:
    explicit TfmMain(TUiServices& ui, QWidget* parent = nullptr);
    ~TfmMain() override;

    // The work log window, created after the main window.
    void SetLogWindow(TfmLog& log) { FLog = &log; }

    void AddLogLine(std::string_view line) override;
    using TProtocolLog::LogReply;
    // Logs the reply the connection read last.
    void LogReply();

    void SetSendControlsEnabled(bool enabled);
    void SetReceiveControlsEnabled(bool enabled);

    // Event handlers.
    void FormCreate();
    void cbAutheticationClick();
    void sbtAddClick();
    void sbtDeleteClick();
    void lvAttachmentsSelectItem();
    void sbtShowLogClick();
    void laWebSiteAddressMouseEnter();
    void laWebSiteAddressMouseLeave();
    void laWebSiteAddressClick();
    void sbtSendClick();
    void sbtGetClick();
    void lvMailsSelectItem();
    void lvMailAttachmentsSelectItem();
    void sbtSaveAttachClick();

    // Reads one fetched message's raw text into IdMessage1 and shows it.
    void ShowReceivedMessage(const std::string& raw);

    // Outside the tabs.
    QTabWidget* pcMain;
    QWidget* tsSend;
    QWidget* tsGet;
    TSpeedButton* sbtShowLog;
    TLabel* laDeveloper;
    TLabel* laName;
    TLabel* laWebSiteAddress;
    TLabel* laMadeInRussia;
    QLabel* imgFlag;
    TIdTCPClient IdTCPClient;
    TIdMessage IdMessage1;  // the message shown last
    TFileDialog odMain;
    TFileDialog sdMain;

    // The sending tab.
    TLabel* laServer;
    QLineEdit* edServer;
    TLabel* laPort;
    TSpinEdit* sedPort;
    QCheckBox* cbAuthetication;
    TLabel* laLogin;
    QLineEdit* edLogin;
    TLabel* laPassword;
    QLineEdit* edPassword;
    TLabel* laTo;
    QLineEdit* edTo;
    TLabel* laRetAddress;
    QLineEdit* edRetAddress;
    TLabel* laSubj;
    QLineEdit* edSubj;
    TLabel* laText;
    QPlainTextEdit* memText;
    TLabel* laAttachments;
    TListView* lvAttachments;
    TSpeedButton* sbtAdd;
    TSpeedButton* sbtDelete;
    TSpeedButton* sbtSend;

    // The receiving tab.
    TLabel* laPOPServer;
    QLineEdit* edPOPServer;
    TLabel* laPOPPort;
    TSpinEdit* sedPOPPort;
    TLabel* laPOPLogin;
    QLineEdit* edPOPLogin;
    TLabel* laPOPPassword;
    QLineEdit* edPOPPassword;
    TSpeedButton* sbtGet;
    TLabel* laMails;
    TListView* lvMails;
    TLabel* laMailText;
    QPlainTextEdit* memMailText;
    TLabel* laMailAttachments;
    TListView* lvMailAttachments;
    TSpeedButton* sbtSaveAttach;

private:
    void CreateStrip();
    void CreateSendPage();
    void CreateReceivePage();
    void SetTabOrders();
    void FitCaptionFonts();
    void ConnectHandlers();
    template <class Sender, class Signal>
    void ConnectGuarded(Sender* sender, Signal signal, void (TfmMain::*handler)());

    TSendRequest SendRequestFromFields() const;
    TFetchRequest FetchRequestFromFields() const;
    std::vector<TAttachmentFile> AttachmentFiles() const;
    void AppendMailRow(TFetchedMail&& mail);
    void EndSendDialogue();
    void EndReceiveDialogue();

    TUiServices& FUi;
    TfmLog* FLog = nullptr;
};
