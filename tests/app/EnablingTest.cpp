/*
 * Checks which controls of the main window are enabled, filled and coloured at start, and after
 * the send and receive halves are switched on or off. Every test runs on the WindowsTest fixture's
 * Main and Log windows. ExpectField pairs a caption with its field and checks both the enabled
 * state and the field's background, so a disabled field must also turn button-face grey. The send
 * and receive checks first call the setter with the opposite flag and then with the flag under
 * test, so each case is a real change of state. The strip tests drive the credit label and the log
 * button with synthetic events.
 */
#include <QCheckBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "AppTestSupport.h"
#include "app/WindowLook.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/Label.h"
#include "app/controls/ListView.h"
#include "app/controls/SpinEdit.h"

namespace {

// Passes only when the label and the field both match enabled and the field's background is the
// window colour when enabled or the button-face colour when not. The name tags each failure so the
// failing pair can be told apart.
void ExpectField(QWidget* label, QWidget* field, bool enabled, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(label->isEnabled(), enabled);
    EXPECT_EQ(field->isEnabled(), enabled);
    EXPECT_EQ(FieldColor(field), enabled ? clWindow() : clBtnFace());
}

class StartStateTest : public WindowsTest {};

TEST_F(StartStateTest, FieldsHoldTheirDefaults) {
    EXPECT_EQ(Main.pcMain->currentWidget(), Main.tsSend);
    EXPECT_EQ(Main.edServer->text(), "smtp");
    EXPECT_EQ(Main.sedPort->Value(), 25);
    EXPECT_EQ(Main.sedPort->text(), "25");
    EXPECT_TRUE(Main.cbAuthetication->isChecked());
    EXPECT_EQ(Main.edSubj->text(), QStringLiteral("Тест!"));
    // The body is split on line feeds into seven lines. lines[2] is not checked, and the last line
    // is a blank followed by the signature address.
    const QStringList lines = Main.memText->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Здравствуйте :)"));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "-- ");
    EXPECT_EQ(lines[5], QStringLiteral("С наилучшими пожеланиями,"));
    EXPECT_EQ(lines[6], u' ' + QString::fromLatin1(SignatureSiteAddress));
    EXPECT_EQ(Main.edPOPServer->text(), "pop");
    EXPECT_EQ(Main.sedPOPPort->Value(), 110);
    EXPECT_EQ(Main.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Main.edPOPPassword->echoMode(), QLineEdit::Password);
}

// Nothing is selected at start, so delete and save are off while add, send and get are on, and the
// log window stays hidden until asked for.
TEST_F(StartStateTest, DeleteAndSaveDisabledListsEmptyLogHidden) {
    EXPECT_FALSE(Main.sbtDelete->isEnabled());
    EXPECT_FALSE(Main.sbtSaveAttach->isEnabled());
    EXPECT_TRUE(Main.sbtAdd->isEnabled());
    EXPECT_TRUE(Main.sbtSend->isEnabled());
    EXPECT_TRUE(Main.sbtGet->isEnabled());
    EXPECT_EQ(Main.lvAttachments->topLevelItemCount(), 0);
    EXPECT_EQ(Main.lvMails->topLevelItemCount(), 0);
    EXPECT_EQ(Main.lvMailAttachments->topLevelItemCount(), 0);
    ExpectField(Main.laLogin, Main.edLogin, true, "login");
    ExpectField(Main.laPassword, Main.edPassword, true, "password");
    EXPECT_FALSE(Log.isVisible());
}

// SetSendControlsEnabled over the states the box and the list can be in.
struct SendEnablingCase {
    // The first three flags are inputs and the last two are expected outcomes. LoginEnabled holds
    // only when Enabled and BoxChecked are both true, and DeleteEnabled only when Enabled and
    // RowSelected are; for example, OnUncheckedSelected expects login off but delete on.
    const char* Name;
    bool Enabled;
    bool BoxChecked;
    bool RowSelected;
    bool LoginEnabled;
    bool DeleteEnabled;
};

// Prints the case name so a failure names its case.
std::ostream& operator<<(std::ostream& os, const SendEnablingCase& c) { return os << c.Name; }

