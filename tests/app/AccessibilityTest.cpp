/*
 * Checks what assistive technology and the file dialogs get from the main window: accessible names
 * of picture buttons and labels, how filter captions become Qt name filters, and whether Qt's own
 * dialog texts are translated. Most tests use the WindowsTest fixture, so both windows exist and
 * answer through the fake UI; the filter and translation tests stand alone.
 */
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include "AppTestSupport.h"
#include "app/QtTranslations.h"
#include "app/controls/GlyphButtons.h"
#include "app/controls/Label.h"

namespace {

// Gives an empty string when Qt offers no accessible interface for the widget, so a missing
// interface fails the comparison instead of dereferencing null.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

class AccessibilityTest : public WindowsTest {};

// Each button's accessible name and its tooltip must both equal the expected hint.
TEST_F(AccessibilityTest, PictureButtonsAreNamedByTheirHint) {
    const std::pair<TSpeedButton*, QString> buttons[] = {
        {Main.sbtAdd, QStringLiteral("Добавить вложения")},
        {Main.sbtDelete, QStringLiteral("Удалить выбранные вложения")},
        {Main.sbtSaveAttach, QStringLiteral("Сохранить вложение")},
    };
    for (const auto& [button, name] : buttons) {
        EXPECT_EQ(AccessibleName(button), name);
        EXPECT_EQ(button->toolTip(), name);
    }
}

TEST_F(AccessibilityTest, CaptionsReachAScreenReaderWithoutTheirAccessKeyMark) {
    EXPECT_EQ(AccessibleName(Main.laMails), QStringLiteral("Письма:"));
    // Walks every TLabel under the main window; the streamed label text identifies which one still
    // carries the '&' access key mark.
    for (TLabel* label : Main.findChildren<TLabel*>())
        EXPECT_FALSE(AccessibleName(label).contains(u'&')) << label->text().toStdString();
}

// ---- the file dialogs ----

TEST(FileDialogFilters, EveryFileKeepsItsNameAndShowsNamesWithoutADot) {
    // Each caption keeps its full text and gets a pattern list appended, with "*.*" turned into
    // "*". For example, "Текстовые документы (*.txt);;Все файлы (*.*)" splits at ";;" into two
    // entries in the same order.
    EXPECT_EQ(NameFiltersForQt(QStringLiteral("Все файлы (*.*)")), QStringList{QStringLiteral("Все файлы (*.*) (*)")});
    EXPECT_EQ(
        NameFiltersForQt(QStringLiteral("Текстовые документы (*.txt);;Все файлы (*.*)")),
        (QStringList{QStringLiteral("Текстовые документы (*.txt) (*.txt)"), QStringLiteral("Все файлы (*.*) (*)")}));
}

// The dialog as the window configures it: the entry keeps its name, and the
// patterns its file list filters by take a name without a dot.
TEST_F(AccessibilityTest, TheAllFilesFilterShowsAFileWithoutADotUnderItsOwnName) {
    QFileDialog box;
    // Only the widget-based dialog has the child combo box and file system model that findChild
    // looks up below.
    box.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureFileDialog(box, Main.odMain);

    auto* types = box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("Все файлы (*.*)"));
    auto* model = box.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // When this is false, files that do not match are hidden rather than greyed out, so the match
    // check below reflects what the list actually shows.
    EXPECT_FALSE(model->nameFilterDisables());
    for (const char* name : {"README", "notes.txt"})
        EXPECT_TRUE(QDir::match(model->nameFilters(), QString::fromLatin1(name))) << name;
}

TEST(QtTexts, QtsOwnDialogTextsFollowTheSystemLanguage) {
    // The installed translator comes back, or nullptr when none is found. It is removed and
    // deleted at the end so the Russian texts do not leak into later tests.
    QTranslator* russian = InstallQtTranslations(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_NE(russian, nullptr) << "no Qt translations in "
                                << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCoreApplication::removeTranslator(russian);
    delete russian;

    // A language Qt has no texts in leaves them as they are.
    EXPECT_EQ(InstallQtTranslations(QLocale(QLocale::Zulu)), nullptr);
}

}  // namespace
