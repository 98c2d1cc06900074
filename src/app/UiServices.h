#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QUrl;
class QWidget;

// The settings of one file dialog, kept by the window that owns it. A save
// dialog keeps the name last chosen and proposes it again.
struct TFileDialog {
    QString Filter;      // in the dialog's own form: "Name (*.ext);;Name (*.*)"
    QString DefaultExt;  // without the dot; added to a chosen name that has no extension
    QString InitialDir;
    QString FileName;
};

// Everything a window does that waits for the user or leaves the program:
// file dialogs, the error box, opening a web address. The windows receive
// it, so tests can answer without a screen.
class TUiServices {
public:
    virtual ~TUiServices() = default;
    // Every file chosen, in the dialog's order; none when cancelled.
    virtual QStringList GetOpenFileNames(QWidget* owner, const TFileDialog& dialog) = 0;
    // The file chosen; empty when cancelled. The dialog asks before an
    // existing file is replaced.
    virtual QString GetSaveFileName(QWidget* owner, const TFileDialog& dialog) = 0;
    virtual void ShowError(QWidget* owner, const QString& title, const QString& text) = 0;
    // The result is of no interest: a failure shows nothing.
    virtual void OpenUrl(const QUrl& url) = 0;
};

// The services on a real screen.
class TQtUiServices : public TUiServices {
public:
    QStringList GetOpenFileNames(QWidget* owner, const TFileDialog& dialog) override;
    QString GetSaveFileName(QWidget* owner, const TFileDialog& dialog) override;
    void ShowError(QWidget* owner, const QString& title, const QString& text) override;
    void OpenUrl(const QUrl& url) override;
};

// The filter entries as Qt's dialog takes them. An entry keeps its name as
// written ("Все файлы (*.*)") while the files it shows follow the platform:
// "*.*" means every file, also one without a dot, which is "*" here.
QStringList NameFiltersForQt(const QString& filter);
// Puts the settings into a dialog of the platform.
void ConfigureFileDialog(QFileDialog& box, const TFileDialog& dialog);
