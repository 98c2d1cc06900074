#pragma once

#include <QWidget>
#include <string_view>

#include "app/UiServices.h"
#include "base/LogText.h"

class QPushButton;
class TLogView;

// The work log window: the protocol lines of the mail dialogues, which the
// user can clear, save as a text file and hide. It is created hidden and
// lives as long as the program; hiding it keeps its lines.
class TfmLog : public QWidget {
    Q_OBJECT
public:
    // centreOn: the window the log opens over (the main window).
    TfmLog(TUiServices& ui, QWidget* centreOn);

    // Appends one line. Only the text grows here; the view takes the new
    // lines in once, when control returns to the event loop or when the
    // window is shown.
    void AddLine(std::string_view line);
    const TLogText& LogText() const { return FText; }

    void btClearClick();
    void btHideClick();
    void btSaveClick();

    TLogView* memMain;
    QPushButton* btClear;
    QPushButton* btHide;
    QPushButton* btSave;
    TFileDialog sdMain;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateComponents();
    void ConnectHandlers();
    void ScheduleRefresh();
    void RefreshView();
    void CentreOverOwner();
    void SaveLogTo(const QString& path) const;

    TUiServices& FUi;
    QWidget* FCentreOn;
    TLogText FText;
    bool FRefreshPending = false;
};

// A file name with the default extension added when it has none.
QString WithDefaultExtension(const QString& path, const QString& extension);
