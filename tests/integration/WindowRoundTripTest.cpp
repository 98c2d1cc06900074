// The window end to end against the real servers (see scripts/test.sh): a
// message with two attachments is sent from the sending tab, fetched on the
// receiving tab, shown through the list's selection, and each attachment
// saved through the save button is the file that was sent.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "AppTestSupport.h"
#include "ByteMixes.h"
#include "FileBytes.h"
#include "MessageDump.h"
#include "ScopedTempFolder.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/ListView.h"
#include "app/controls/SpinEdit.h"

namespace {

// Empty when the variable is unset, so the checks below treat unset and empty alike.
QString Env(const char* name) { return qEnvironmentVariable(name); }

QString PathText(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

class WindowRoundTrip : public WindowsTest {
protected:
    void SetUp() override {
        if (Env("RQ_SMTP_PORT").isEmpty()) {
            if (Env("RQ_REQUIRE_PEERS") == "1") FAIL() << "RQ_REQUIRE_PEERS=1 but RQ_SMTP_PORT is not set";
            GTEST_SKIP() << "no mail servers running (RQ_SMTP_PORT is not set)";
        }
        const QString host = Env("RQ_HOST").isEmpty() ? QStringLiteral("127.0.0.1") : Env("RQ_HOST");
        const QString address = Env("RQ_ADDR").isEmpty() ? Env("RQ_USER") + "@example.test" : Env("RQ_ADDR");
        Main.edServer->setText(host);
        Main.sedPort->SetText(Env("RQ_SMTP_PORT"));
        Main.cbAuthetication->setChecked(true);
        Main.edLogin->setText(Env("RQ_USER"));
        Main.edPassword->setText(Env("RQ_PASS"));
        Main.edTo->setText(address);
        Main.edRetAddress->setText(address);
        Main.edPOPServer->setText(host);
        Main.sedPOPPort->SetText(Env("RQ_POP3_PORT"));
        Main.edPOPLogin->setText(Env("RQ_USER"));
        Main.edPOPPassword->setText(Env("RQ_PASS"));
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        // Written in binary mode so every byte, CR, LF and zero included, reaches the file
        // unchanged.
        const std::string path = Temp.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Fetches until a row with the subject is there; its index, or -1.
    int FetchRowWithSubject(const QString& subject) {
        // Each round clicks the get button, scans column 2 of the mail list for the exact subject
        // and, when no row matches, sleeps 100 ms before the next round, for up to 30 s.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            Main.sbtGet->click();
            for (int row = 0; row < Main.lvMails->topLevelItemCount(); ++row)
                if (Main.lvMails->ItemAt(row)->text(2) == subject) return row;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

    TScopedTempFolder Temp;
};

TEST_F(WindowRoundTrip, SentAttachmentsAreShownAndSavedByteForByte) {
    // One file holds each byte value once and the other holds 3u << 20 = 3,145,728 repeatable
    // bytes, so both every byte value and a large attachment must survive the trip.
    const std::vector<std::pair<std::string, std::string>> files = {{"all-bytes.bin", AllByteValues()},
                                                                    {"random.bin", RandomBytes(3u << 20, 4711)}};
    QStringList paths;
    for (const auto& [name, bytes] : files) paths << PathText(WriteFile(name, bytes));
    // The process id and the clock count make the subject unique, so a message left in the same
    // mailbox by an earlier run cannot match.
    const QString subject = QStringLiteral("Window round trip %1-%2")
                                .arg(::getpid())
                                .arg(std::chrono::steady_clock::now().time_since_epoch().count());
    Main.edSubj->setText(subject);
    // The body holds a line of just a dot, which must come back unchanged after the fetch.
    Main.memText->setPlainText(QStringLiteral("Two files follow.\n.\nEnd."));
    Ui.OpenAnswer = paths;
    Main.sbtAdd->click();

    Main.sbtSend->click();
    // The streamed message is only evaluated when the assertion fails, so Errors[0] is read only
    // when an error exists.
    ASSERT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();

    const int row = FetchRowWithSubject(subject);
    ASSERT_GE(row, 0) << "the message did not arrive within 30 s";
    ASSERT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();
    // Selecting the row is what fills the text and attachment views checked below.
    Main.lvMails->ItemAt(row)->setSelected(true);
    ASSERT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();
    EXPECT_EQ(Main.memMailText->toPlainText(), QStringLiteral("Two files follow.\n.\nEnd."));
    ASSERT_EQ(Main.lvMailAttachments->topLevelItemCount(), 2);

    for (int i = 0; i < 2; ++i) {
        const auto& [name, bytes] = files[static_cast<std::size_t>(i)];
        EXPECT_EQ(Main.lvMailAttachments->ItemAt(i)->text(0), QString::fromStdString(name));
        // Clearing first leaves only attachment i selected, and SaveAnswer is set before the click
        // that uses it.
        Main.lvMailAttachments->clearSelection();
        Main.lvMailAttachments->ItemAt(i)->setSelected(true);
        const std::string target = Temp.Path() + "/saved-" + name;
        Ui.SaveAnswer = PathText(target);
        Main.sbtSaveAttach->click();
        ASSERT_TRUE(Ui.Errors.empty()) << Ui.Errors[0].Text.toStdString();
        std::string saved;
        ASSERT_TRUE(ReadWholeFile(target, saved)) << target;
        // Plain == instead of EXPECT_EQ keeps a failure report to the two sizes rather than
        // megabytes of bytes.
        EXPECT_TRUE(saved == bytes) << name << ": " << saved.size() << " bytes saved, " << bytes.size() << " sent";
    }
}

}  // namespace