class SendEnablingTest : public WindowsTest, public ::testing::WithParamInterface<SendEnablingCase> {};

TEST_P(SendEnablingTest, ControlsFollowTheFlagTheBoxAndTheSelection) {
    const auto& c = GetParam();
    // Two rows make ItemAt(1) exist; with RowSelected the second row is selected, otherwise none
    // is.
    Main.lvAttachments->AppendItem({"a.txt"}, "/tmp/a.txt");
    Main.lvAttachments->AppendItem({"b.txt"}, "/tmp/b.txt");
    if (c.RowSelected) Main.lvAttachments->ItemAt(1)->setSelected(true);
    Main.cbAuthetication->setChecked(c.BoxChecked);
    // The box's handler is run by hand after setChecked, so the login fields follow the box before
    // the flag is applied.
    Main.cbAutheticationClick();
    Main.edLogin->setText("user");

    // Setting the opposite flag first makes the second call a real transition; a call that
    // repeated the current state could pass without doing anything.
    Main.SetSendControlsEnabled(!c.Enabled);
    Main.SetSendControlsEnabled(c.Enabled);

    ExpectField(Main.laServer, Main.edServer, c.Enabled, "server");
    ExpectField(Main.laPort, Main.sedPort, c.Enabled, "port");
    ExpectField(Main.laTo, Main.edTo, c.Enabled, "to");
    ExpectField(Main.laRetAddress, Main.edRetAddress, c.Enabled, "return address");
    ExpectField(Main.laSubj, Main.edSubj, c.Enabled, "subject");
    ExpectField(Main.laLogin, Main.edLogin, c.LoginEnabled, "login");
    ExpectField(Main.laPassword, Main.edPassword, c.LoginEnabled, "password");
    EXPECT_EQ(Main.cbAuthetication->isEnabled(), c.Enabled);
    // Switching the half off disables the box but keeps its check mark and the login text, so
    // switching back on restores what the user chose.
    EXPECT_EQ(Main.cbAuthetication->isChecked(), c.BoxChecked);
    EXPECT_EQ(Main.edLogin->text(), "user");
    for (QWidget* w : std::initializer_list<QWidget*>{Main.laText, Main.memText, Main.laAttachments, Main.lvAttachments,
                                                      Main.sbtAdd, Main.sbtSend})
        EXPECT_EQ(w->isEnabled(), c.Enabled) << w->metaObject()->className();
    // Delete needs both the flag and a selected row.
    EXPECT_EQ(Main.sbtDelete->isEnabled(), c.DeleteEnabled);
    // Memo and list keep their colours.
    EXPECT_EQ(Main.memText->palette().color(QPalette::Active, QPalette::Base), clWindow());
    // The rest of the window is not touched.
    EXPECT_TRUE(Main.sbtGet->isEnabled());
    EXPECT_TRUE(Main.edPOPServer->isEnabled());
    EXPECT_TRUE(Main.sbtShowLog->isEnabled());
    EXPECT_TRUE(Main.pcMain->isEnabled());
}

