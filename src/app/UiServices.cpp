#include "UiServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

void Configure(QFileDialog& box, const TFileDialog& dialog) {
    box.setNameFilter(dialog.Filter);
    if (!dialog.InitialDir.isEmpty()) box.setDirectory(dialog.InitialDir);
    if (!dialog.FileName.isEmpty()) box.selectFile(dialog.FileName);
}

}  // namespace

QStringList TQtUiServices::GetOpenFileNames(QWidget* owner, const TFileDialog& dialog) {
    QFileDialog box(owner);
    Configure(box, dialog);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFiles);
    if (box.exec() != QDialog::Accepted) return {};
    return box.selectedFiles();
}

QString TQtUiServices::GetSaveFileName(QWidget* owner, const TFileDialog& dialog) {
    QFileDialog box(owner);
    Configure(box, dialog);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    box.setDefaultSuffix(dialog.DefaultExt);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return {};
    return box.selectedFiles().first();
}

void TQtUiServices::ShowError(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    box.exec();
}

void TQtUiServices::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
