/*
 * Checks how the main window shows a received message and saves its attachments. A raw message is
 * appended to the mail list, and selecting its row makes the window read it. The window then puts
 * its text parts into the memo and lists its attachments. The save button writes the selected
 * attachment to the path given in Ui.SaveAnswer. Tests read Ui.Errors and Ui.SaveRequests
 * afterwards. Each fixture owns a temporary folder, which holds both the saved file and the
 * attachments' temporary files.
 */
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <string>

#include "AppTestSupport.h"
#include "FileBytes.h"
#include "MessageBuilder.h"
#include "MessageDump.h"
#include "ScopedTempFolder.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/ListView.h"
#include "base/Cp1251.h"

namespace {

// Two text parts and two attachments whose names both end in same.txt, the second with a path
// before it, between a preamble and an epilogue. The first test expects neither the preamble nor
// the epilogue in the memo.
const char* const TwoSameNamed =
    "From: a@x\nSubject: two files\nContent-Type: multipart/mixed; boundary=b\n\npreamble\n"
    "--b\nContent-Type: text/plain\n\nfirst text\n"
    "--b\nContent-Type: application/octet-stream; name=same.txt\n\nfirst file\n"
    "--b\nContent-Type: text/plain\n\nsecond text\nlast line\n"
    "--b\nContent-Disposition: attachment; filename=\"../../up/same.txt\"\n\nsecond file\n"
    "--b--\nepilogue\n";

class ReceivedMessageTest : public WindowsTest {
protected:
    // The list columns are fixed; only the raw message built from the text differs between mails.
    void AddMail(std::string_view eml) { Main.lvMails->AppendItem({"from", "to", "subject"}, EmlToRawMessage(eml)); }
    // Clearing first leaves exactly one mail row selected, so each call shows that row's message.
    void SelectMail(int row) {
        Main.lvMails->clearSelection();
        Main.lvMails->ItemAt(row)->setSelected(true);
    }
    QStringList AttachmentRows() const {
        QStringList rows;
        for (int i = 0; i < Main.lvMailAttachments->topLevelItemCount(); ++i)
            rows << Main.lvMailAttachments->ItemAt(i)->text(0);
        return rows;
    }
    // When nothing was written to Target this gives an empty string, which the cancelled-dialog
    // test relies on.
    std::string Saved() const {
        std::string bytes;
        ReadWholeFile(Target, bytes);
        return bytes;
    }

