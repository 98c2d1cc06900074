#include "app/UiServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "app/QuitOnSignals.h"

namespace {

// "Name (*.a *.b)" as the name, then the patterns in their own parentheses,
// which the dialog hides (it shows what comes before the last ones).
QString NameFilterForQt(const QString& entry) {
    const qsizetype open = entry.lastIndexOf(u'(');
    if (open < 0 || !entry.endsWith(u')')) return entry;
    QStringList patterns = entry.mid(open + 1, entry.size() - open - 2).split(u' ', Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
        if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    return entry + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

}  // namespace

QStringList NameFiltersForQt(const QString& filter) {
    QStringList filters;
    for (const QString& entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts))
        filters.append(NameFilterForQt(entry));
    return filters;
}

void ConfigureFileDialog(QFileDialog& box, const TFileDialog& dialog) {
    box.setOption(QFileDialog::HideNameFilterDetails);
    box.setNameFilters(NameFiltersForQt(dialog.Filter));
    if (!dialog.InitialDir.isEmpty()) box.setDirectory(dialog.InitialDir);
    if (!dialog.FileName.isEmpty()) box.selectFile(dialog.FileName);
}

QStringList TQtUiServices::GetOpenFileNames(QWidget* owner, const TFileDialog& dialog) {
    QFileDialog box(owner);
    ConfigureFileDialog(box, dialog);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFiles);
    if (box.exec() != QDialog::Accepted) return {};
    return box.selectedFiles();
}

QString TQtUiServices::GetSaveFileName(QWidget* owner, const TFileDialog& dialog) {
    QFileDialog box(owner);
    ConfigureFileDialog(box, dialog);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    box.setDefaultSuffix(dialog.DefaultExt);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return {};
    return box.selectedFiles().first();
}

void TQtUiServices::ShowError(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, owner);
    // What a server replied or a message names ends up here: left to guess,
    // the box would show a text that looks like a page as one, links included.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

void TQtUiServices::OpenUrl(const QUrl& url) {
    const TQuitSignalsOpenHere open;
    QDesktopServices::openUrl(url);
}
