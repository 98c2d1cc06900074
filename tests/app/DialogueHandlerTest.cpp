#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "AppTestSupport.h"
#include "ScriptedServer.h"
#include "ShortTimeouts.h"
#include "app/WindowLook.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/ListView.h"
#include "app/controls/SpinEdit.h"

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class DialogueHandlerTest : public WindowsTest {
protected:
    void PointSendingTabAt(int port) {
        Main.edServer->setText("127.0.0.1");
        Main.sedPort->SetText(QString::number(port));
    }
    void PointReceivingTabAt(int port) {
        Main.edPOPServer->setText("127.0.0.1");
        Main.sedPOPPort->SetText(QString::number(port));
    }
    void ExpectSendingTabIdle() {
        for (QWidget* w :
             std::initializer_list<QWidget*>{Main.edServer, Main.sedPort, Main.edTo, Main.edRetAddress, Main.edSubj,
                                             Main.memText, Main.lvAttachments, Main.sbtAdd, Main.sbtSend})
            EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_EQ(FieldColor(Main.edServer), clWindow());
    }
    void ExpectReceivingTabIdle() {
        for (QWidget* w : std::initializer_list<QWidget*>{Main.edPOPServer, Main.sedPOPPort, Main.edPOPLogin,
                                                          Main.edPOPPassword, Main.sbtGet})
            EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_EQ(FieldColor(Main.edPOPServer), clWindow());
    }
    std::string LogBytes() const { return Log.LogText().Bytes(); }
};

TEST_F(DialogueHandlerTest, RefusedSmtpConnectionEndsInTheErrorBoxWithTheTabUsableAgain) {
    PointSendingTabAt(UnusedLocalPort());
    Main.sbtSend->click();

    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(Ui.Errors[0].Title, QString::fromLatin1(ApplicationTitle));
    EXPECT_FALSE(Ui.Errors[0].Text.isEmpty());
    ExpectSendingTabIdle();
    EXPECT_TRUE(Main.edLogin->isEnabled());  // the box is checked
    EXPECT_FALSE(Main.IdTCPClient.Connected());
    EXPECT_TRUE(Log.isVisible());

    // The window stays usable: the next click runs the dialogue again.
    Main.sbtSend->click();
    EXPECT_EQ(Ui.Errors.size(), 2u);
    ExpectSendingTabIdle();
}

TEST_F(DialogueHandlerTest, RefusedPop3ConnectionEmptiesTheListsAndReenablesTheTab) {
    Main.lvMails->AppendItem({"old", "old", "old"}, "From: old\r\n.\r\n");
    Main.memMailText->setPlainText("old text");
    Main.lvMailAttachments->AppendItem({"old.bin"});
    PointReceivingTabAt(UnusedLocalPort());

    Main.sbtGet->click();

    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(Ui.Errors[0].Title, QString::fromLatin1(ApplicationTitle));
    EXPECT_EQ(Main.lvMails->topLevelItemCount(), 0);
    EXPECT_TRUE(Main.memMailText->toPlainText().isEmpty());
    EXPECT_EQ(Main.lvMailAttachments->topLevelItemCount(), 0);
    ExpectReceivingTabIdle();
    EXPECT_TRUE(Log.isVisible());
}

// The flat buttons take no focus, so a port typed and used at once is read
// as typed, even outside the range; the dialogue disabling the field on its
// way in must not apply the range first.
// The dialogue disables the field the user was in; afterwards the focus is
// back in it, after a failure as after success, not on the tab header.
TEST_F(DialogueHandlerTest, FocusReturnsToTheFieldThatHadItBeforeTheDialogue) {
    Main.show();
    QApplication::setActiveWindow(&Main);
    struct Case {
        QWidget* Field;
        TSpeedButton* Button;
    };
    for (const Case& c : {Case{Main.edSubj, Main.sbtSend}, Case{Main.edPOPLogin, Main.sbtGet}}) {
        Main.pcMain->setCurrentWidget(c.Field->parentWidget());
        c.Field->setFocus();
        ASSERT_EQ(Main.focusWidget(), c.Field);
        PointSendingTabAt(UnusedLocalPort());
        PointReceivingTabAt(UnusedLocalPort());
        c.Button->click();
        EXPECT_EQ(Main.focusWidget(), c.Field) << c.Field->metaObject()->className();
    }
    EXPECT_EQ(Ui.Errors.size(), 2u);
}

