#pragma once

#include <QString>
#include <QStringList>

#include "app/UiServices.h"

// Window services that never wait for a person: every dialog is cancelled,
// no error box is shown, no address is opened. For programs that drive the
// windows on their own (pictures, benchmarks).
class TSilentUi : public TUiServices {
public:
    QStringList GetOpenFileNames(QWidget*, const TFileDialog&) override { return {}; }
    QString GetSaveFileName(QWidget*, const TFileDialog&) override { return {}; }
    void ShowError(QWidget*, const QString&, const QString&) override {}
    void OpenUrl(const QUrl&) override {}
};
