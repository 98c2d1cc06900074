/*
 * Checks the log window as the main window drives it. Lines are kept as code-page bytes, each
 * ended by CRLF, and are saved, cleared, hidden and shown again. The view takes new lines in once
 * events are processed and paints only the visible ones. The fixture gives each test its own
 * temporary folder. SaveAs answers the next save dialog through the Ui object and presses the save
 * button. The Ui object keeps every dialog request and every error box, so tests can check what
 * the dialog was asked and what was shown.
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSupport.h"
#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "app/controls/LogView.h"
#include "net/IdRFCReply.h"

namespace {

class LogWindowTest : public WindowsTest {
protected:
    // Builds a path inside this test's temporary folder. The folder goes away with the fixture, so
    // tests never share files.
    QString PathOf(const char* name) const { return Folder.filePath(QString::fromUtf8(name)); }
    // Stores the answer before clicking, because the click opens the dialog that reads it. An
    // empty QString answers as a cancelled dialog, as CancelledDialogWritesNothing relies on.
    void SaveAs(const QString& answer) {
        Ui.SaveAnswer = answer;
        Log.btSave->click();
    }
    QTemporaryDir Folder;
};

// An empty line still gets its CRLF, so three added lines give three line endings and a LineCount
// of 3.
TEST_F(LogWindowTest, LinesAreKeptAsCodePageBytesEachFollowedByCrLf) {
    Main.AddLogLine("> HELO host");
    Main.AddLogLine("< 250 \xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in the program's code page
    Main.AddLogLine("");
    EXPECT_EQ(Log.LogText().Bytes(), "> HELO host\r\n< 250 \xCF\xF0\xE8\xE2\xE5\xF2\r\n\r\n");
    ASSERT_EQ(Log.LogText().LineCount(), 3u);
    EXPECT_EQ(Log.LogText().LineAt(1), "< 250 \xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(Log.LogText().LineAt(2), "");
}

// LogReply writes every line of the client's last reply with a "< " prefix. LogCommand drops the
// command's own CRLF before adding "> ", so "EHLO x\r\n" is logged once as "> EHLO x".
TEST_F(LogWindowTest, LogReplyWritesTheConnectionsLastReply) {
    TStringList lines;
    for (const char* line : {"250-first", "250 second"}) lines.AppendLine(line);
    Main.IdTCPClient.LastReply().ParseReply(lines);
    Main.LogCommand("EHLO x\r\n");
    Main.LogReply();
    EXPECT_EQ(Log.LogText().Bytes(), "> EHLO x\r\n< 250-first\r\n< 250 second\r\n");
}

// The file must match the in-memory bytes exactly: no recoding of the high bytes and no change to
// the CRLF endings.
TEST_F(LogWindowTest, SavedFileHoldsTheLogBytesUnchanged) {
    Main.AddLogLine("> DATA");
    Main.AddLogLine("> Subject: \xD2\xE5\xF1\xF2!");
    SaveAs(PathOf("log.txt"));
    EXPECT_EQ(FileBytes(PathOf("log.txt").toStdString()), "> DATA\r\n> Subject: \xD2\xE5\xF1\xF2!\r\n");
    ASSERT_EQ(Ui.SaveRequests.size(), 1u);
    // The filter holds two entries separated by ";;", text files first and then all files.
    EXPECT_EQ(Ui.SaveRequests[0].Filter, QStringLiteral("Текстовые документы (*.txt);;Все файлы (*.*)"));
    EXPECT_TRUE(Ui.Errors.empty());
}

TEST_F(LogWindowTest, EmptyLogGivesAnEmptyFile) {
    SaveAs(PathOf("empty.txt"));
    // Preset to a non-empty value, so the check below can tell an empty file from a read that
    // changed nothing.
    std::string bytes = "<missing>";
    ASSERT_TRUE(ReadWholeFile(PathOf("empty.txt").toStdString(), bytes));
    EXPECT_EQ(bytes, "");
}

TEST_F(LogWindowTest, CancelledDialogWritesNothing) {
    Main.AddLogLine("x");
    SaveAs(QString());
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
    // A cancelled dialog also leaves the dialog's remembered file name empty.
    EXPECT_TRUE(Log.sdMain.FileName.isEmpty());
}

struct ExtensionCase {
    const char* Name;
    const char* Chosen;
    const char* Saved;
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const ExtensionCase& c) { return os << c.Name; }

class DefaultExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// WithDefaultExtension adds "txt" only when the last path part has no extension. A dot in a folder
// name, as in "/d.x/log", does not count, and non-Latin names are handled alike.
TEST_P(DefaultExtensionTest, TxtIsAddedOnlyToANameWithoutExtension) {
    EXPECT_EQ(WithDefaultExtension(QString::fromUtf8(GetParam().Chosen), "txt"), QString::fromUtf8(GetParam().Saved));
}

INSTANTIATE_TEST_SUITE_P(Names, DefaultExtensionTest,
                         ::testing::Values(ExtensionCase{"Bare", "/d/log", "/d/log.txt"},
                                           ExtensionCase{"Txt", "/d/log.txt", "/d/log.txt"},
                                           ExtensionCase{"Other", "/d/log.dat", "/d/log.dat"},
                                           ExtensionCase{"DotInFolderOnly", "/d.x/log", "/d.x/log.txt"},
                                           ExtensionCase{"Cyrillic", "/d/журнал", "/d/журнал.txt"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// After "log" is saved as "log.txt", the next dialog proposes "log.txt" with default extension
// "txt". Clearing the log drops that proposal, so the third request starts empty again.
TEST_F(LogWindowTest, NameWithoutExtensionIsSavedWithTxtAndProposedAgainUntilCleared) {
    Main.AddLogLine("one");
    SaveAs(PathOf("log"));
    EXPECT_EQ(FileBytes(PathOf("log.txt").toStdString()), "one\r\n");
    // The bare name chosen in the dialog is never created; only the name with ".txt" is.
    EXPECT_FALSE(QFile::exists(PathOf("log")));

    SaveAs(QString());
    ASSERT_EQ(Ui.SaveRequests.size(), 2u);
    EXPECT_EQ(Ui.SaveRequests[0].FileName, "");
    EXPECT_EQ(Ui.SaveRequests[1].FileName, PathOf("log.txt"));
    EXPECT_EQ(Ui.SaveRequests[1].DefaultExt, "txt");

    Log.btClear->click();
    EXPECT_EQ(Log.LogText().LineCount(), 0u);
    SaveAs(QString());
    EXPECT_EQ(Ui.SaveRequests[2].FileName, "");
}

// A path in a missing folder makes the save fail. The error box carries the application title and
// names the path. The log stays intact, and a later save to a good path works without a second
// error.
TEST_F(LogWindowTest, UnwritablePlaceShowsTheErrorAndKeepsTheLog) {
    Main.AddLogLine("kept");
    SaveAs(PathOf("no-such-folder/log.txt"));
    ASSERT_EQ(Ui.Errors.size(), 1u);
    EXPECT_EQ(Ui.Errors[0].Title, QString::fromLatin1(ApplicationTitle));
    EXPECT_TRUE(Ui.Errors[0].Text.contains("no-such-folder")) << Ui.Errors[0].Text.toStdString();
    EXPECT_EQ(Log.LogText().Bytes(), "kept\r\n");

    // The window goes on working.
    SaveAs(PathOf("log.txt"));
    EXPECT_EQ(FileBytes(PathOf("log.txt").toStdString()), "kept\r\n");
    EXPECT_EQ(Ui.Errors.size(), 1u);
}

// Deliberately differs from the original program: the log is saved to a new file renamed into place.
TEST_F(LogWindowTest, SavingOverAnOldLogOnAFullDiskKeepsTheOldFile) {
    Main.AddLogLine("the first log");
    SaveAs(PathOf("log.txt"));
    for (int i = 0; i < 20000; ++i) Main.AddLogLine("> " + std::string(76, 'Q'));
    {
        // The limit lives only in this block, so the checks below run without it. About 20000
        // lines of 80 bytes, some 1.6 MB, far exceed 64 KiB.
        const TFileSizeLimit fullDisk(64 * 1024);
        SaveAs(PathOf("log.txt"));
    }
    ASSERT_EQ(Ui.Errors.size(), 1u);
    // The text names the target file, not the new file it is written to first.
    EXPECT_EQ(Ui.Errors[0].Text, "Stream-Schreibfehler in Datei \"" + PathOf("log.txt") + "\". File too large.");
    EXPECT_EQ(FileBytes(PathOf("log.txt").toStdString()), "the first log\r\n");
    // Hidden files are counted too, so a partly written file left beside the old log would fail
    // this check.
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Lines added while the window is hidden are still kept. Once it is shown and events are
// processed, the view shows all three.
TEST_F(LogWindowTest, HidingAndShowingKeepsEveryLine) {
    Main.sbtShowLogClick();
    Main.AddLogLine("a");
    Main.AddLogLine("b");
    Log.btHide->click();
    EXPECT_FALSE(Log.isVisible());
    Main.AddLogLine("c");
    Main.sbtShowLogClick();
    ProcessEvents();
    EXPECT_EQ(Log.LogText().Bytes(), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(Log.memMain->ShownLineCount(), 3u);
}

// A large attachment logs about 900,000 base64 lines in one send. The
// window must take them in without work per line: the view learns of them
// once, and paints only what is on screen.
TEST_F(LogWindowTest, NineHundredThousandLinesAreTakenInOnceAndOnlyTheVisibleOnesPainted) {
    constexpr std::size_t Lines = 900000;
    Main.sbtShowLogClick();
    ProcessEvents();
    const std::string line = "> " + std::string(76, 'Q');
    for (std::size_t i = 0; i < Lines - 1; ++i) Main.AddLogLine(line);
    Main.AddLogLine("> the last line");

    // Nothing reached the view while the lines came in.
    EXPECT_EQ(Log.memMain->ShownLineCount(), 0u);
    // Before the event loop runs, the view has not learned of the lines, so its scroll range is
    // still empty.
    EXPECT_EQ(Log.memMain->verticalScrollBar()->maximum(), 0);

    ProcessEvents();
    EXPECT_EQ(Log.memMain->ShownLineCount(), Lines);
    // Each "> " plus 76 Q line is 78 bytes plus CRLF, which is 80. The last line, "> the last
    // line", is 15 bytes plus CRLF, which is 17.
    EXPECT_EQ(Log.LogText().Bytes().size(), (Lines - 1) * 80 + 17);

    Log.memMain->viewport()->grab();
    // The view follows the end of the log: the last painted line is the final one, and fewer than
    // 60 lines are painted.
    EXPECT_EQ(Log.memMain->EndPaintedLine(), Lines);
    EXPECT_LT(Log.memMain->EndPaintedLine() - Log.memMain->FirstPaintedLine(), 60u);
    EXPECT_GT(Log.memMain->EndPaintedLine(), Log.memMain->FirstPaintedLine());

    QTest::keyClick(Log.memMain, Qt::Key_Home);
    Log.memMain->viewport()->grab();
    EXPECT_EQ(Log.memMain->FirstPaintedLine(), 0u);

    Log.btClear->click();
    EXPECT_EQ(Log.memMain->ShownLineCount(), 0u);
    EXPECT_TRUE(Log.LogText().Bytes().empty());
}

// Even-numbered lines are 400 characters long and wrap onto several rows; odd-numbered ones are 10
// characters. The scroll bar counts rows, not log lines.
TEST_F(LogWindowTest, LongLinesWrapAndScrollingGoesByRows) {
    Main.sbtShowLogClick();
    for (int i = 0; i < 200; ++i) Main.AddLogLine("> " + std::string(i % 2 ? 10 : 400, 'w'));
    ProcessEvents();
    QScrollBar* bar = Log.memMain->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // Long lines take several rows, so fewer log lines fit than rows.
    const int rows = Log.memMain->viewport()->height() / Log.memMain->fontMetrics().height();
    Log.memMain->viewport()->grab();
    EXPECT_LT(static_cast<int>(Log.memMain->EndPaintedLine() - Log.memMain->FirstPaintedLine()), rows);
    EXPECT_EQ(Log.memMain->EndPaintedLine(), 200u);
    // 200 log lines take more than 200 rows because the long ones wrap.
    EXPECT_GT(Log.memMain->RowCount(), 200u);
    // One step up shows one more row of the long line above, not a whole line.
    QTest::keyClick(Log.memMain, Qt::Key_Up);
    // One Up key moves the bar by one row, and the last line stays painted.
    EXPECT_EQ(bar->value(), bar->maximum() - 1);
    Log.memMain->viewport()->grab();
    EXPECT_EQ(Log.memMain->EndPaintedLine(), 200u);
}

}  // namespace