TEST_F(DialogueHandlerTest, PortTypedIntoTheFocusedFieldIsUsedAsTyped) {
    Main.show();
    QApplication::setActiveWindow(&Main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    Main.edServer->setText("127.0.0.1");
    Main.edPOPServer->setText("127.0.0.1");
    const struct {
        QWidget* Page;
        TSpinEdit* Field;
        TSpeedButton* Button;
    } tabs[] = {{Main.tsSend, Main.sedPort, Main.sbtSend}, {Main.tsGet, Main.sedPOPPort, Main.sbtGet}};
    for (const auto& tab : tabs) {
        Main.pcMain->setCurrentWidget(tab.Page);
        tab.Field->setFocus();
        ASSERT_TRUE(tab.Field->hasFocus());
        tab.Field->SetText("70000");

        tab.Button->click();

        EXPECT_EQ(Main.IdTCPClient.Port, 70000);
        EXPECT_EQ(tab.Field->text().toStdString(), "70000");
        EXPECT_TRUE(tab.Button->isEnabled());
    }
}

TEST_F(DialogueHandlerTest, SendingTabFieldsGoOutInTheProgramsCodePage) {
    QTemporaryDir folder;
    const QString attachment = folder.filePath(QStringLiteral("отчёт.txt"));
    {
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    ScriptedServer server({ScriptedServer::Send("220 ready\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("250 hello\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("250 sender ok\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("251 will forward\r\n"), ScriptedServer::Await(),
                           // The reply to "." comes with the one to DATA; the client reads it in turn.
                           ScriptedServer::Send("354 go ahead\r\n250 queued\r\n")});
    PointSendingTabAt(server.Port());
    Main.cbAuthetication->setChecked(false);
    Main.cbAutheticationClick();
    Main.edRetAddress->setText(QStringLiteral("я@example.org"));
    Main.edTo->setText("to@example.org");
    Main.memText->setPlainText(QStringLiteral("Строка 1\n.\nend"));
    Ui.OpenAnswer = {attachment};
    Main.sbtAdd->click();

    Main.sbtSend->click();

    EXPECT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();
    const auto lines = server.ReceivedLines();
    EXPECT_TRUE(Contains(lines, "MAIL FROM:<\xFF@example.org>"));
    EXPECT_TRUE(Contains(lines, "RCPT TO:<to@example.org>"));
    EXPECT_TRUE(Contains(lines, "From: \xFF@example.org"));
    EXPECT_TRUE(Contains(lines, "Subject: \xD2\xE5\xF1\xF2!"));
    // The memo's lines, joined by CR LF; the period line is doubled on the wire.
    const auto body = std::find(lines.begin(), lines.end(), "\xD1\xF2\xF0\xEE\xEA\xE0 1");
    ASSERT_NE(body, lines.end());
    ASSERT_LT(body + 2, lines.end());
    EXPECT_EQ(*(body + 1), "..");
    EXPECT_EQ(*(body + 2), "end");
    EXPECT_TRUE(Contains(lines, "Content-Type: application/octet-stream; name=\"\xEE\xF2\xF7\xB8\xF2.txt\""));
    EXPECT_TRUE(Contains(lines, "YWJj"));
    EXPECT_TRUE(Contains(lines, "QUIT"));
    ExpectSendingTabIdle();
    EXPECT_FALSE(Main.edLogin->isEnabled());  // the box is unchecked
    EXPECT_FALSE(Main.IdTCPClient.Connected());
    EXPECT_NE(LogBytes().find("> RCPT TO:<to@example.org>\r\n< 251 will forward\r\n"), std::string::npos);
}

// The body goes out as the memo holds it: a no-break space stays one (0xA0
// in the code page), and a line break typed with Shift+Enter is a line
// break like any other.
TEST_F(DialogueHandlerTest, BodyTextGoesOutAsTheMemoHoldsIt) {
    ScriptedServer server({ScriptedServer::Send("220 ready\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("250 hello\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("250 sender ok\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("250 ok\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("354 go ahead\r\n250 queued\r\n")});
    PointSendingTabAt(server.Port());
    Main.cbAuthetication->setChecked(false);
    Main.cbAutheticationClick();
    Main.memText->setPlainText(QStringLiteral("10\u00A0000 \u0440\u0443\u0431.\u2028second\nthird"));

    Main.sbtSend->click();

    EXPECT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();
    const auto lines = server.ReceivedLines();
    const auto body = std::find(lines.begin(), lines.end(),
                                "10\xA0"
                                "000 \xF0\xF3\xE1.");
    ASSERT_NE(body, lines.end());
    ASSERT_LT(body + 2, lines.end());
    EXPECT_EQ(*(body + 1), "second");
    EXPECT_EQ(*(body + 2), "third");
}

TEST_F(DialogueHandlerTest, EveryFetchedMessageBecomesARowKeepingItsRawBytes) {
    const std::string first =
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: \xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\n"
        "..dot\r\n.\r\n";
    const std::string second = "Subject: no sender\r\n\r\n\xFF\x80\r\n.\r\n";
    ScriptedServer server({ScriptedServer::Send("+OK ready\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("+OK\r\n"), ScriptedServer::Await(), ScriptedServer::Send("+OK\r\n"),
                           ScriptedServer::Await(), ScriptedServer::Send("+OK 2 200\r\n"), ScriptedServer::Await(),
                           ScriptedServer::Send("+OK\r\n" + first), ScriptedServer::Await(),
                           ScriptedServer::Send("+OK\r\n" + second)});
    Main.lvMails->AppendItem({"old", "old", "old"}, "From: old\r\n.\r\n");
    PointReceivingTabAt(server.Port());
    Main.edPOPLogin->setText(QStringLiteral("пользователь"));
    Main.edPOPPassword->setText("pw");

    Main.sbtGet->click();

    EXPECT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();
    ASSERT_EQ(Main.lvMails->topLevelItemCount(), 2);
    const TListItem* row = Main.lvMails->ItemAt(0);
    EXPECT_EQ(row->text(0), "a@example.org");
    EXPECT_EQ(row->text(1), "b@example.org");
    EXPECT_EQ(row->text(2), QStringLiteral("Привет"));
    EXPECT_EQ(row->Bytes, first);
    EXPECT_EQ(Main.lvMails->ItemAt(1)->text(0), "");
    EXPECT_EQ(Main.lvMails->ItemAt(1)->text(2), "no sender");
    EXPECT_EQ(Main.lvMails->ItemAt(1)->Bytes, second);
    EXPECT_TRUE(Contains(server.ReceivedLines(), "USER \xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC"));
    ExpectReceivingTabIdle();
    EXPECT_FALSE(Main.IdTCPClient.Connected());
    EXPECT_NE(LogBytes().find("> RETR 2\r\n"), std::string::npos);
}

// A server that accepts and never speaks no longer freezes the window: the
// read times out, the box says so, and the tab can be used again.
// Deliberately differs from the original program: reads have a time-out.
TEST_F(DialogueHandlerTest, SilentServerEndsInTheReadTimeoutBoxWithTheTabUsableAgain) {
    const ShortTimeouts quick(1000, 200);
    ScriptedServer server({ScriptedServer::Await()});
    PointSendingTabAt(server.Port());

    Main.sbtSend->click();

    ASSERT_EQ(Ui.Errors.size(), 1u);
    // The fixed texts show their stored letters: the umlaut byte reads as a
    // Cyrillic letter in the program's code page.
    EXPECT_EQ(Ui.Errors[0].Text, QStringLiteral("Zeit\u044Cberschreitung beim Lesen."));
    ExpectSendingTabIdle();
    EXPECT_FALSE(Main.IdTCPClient.Connected());
}

// The dialogue refuses a pasted line break before connecting; the window
// only shows its error, which names the field by its caption.
// Deliberately differs from the original program: a line break in a field stops the dialogue.
TEST_F(DialogueHandlerTest, LineBreakInAFieldIsShownNamingTheField) {
    PointReceivingTabAt(UnusedLocalPort());
    Main.edPOPPassword->setText(QStringLiteral("pw\r\nDELE 1"));

    Main.sbtGet->click();

    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(
        Ui.Errors[0].Text,
        QStringLiteral("Zeilenumbruch im Feld \"\u041F\u0430\u0440\u043E\u043B\u044C\" ist nicht zul\u0434ssig."));
    ExpectReceivingTabIdle();
    EXPECT_TRUE(LogBytes().empty());
}

// A refused reply of thousands of lines shows as a box of a few lines.
// Deliberately differs from the original program: the error text of a refusal is cut to its first lines.
TEST_F(DialogueHandlerTest, HugeRefusedReplyShowsItsFirstLinesOnly) {
    std::string refusal;
    for (int i = 0; i < 3000; ++i) refusal += "554-go away\r\n";
    refusal += "554 end\r\n";
    ScriptedServer server({ScriptedServer::Send(refusal)});
    PointSendingTabAt(server.Port());

    Main.sbtSend->click();

    ASSERT_EQ(Ui.Errors.size(), 1u);
    const QString text = Ui.Errors[0].Text;
    EXPECT_EQ(text.count(QStringLiteral("554-go away")), 20);
    EXPECT_TRUE(text.endsWith(QStringLiteral("... (2981 weitere Zeilen)\r\n"))) << text.right(60).toStdString();
    ExpectSendingTabIdle();
}

}  // namespace
