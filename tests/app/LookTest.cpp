/*
 * Checks the fixed look of the main and log windows: size, window flags, captions that fit,
 * access-key buddies and focus order. It also checks tool tips, the column layout and selection
 * behaviour of the three report-style lists, and that a selected row shows only while its list has
 * the focus. Each test reads the widgets the fixture builds and compares them with fixed values,
 * font metrics, or pixels grabbed from the viewport.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "AppTestSupport.h"
#include "app/WindowLook.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/Label.h"
#include "app/controls/ListView.h"
#include "app/controls/LogView.h"
#include "app/controls/SpinEdit.h"

namespace {

class MainLookTest : public WindowsTest {};

// Equal minimum and maximum sizes keep the window from being resized. The flags must drop maximise
// but keep minimise.
TEST_F(MainLookTest, FixedSizeWithoutMaximiseAndTheApplicationTitle) {
    EXPECT_EQ(Main.size(), QSize(594, 431));
    EXPECT_EQ(Main.minimumSize(), Main.maximumSize());
    EXPECT_EQ(Main.windowTitle(), QString::fromLatin1(ApplicationTitle));
    EXPECT_FALSE(Main.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Main.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Main.pcMain->tabText(0), QStringLiteral("Отправка (SMTP)"));
    EXPECT_EQ(Main.pcMain->tabText(1), QStringLiteral("Получение (POP3)"));
}

// Every caption fits its bounds at the font the window chose.
TEST_F(MainLookTest, EveryCaptionFitsItsBounds) {
    // Every TLabel in the window must fit its caption's width at its own font, with one pixel of
    // height tolerance.
    for (TLabel* label : Main.findChildren<TLabel*>()) {
        const QFontMetrics metrics(label->font());
        EXPECT_LE(metrics.horizontalAdvance(ShownCaption(label->text())), label->width())
            << label->text().toStdString();
        EXPECT_LE(metrics.height(), label->height() + 1) << label->text().toStdString();
    }
    const QFontMetrics box(Main.cbAuthetication->font());
    // The check box must fit its caption plus 20 pixels.
    EXPECT_LE(box.horizontalAdvance(ShownCaption(Main.cbAuthetication->text())) + 20, Main.cbAuthetication->width());
    for (TSpeedButton* button : {Main.sbtSend, Main.sbtGet, Main.sbtShowLog}) {
        const int needed =
            button->CurrentImage().width() + 4 + QFontMetrics(button->font()).horizontalAdvance(button->text());
        EXPECT_LE(needed, button->width()) << button->text().toStdString();
    }
}

// The access keys lead to the fields the layout names.
TEST_F(MainLookTest, LabelsFocusTheirFields) {
    // laMails has no buddy, so nullptr is expected for it.
    const std::vector<std::pair<TLabel*, QWidget*>> pairs = {{Main.laServer, Main.edServer},
                                                             {Main.laPort, Main.sedPort},
                                                             {Main.laLogin, Main.edLogin},
                                                             {Main.laPassword, Main.edPassword},
                                                             {Main.laTo, Main.edTo},
                                                             {Main.laRetAddress, Main.edRetAddress},
                                                             {Main.laSubj, Main.edSubj},
                                                             {Main.laText, Main.memText},
                                                             {Main.laAttachments, Main.lvAttachments},
                                                             {Main.laPOPServer, Main.edPOPServer},
                                                             {Main.laPOPPort, Main.sedPOPPort},
                                                             {Main.laPOPLogin, Main.edPOPLogin},
                                                             {Main.laPOPPassword, Main.edPOPPassword},
                                                             {Main.laMailText, Main.memMailText},
                                                             {Main.laMailAttachments, Main.lvMailAttachments},
                                                             {Main.laMails, nullptr}};
    for (const auto& [label, field] : pairs) EXPECT_EQ(label->buddy(), field) << label->text().toStdString();
}

// The focus order within each page, read from the window's focus chain.
TEST_F(MainLookTest, TabOrderFollowsTheLayout) {
    // The expected order runs through the send page and then the receive page, as one chain.
    const std::vector<QWidget*> expected = {
        Main.edServer,    Main.sedPort,      Main.cbAuthetication, Main.edLogin,       Main.edPassword,
        Main.edTo,        Main.edRetAddress, Main.edSubj,          Main.memText,       Main.lvAttachments,
        Main.edPOPServer, Main.sedPOPPort,   Main.edPOPLogin,      Main.edPOPPassword, Main.lvMailAttachments,
        Main.memMailText, Main.lvMails};
    std::vector<QWidget*> chain;
    QWidget* w = Main.pcMain;
    // The focus chain is circular. The guard stops the walk after 500 steps, and only listed
    // widgets are collected, each once, so other widgets in the chain do not matter.
    for (int guard = 0; guard < 500 && chain.size() < expected.size(); ++guard) {
        w = w->nextInFocusChain();
        if (std::find(expected.begin(), expected.end(), w) != expected.end() &&
            std::find(chain.begin(), chain.end(), w) == chain.end())
            chain.push_back(w);
    }
    EXPECT_EQ(chain, expected);
    // These picture buttons take no focus, so they never appear in the tab order.
    for (QWidget* button : {static_cast<QWidget*>(Main.sbtSend), static_cast<QWidget*>(Main.sbtAdd),
                            static_cast<QWidget*>(Main.sbtShowLog)})
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

// The picture buttons without a caption have a hint too (their accessible
// name, see the accessibility tests); nothing else has.
TEST_F(MainLookTest, OnlyTheFourFieldsAndTheThreePictureButtonsHaveHints) {
    EXPECT_EQ(Main.edServer->toolTip(), "Smtp server");
    EXPECT_EQ(Main.edTo->toolTip(), QStringLiteral("Адресат"));
    EXPECT_EQ(Main.edRetAddress->toolTip(), QStringLiteral("Отправитель"));
    EXPECT_EQ(Main.edPOPServer->toolTip(), "Pop3 server");
    int withHint = 0;
    for (QWidget* w : Main.findChildren<QWidget*>()) withHint += w->toolTip().isEmpty() ? 0 : 1;
    // Seven in all: the four fields checked above and the three picture buttons the test name
    // counts.
    EXPECT_EQ(withHint, 7);
}

struct ListCase {
    const char* Name;
    // Pointer to a member of TfmMain, so each case picks which list of the fixture's window to
    // check.
    TListView* TfmMain::*List;
    std::vector<std::pair<QString, int>> Columns;
    QAbstractItemView::SelectionMode Mode;
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << c.Name; }

// Combines the window fixture with a parameter, because the lists belong to the fixture's main
// window.
class ListLookTest : public WindowsTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListLookTest, ReportStyleColumnsAndSelection) {
    const auto& c = GetParam();
    TListView* list = Main.*c.List;
    // Asserted, so the loop below never indexes Columns past its end.
    ASSERT_EQ(list->columnCount(), static_cast<int>(c.Columns.size()));
    for (int i = 0; i < list->columnCount(); ++i) {
        EXPECT_EQ(list->headerItem()->text(i), c.Columns[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(list->columnWidth(i), c.Columns[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(list->selectionMode(), c.Mode);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(list->rootIsDecorated());
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Without the focus the selection does not show.
    EXPECT_EQ(list->palette().color(QPalette::Inactive, QPalette::Highlight),
              list->palette().color(QPalette::Inactive, QPalette::Base));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListLookTest,
                         ::testing::Values(ListCase{"Attachments",
                                                    &TfmMain::lvAttachments,
                                                    {{QStringLiteral("Имя файла"), 140}},
                                                    QAbstractItemView::ExtendedSelection},
                                           ListCase{"Mails",
                                                    &TfmMain::lvMails,
                                                    {{QStringLiteral("От"), 90},
                                                     {QStringLiteral("Кому"), 90},
                                                     {QStringLiteral("Тема"), 170}},
                                                    QAbstractItemView::SingleSelection},
                                           ListCase{"MailAttachments",
                                                    &TfmMain::lvMailAttachments,
                                                    {{QStringLiteral("Имя файла"), 114}},
                                                    QAbstractItemView::ExtendedSelection}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The selection shows only while the list has the focus: not while another
// control has it, and not while the list is disabled by a running dialogue.
TEST_F(MainLookTest, ASelectedRowShowsOnlyWhileTheListHasTheFocus) {
    // The window must be shown and active for the focus to move and for the active palette to
    // apply.
    Main.show();
    QApplication::setActiveWindow(&Main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    TListView* list = Main.lvAttachments;
    list->AppendItem({"selected.txt"}, "/tmp/selected.txt");
    list->AppendItem({"other.txt"}, "/tmp/other.txt");
    list->ItemAt(0)->setSelected(true);
    const auto rowColour = [list](int row) {
        const QRect bounds = list->visualItemRect(list->ItemAt(row));
        // Samples a pixel 2 pixels inside the row's right edge, at its middle. The short names
        // leave only the row's background there.
        return list->viewport()->grab().toImage().pixel(bounds.right() - 2, bounds.center().y());
    };

    list->setFocus();
    // Row 1 is never selected, so it serves as the unselected colour to compare against.
    EXPECT_NE(rowColour(0), rowColour(1)) << "focused";
    Main.edServer->setFocus();
    EXPECT_EQ(rowColour(0), rowColour(1)) << "another control focused";
    // Disabling the send controls disables this list too, and its selection must stay hidden.
    Main.SetSendControlsEnabled(false);
    EXPECT_EQ(rowColour(0), rowColour(1)) << "disabled";
}

class LogLookTest : public WindowsTest {};

TEST_F(LogLookTest, CaptionsFitAndTheWindowIsFixed) {
    EXPECT_EQ(Log.windowTitle(), QStringLiteral("Лог работы"));
    EXPECT_EQ(Log.minimumSize(), Log.maximumSize());
    EXPECT_FALSE(Log.windowFlags() & Qt::WindowMaximizeButtonHint);
    for (QPushButton* button : {Log.btClear, Log.btHide, Log.btSave})
        EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(ShownCaption(button->text())) + 8, button->width());
    // The ampersand in each caption marks its access key.
    EXPECT_EQ(Log.btClear->text(), QStringLiteral("Оч&истить"));
    EXPECT_EQ(Log.btHide->text(), QStringLiteral("С&прятать"));
    EXPECT_EQ(Log.btSave->text(), QStringLiteral("С&охранить..."));
    EXPECT_EQ(Log.memMain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

}  // namespace
