/*
 * Drives the attachment list through its add and delete buttons, using the fake UI's open-dialog
 * answer. Add sets the answer and then clicks, so that click's dialog returns those files. Rows
 * reads back each row's shown name and its stored path bytes.
 */
#include <QFile>

#include "AppTestSupport.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/ListView.h"

namespace {

class AttachmentListTest : public WindowsTest {
protected:
    std::vector<std::pair<QString, std::string>> Rows() const {
        std::vector<std::pair<QString, std::string>> rows;
        for (int i = 0; i < Main.lvAttachments->topLevelItemCount(); ++i)
            rows.emplace_back(Main.lvAttachments->ItemAt(i)->text(0), Main.lvAttachments->ItemAt(i)->Bytes);
        return rows;
    }
    void Add(const QStringList& files) {
        Ui.OpenAnswer = files;
        Main.sbtAdd->click();
    }
};

TEST_F(AttachmentListTest, ChosenFilesAreAppendedInTheDialogsOrderDuplicatesIncluded) {
    // The second call appends again: b, a, then b once more makes three rows, the duplicate kept.
    Add({"/home/u/b.txt", "/home/u/a.txt"});
    Add({"/home/u/b.txt"});
    const std::vector<std::pair<QString, std::string>> expected = {
        {"b.txt", "/home/u/b.txt"}, {"a.txt", "/home/u/a.txt"}, {"b.txt", "/home/u/b.txt"}};
    EXPECT_EQ(Rows(), expected);
    ASSERT_EQ(Ui.OpenRequests.size(), 2u);
    EXPECT_EQ(Ui.OpenRequests[0].Filter, QStringLiteral("Все файлы (*.*)"));
    // New rows are not selected, so the delete button stays off.
    EXPECT_EQ(Main.lvAttachments->SelectedItemCount(), 0);
    EXPECT_FALSE(Main.sbtDelete->isEnabled());
}

TEST_F(AttachmentListTest, CancelledDialogAddsNothing) {
    Add({"/tmp/a"});
    // An empty answer stands for a cancelled dialog.
    Add({});
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(AttachmentListTest, CyrillicNameShowsAsTypedAndThePathKeepsTheFileSystemsBytes) {
    const QString path = QStringLiteral("/tmp/папка/отчёт.txt");
    Add({path});
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].first, QStringLiteral("отчёт.txt"));
    // QFile::encodeName gives the path in the local file system encoding, which is what Bytes must
    // hold, not the shown text.
    EXPECT_EQ(Rows()[0].second, QFile::encodeName(path).toStdString());
}

// Rows at indexes 1 and 3 ("2" and "4") end up selected, so only "1" and "3" remain after the
// delete.
TEST_F(AttachmentListTest, DeleteFollowsTheSelectionAndRemovesEverySelectedRow) {
    Add({"/d/1", "/d/2", "/d/3", "/d/4"});
    Main.lvAttachments->ItemAt(1)->setSelected(true);
    EXPECT_TRUE(Main.sbtDelete->isEnabled());
    Main.lvAttachments->ItemAt(3)->setSelected(true);
    // One row loses its selection while another keeps it: still on.
    Main.lvAttachments->ItemAt(1)->setSelected(false);
    EXPECT_TRUE(Main.sbtDelete->isEnabled());
    Main.lvAttachments->ItemAt(1)->setSelected(true);

    Main.sbtDelete->click();

    const std::vector<std::pair<QString, std::string>> expected = {{"1", "/d/1"}, {"3", "/d/3"}};
    EXPECT_EQ(Rows(), expected);
    // Once no row is left selected, the button turns off.
    EXPECT_FALSE(Main.sbtDelete->isEnabled());
    EXPECT_TRUE(Ui.Errors.empty());
}

TEST_F(AttachmentListTest, DeselectingTheLastRowTurnsDeleteOff) {
    Add({"/d/1"});
    Main.lvAttachments->ItemAt(0)->setSelected(true);
    ASSERT_TRUE(Main.sbtDelete->isEnabled());
    Main.lvAttachments->clearSelection();
    EXPECT_FALSE(Main.sbtDelete->isEnabled());
}

}  // namespace
