/*
 * Tests the log window's view: how a line breaks into rows, and how selection, copying, the
 * context menu and scrolling behave. TLogRows takes a per-byte advance table and a row width and
 * yields the byte offset where each row of a line starts. The fixture opens the log through the
 * main window's button, feeds lines through AddLogLine, and sends mouse and key events to the
 * view's viewport. RowPoint and XBefore locate text from the font metrics and assume a 2-pixel
 * margin.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "app/controls/LogRows.h"
#include "app/controls/LogView.h"

namespace {

// ---- breaking a line into rows (every byte one unit wide, rows ten wide) ----

struct RowCase {
    const char* Name;
    const char* Line;
    std::vector<std::uint32_t> Starts;
};

std::ostream& operator<<(std::ostream& os, const RowCase& c) { return os << c.Name; }

class LogRowsTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(LogRowsTest, RowsBreakAfterABlankOrInsideAWordTooLong) {
    // Every byte advances one unit and rows are ten units wide, so a row holds ten bytes.
    TLogRows::TAdvances advances;
    advances.fill(1.0f);
    const TLogRows rows(advances, 10.0f);
    EXPECT_EQ(rows.RowStarts(GetParam().Line), GetParam().Starts);
    EXPECT_EQ(rows.CountRows(GetParam().Line), GetParam().Starts.size());
}

// "aaaa bbbb cccc" starts its second row at 10, after the blank that closes "aaaa bbbb ". In "ab
// cdefghijklmn" the long word moves to offset 3 and, still longer than a row, breaks at 3 + 10 =
// 13. The blank after a leading "> " gives no break, so that line breaks inside the word at 10 and
// 20, while a later blank at offset 7 allows a break at 8.
INSTANTIATE_TEST_SUITE_P(Lines, LogRowsTest,
                         ::testing::Values(RowCase{"Empty", "", {0}}, RowCase{"Fits", "0123456789", {0}},
                                           RowCase{"AtTheBlank", "aaaa bbbb cccc", {0, 10}},
                                           RowCase{"WordLongerThanARow", "abcdefghijklmnopqrstuvwxy", {0, 10, 20}},
                                           RowCase{"WordAfterABlankThenAnywhere", "ab cdefghijklmn", {0, 3, 13}},
                                           RowCase{"BlanksHangPastTheEdge", "aaaaaaaaaa     b", {0, 15}},
                                           RowCase{"TabIsABlank", "aaaa\tbbbbbbb", {0, 5}},
                                           RowCase{"MarkStaysWithItsLine", "> QQQQQQQQQQQQQQQQQQQQ", {0, 10, 20}},
                                           RowCase{"BlankAfterTheMarkLaterBreaks", "> QQQQQ QQQQQQ", {0, 8}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the view ----

class LogViewTest : public WindowsTest {
protected:
    void SetUp() override {
        // The log is opened and events are processed so the view has its size before any row is
        // measured.
        Main.sbtShowLogClick();
        ProcessEvents();
    }
    void AddLines(std::initializer_list<const char*> lines) {
        for (const char* line : lines) Main.AddLogLine(line);
        ProcessEvents();
    }
    TLogView& View() { return *Log.memMain; }
    // The middle of a shown row, at a pixel from the left edge.
    QPoint RowPoint(int row, int x) const {
        // Two pixels of top margin, then whole rows of the font's line height, then half a row to
        // land in the middle of the row.
        return {x, 2 + row * Log.memMain->fontMetrics().height() + Log.memMain->fontMetrics().height() / 2};
    }
    // Left of the character at offset within the row's text.
    int XBefore(const QString& rowText, int offset) {
        QFontMetricsF metrics(View().font());
        // The same 2-pixel left margin plus the advance of the prefix, with 0.3 added before
        // truncation, gives the x just left of the character at offset.
        return 2 + static_cast<int>(metrics.horizontalAdvance(rowText.left(offset)) + 0.3);
    }
    // Press and release carry the left button as the button that changed, and a move carries none.
    // buttons gives the held state after the event.
    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys = {}) {
        QMouseEvent event(type, at, View().viewport()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, keys);
        QApplication::sendEvent(View().viewport(), &event);
    }
    void Drag(const QPoint& from, const QPoint& to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(LogViewTest, DraggingSelectsFromThePressToTheReleaseAndShiftClickExtends) {
    AddLines({"> HELO ravenquill", "< 250 mail.example.org", "> MAIL FROM:<a@b>"});
    // Dragging from offset 2 of the first row to offset 5 of the second selects text that includes
    // the line break between the two lines.
    Drag(RowPoint(0, XBefore("> HELO ravenquill", 2)), RowPoint(1, XBefore("< 250 mail.example.org", 5)));
    EXPECT_EQ(View().SelectedText(), QStringLiteral("HELO ravenquill\n< 250"));

    // A shift-press at the right edge of row 2 keeps the anchor at offset 2 and moves the end to
    // the close of the third line.
    Mouse(QEvent::MouseButtonPress, RowPoint(2, View().viewport()->width() - 1), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, RowPoint(2, View().viewport()->width() - 1), Qt::NoButton);
    EXPECT_EQ(View().SelectedText(), QStringLiteral("HELO ravenquill\n< 250 mail.example.org\n> MAIL FROM:<a@b>"));

    // Dragging upwards selects the same way.
    Drag(RowPoint(1, 0), RowPoint(0, XBefore("> HELO ravenquill", 7)));
    EXPECT_EQ(View().SelectedText(), QStringLiteral("ravenquill\n"));
}

TEST_F(LogViewTest, CtrlAAndCtrlCCopyTheWholeLogInTheWindowsCharacters) {
    AddLines({"> Subject: \xD2\xE5\xF1\xF2!", "", "< 250 ok"});
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Clipboard().isEmpty());  // nothing selected, nothing copied

    QTest::keyClick(&View(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    // Lines are joined with '\n' and no trailing break, the empty second line gives the doubled
    // break, and the first line's high bytes are copied as Unicode characters.
    EXPECT_EQ(Clipboard(), QStringLiteral("> Subject: Тест!\n\n< 250 ok"));
}

TEST_F(LogViewTest, TheContextMenuCopiesAndSelectsAll) {
    AddLines({"> QUIT"});
    // The caller owns the returned menu, and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(View().CreateContextMenu());
    QList<QAction*> actions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) actions.append(action);
    ASSERT_EQ(actions.size(), 2);
    EXPECT_FALSE(actions[0]->isEnabled());  // nothing to copy yet
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QKeySequence::Copy));
    // The second action selects everything. A fresh menu built once a selection exists copies it
    // through its first action.
    actions[1]->trigger();
    EXPECT_EQ(View().SelectedText(), QStringLiteral("> QUIT"));

    QGuiApplication::clipboard()->clear();
    menu.reset(View().CreateContextMenu());
    menu->actions().first()->trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("> QUIT"));
}

TEST_F(LogViewTest, SelectionIsDrawnAndEndsWhenTheLogIsCleared) {
    AddLines({"> a", "> b"});
    // One pixel past the end of "> a" on the first row, which shows the base colour until that
    // line break is selected.
    const QPoint afterFirstLine = RowPoint(0, XBefore("> a", 3) + 1);
    const QColor base = View().palette().color(QPalette::Base);
    EXPECT_EQ(View().viewport()->grab().toImage().pixelColor(afterFirstLine), base);

    View().SelectAll();
    // The selected line break shows as a highlighted blank after the text.
    EXPECT_EQ(View().viewport()->grab().toImage().pixelColor(afterFirstLine),
              View().palette().color(QPalette::Highlight));

    // Clearing the log ends the selection, and a line added afterwards is not selected.
    Log.btClear->click();
    EXPECT_FALSE(View().HasSelection());
    AddLines({"> c"});
    EXPECT_TRUE(View().SelectedText().isEmpty());
}

// A one-line message text of a megabyte is one log line: it wraps into
// thousands of rows, every one of which can be scrolled to and selected.
TEST_F(LogViewTest, AMegabyteLineWrapsIntoRowsThatScrollAndSelectToItsEnd) {
    std::string text = "> ";
    // The text is built of 4-byte pieces, every ninth one "end " and the rest "word", until it
    // reaches 1 << 20 bytes including the "> " mark. Its only blanks therefore fall once every 36
    // bytes.
    for (int i = 0; text.size() < (1 << 20); ++i) text += i % 9 == 8 ? "end " : "word";
    Main.AddLogLine("< 250 before");
    Main.AddLogLine(text);
    Main.AddLogLine("< 250 after");
    ProcessEvents();

    const int width = View().viewport()->width();
    const std::uint64_t rows = View().RowCount();
    // A loose lower bound: half of the text's width in average characters divided by the viewport
    // width.
    EXPECT_GT(rows, text.size() * View().fontMetrics().averageCharWidth() / width / 2);

    QTest::keyClick(&View(), Qt::Key_End);
    View().viewport()->grab();
    EXPECT_EQ(View().EndPaintedLine(), 3u);
    EXPECT_EQ(View().FirstPaintedLine(), 1u);

    // From the middle of the long line's last row to the end of the log.
    const int lastRows = View().verticalScrollBar()->pageStep();
    const TLogPosition inLastRow = View().PositionAt(RowPoint(lastRows - 2, width / 2));
    EXPECT_EQ(inLastRow.Line, 1u);
    EXPECT_GT(inLastRow.Offset, text.size() - 200);
    Drag(RowPoint(lastRows - 2, width / 2), RowPoint(lastRows - 1, width - 1));
    // The selection runs from the pressed offset through the line break into the last line.
    EXPECT_EQ(View().SelectedText().toStdString(), text.substr(inLastRow.Offset) + "\n< 250 after");

    QTest::keyClick(&View(), Qt::Key_A, Qt::ControlModifier);
    // Select-all gives the text plus "< 250 before" (12 bytes), "< 250 after" (11 bytes) and two
    // breaks, so text.size() + 25.
    EXPECT_EQ(View().SelectedText().size(), static_cast<qsizetype>(text.size() + 25));
}

}  // namespace