// OffCheckedSelected shows that a checked box and a selected row enable nothing while the half is
// off. The lambda names each instance after Name.
INSTANTIATE_TEST_SUITE_P(States, SendEnablingTest,
                         ::testing::Values(SendEnablingCase{"OnCheckedSelected", true, true, true, true, true},
                                           SendEnablingCase{"OnUncheckedNothingSelected", true, false, false, false,
                                                            false},
                                           SendEnablingCase{"OnUncheckedSelected", true, false, true, false, true},
                                           SendEnablingCase{"OffCheckedSelected", false, true, true, false, false},
                                           SendEnablingCase{"OffUnchecked", false, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

class ReceiveEnablingTest : public WindowsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReceiveEnablingTest, ServerAndLoginFieldsAndTheButtonOnly) {
    const bool enabled = GetParam();
    // A selected row in the mail attachment list makes the save button start enabled, and it must
    // stay so whatever the flag.
    Main.lvMailAttachments->AppendItem({"x.bin"});
    Main.lvMailAttachments->ItemAt(0)->setSelected(true);
    // The selection alone rules the save button; the dialogue leaves it be.
    ASSERT_TRUE(Main.sbtSaveAttach->isEnabled());
    Main.SetReceiveControlsEnabled(!enabled);
    Main.SetReceiveControlsEnabled(enabled);
    ExpectField(Main.laPOPServer, Main.edPOPServer, enabled, "server");
    ExpectField(Main.laPOPPort, Main.sedPOPPort, enabled, "port");
    ExpectField(Main.laPOPLogin, Main.edPOPLogin, enabled, "login");
    ExpectField(Main.laPOPPassword, Main.edPOPPassword, enabled, "password");
    EXPECT_EQ(Main.sbtGet->isEnabled(), enabled);
    // The mail list, its text, its attachments and the send button lie outside the receive set and
    // stay enabled either way.
    EXPECT_TRUE(Main.lvMails->isEnabled());
    EXPECT_TRUE(Main.memMailText->isEnabled());
    EXPECT_TRUE(Main.lvMailAttachments->isEnabled());
    EXPECT_TRUE(Main.sbtSaveAttach->isEnabled());
    EXPECT_TRUE(Main.sbtSend->isEnabled());
}

// Names the two instances Enable and Disable from the bool.
INSTANTIATE_TEST_SUITE_P(OnAndOff, ReceiveEnablingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Enable" : "Disable"; });

class AuthenticationBoxTest : public WindowsTest {};

TEST_F(AuthenticationBoxTest, UserClicksGreyTheLoginFieldsAndKeepTheirText) {
    // The window is shown so the synthetic clicks reach the check box, which is clicked five
    // pixels in at mid-height.
    Main.show();
    Main.edLogin->setText("user");
    Main.edPassword->setText("secret");
    QTest::mouseClick(Main.cbAuthetication, Qt::LeftButton, {}, QPoint(5, Main.cbAuthetication->height() / 2));
    // Unchecking greys both login fields. The second click restores them with the text typed
    // before, so the box never clears the fields.
    ASSERT_FALSE(Main.cbAuthetication->isChecked());
    ExpectField(Main.laLogin, Main.edLogin, false, "login");
    ExpectField(Main.laPassword, Main.edPassword, false, "password");

    QTest::mouseClick(Main.cbAuthetication, Qt::LeftButton, {}, QPoint(5, Main.cbAuthetication->height() / 2));
    ASSERT_TRUE(Main.cbAuthetication->isChecked());
    ExpectField(Main.laLogin, Main.edLogin, true, "login");
    ExpectField(Main.laPassword, Main.edPassword, true, "password");
    EXPECT_EQ(Main.edLogin->text(), "user");
    EXPECT_EQ(Main.edPassword->text(), "secret");
}

class StripTest : public WindowsTest {};

TEST_F(StripTest, CreditLabelIsRedUnderThePointerAndOpensTheLink) {
    // The label is blue at rest, red after an enter event and blue again after a leave event. The
    // click is recorded in the fixture's Ui.OpenedUrls as CreditLink, with no error reported.
    EXPECT_EQ(FontColor(Main.laWebSiteAddress), clBlue());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(Main.laWebSiteAddress, &enter);
    EXPECT_EQ(FontColor(Main.laWebSiteAddress), clRed());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Main.laWebSiteAddress, &leave);
    EXPECT_EQ(FontColor(Main.laWebSiteAddress), clBlue());

    QTest::mouseClick(Main.laWebSiteAddress, Qt::LeftButton);
    ASSERT_EQ(Ui.OpenedUrls.size(), 1u);
    EXPECT_EQ(Ui.OpenedUrls[0], QUrl(QString::fromLatin1(CreditLink)));
    EXPECT_TRUE(Ui.Errors.empty());
}

TEST_F(StripTest, ShowLogShowsTheLogAndNeverHidesIt) {
    Main.show();
    // A second click on the log button leaves the log shown. Only the log's own hide button hides
    // it, and the log button shows it again afterwards.
    Main.sbtShowLog->click();
    EXPECT_TRUE(Log.isVisible());
    Main.sbtShowLog->click();
    EXPECT_TRUE(Log.isVisible());
    Log.btHide->click();
    EXPECT_FALSE(Log.isVisible());
    Main.sbtShowLog->click();
    EXPECT_TRUE(Log.isVisible());
}

}  // namespace