    TScopedTempFolder Temp;
    // Temp is declared before Target, so its path already exists when Target is built from it.
    std::string Target = Temp.Path() + "/saved.bin";
};

TEST_F(ReceivedMessageTest, TextPartsAreShownAndAttachmentsListedInPartOrder) {
    AddMail(TwoSameNamed);
    SelectMail(0);
    EXPECT_TRUE(Ui.Errors.empty());
    EXPECT_EQ(Main.memMailText->toPlainText(), QStringLiteral("first text\nsecond text\nlast line"));
    // Rows follow the part order and show each name as the message gives it, path included.
    EXPECT_EQ(AttachmentRows(), (QStringList{"same.txt", "../../up/same.txt"}));
}

// The read's failure reaches the handler: the window shows the error and
// nothing of the message, not even the parts read before the limit.
TEST_F(ReceivedMessageTest, AMessageOfTooManyPartsShowsTheErrorAndNothingElse) {
    AddMail(TwoSameNamed);
    AddMail(MessageWithSmallParts(10001, 2));
    // A good message is shown first, so the checks below prove the failure also clears what was on
    // screen.
    SelectMail(0);
    SelectMail(1);
    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(Ui.Errors[0].Text, QStringLiteral("Mehr als 10000 Botschaftsteile."));
    EXPECT_TRUE(Main.memMailText->toPlainText().isEmpty());
    EXPECT_TRUE(AttachmentRows().isEmpty());
}

TEST_F(ReceivedMessageTest, AMessageWithoutPartsShowsItsBodyInTheCodePage) {
    // A message without Content-Type is shown as one body in the code page, and a line starting
    // with a dot stays as it is.
    AddMail("Subject: plain\n\n\xCF\xF0\xE8\xE2\xE5\xF2\n.dot\n");
    SelectMail(0);
    EXPECT_EQ(Main.memMailText->toPlainText(), QStringLiteral("Привет\n.dot"));
    EXPECT_TRUE(AttachmentRows().isEmpty());
}

TEST_F(ReceivedMessageTest, TheSecondOfTwoSameNamedAttachmentsIsSavedUnderItsBareName) {
    AddMail(TwoSameNamed);
    SelectMail(0);
    // The save button stays disabled until an attachment row is selected.
    EXPECT_FALSE(Main.sbtSaveAttach->isEnabled());
    Main.lvMailAttachments->ItemAt(1)->setSelected(true);
    EXPECT_TRUE(Main.sbtSaveAttach->isEnabled());
    Ui.SaveAnswer = QFile::decodeName(QByteArray::fromStdString(Target));
    Main.sbtSaveAttach->click();
    EXPECT_TRUE(Ui.Errors.empty());
    // The saved copy ends in a CR LF pair, although the part's line ended in LF alone.
    EXPECT_EQ(Saved(), "second file\r\n");
    ASSERT_EQ(Ui.SaveRequests.size(), 1u);
    // The dialog proposes only the bare name; the "../../up/" part of the attachment's filename is
    // dropped.
    EXPECT_EQ(Ui.SaveRequests[0].FileName, QStringLiteral("same.txt"));
    EXPECT_EQ(Ui.SaveRequests[0].InitialDir, QCoreApplication::applicationDirPath() + "/");
    Main.lvMailAttachments->clearSelection();
    EXPECT_FALSE(Main.sbtSaveAttach->isEnabled());
}

// Row 1 is selected before row 0, yet row 0 is saved, so list order wins over selection order.
TEST_F(ReceivedMessageTest, WithSeveralRowsSelectedTheFirstInListOrderIsSaved) {
    AddMail(TwoSameNamed);
    SelectMail(0);
    Main.lvMailAttachments->ItemAt(1)->setSelected(true);
    Main.lvMailAttachments->ItemAt(0)->setSelected(true);
    Ui.SaveAnswer = QFile::decodeName(QByteArray::fromStdString(Target));
    Main.sbtSaveAttach->click();
    EXPECT_EQ(Saved(), "first file\r\n");
}

TEST_F(ReceivedMessageTest, ACancelledDialogSavesNothingAndAFailedSaveIsReported) {
    AddMail(TwoSameNamed);
    SelectMail(0);
    Main.lvMailAttachments->ItemAt(0)->setSelected(true);
    // An empty answer plays the cancelled dialog: the request is still recorded, but no file is
    // written.
    Ui.SaveAnswer.clear();
    Main.sbtSaveAttach->click();
    EXPECT_EQ(Ui.SaveRequests.size(), 1u);
    EXPECT_TRUE(Saved().empty());

    // A path inside folders that do not exist makes creating the file fail, and the error carries
    // the system's reason.
    const std::string missing = Temp.Path() + "/no/such/folder/x";
    Ui.SaveAnswer = QFile::decodeName(QByteArray::fromStdString(missing));
    Main.sbtSaveAttach->click();
    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(Ui.Errors[0].Text, QString::fromStdString("Fehler beim Speichern der Anlage. Datei \"" + missing +
                                                        "\" kann nicht erstellt werden. No such file or directory."));
}

// Deliberately differs from the original program: an attachment removes its temporary file when it is freed.
TEST_F(ReceivedMessageTest, NoTemporaryFileIsLeftOnceTheNextMessageIsShown) {
    AddMail(TwoSameNamed);
    AddMail("Subject: plain\n\nno files\n");
    SelectMail(0);
    // Each of the two attachments has a temporary file in Temp while its message is shown.
    EXPECT_EQ(Temp.Files().size(), 2u);
    SelectMail(1);
    EXPECT_TRUE(Temp.Files().empty());
    EXPECT_EQ(Main.memMailText->toPlainText(), QStringLiteral("no files"));
    SelectMail(0);
    // Selecting the same row again adds no further temporary files or rows.
    SelectMail(0);
    EXPECT_EQ(Temp.Files().size(), 2u);
    EXPECT_EQ(AttachmentRows().size(), 2);
}

TEST_F(ReceivedMessageTest, ClearingTheSelectionKeepsTheMessageShown) {
    AddMail(TwoSameNamed);
    SelectMail(0);
    // Clearing the selection shows nothing new, so the last message stays on screen.
    Main.lvMails->clearSelection();
    EXPECT_EQ(AttachmentRows().size(), 2);
    EXPECT_FALSE(Main.memMailText->toPlainText().isEmpty());
}

TEST_F(ReceivedMessageTest, AReadingFailureIsShownAndLeavesTheControlsEmpty) {
    AddMail(TwoSameNamed);
    // Appended without conversion: a part header with CR LF endings that runs straight into the
    // final dot, with no blank line.
    Main.lvMails->AppendItem({"f", "t", "s"},
                             "Subject: cut\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n"
                             "--q\r\nContent-Type: text/plain\r\n.\r\n");
    SelectMail(0);
    SelectMail(1);
    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(Ui.Errors[0].Text, QStringLiteral("Unbekannter Typ von Botschaftsteil."));
    EXPECT_TRUE(Main.memMailText->toPlainText().isEmpty());
    EXPECT_TRUE(AttachmentRows().isEmpty());
    // The headers read before the failure stay in IdMessage1.
    EXPECT_EQ(Main.IdMessage1.Subject, "cut");
    // With no attachment row there is nothing to save.
    Main.sbtSaveAttach->click();
    EXPECT_TRUE(Ui.SaveRequests.empty());
}

}  // namespace
