/*
 * Test doubles for the windows. TFakeUi answers open and save dialogs with the preset OpenAnswer
 * and SaveAnswer, and records every request, error box and opened URL in vectors. WindowsTest
 * builds the main and log windows on that fake and links them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

#include "app/ApplicationTitle.h"
#include "app/UiServices.h"
#include "app/uLog.h"
#include "app/uMain.h"

// Answers the windows' dialogs from a script and records what they asked.
class TFakeUi : public TUiServices {
public:
    struct TErrorBox {
        QString Title;
        QString Text;
    };

    QStringList GetOpenFileNames(QWidget*, const TFileDialog& dialog) override {
        OpenRequests.push_back(dialog);
        return OpenAnswer;
    }
    QString GetSaveFileName(QWidget*, const TFileDialog& dialog) override {
        SaveRequests.push_back(dialog);
        return SaveAnswer;
    }
    void ShowError(QWidget*, const QString& title, const QString& text) override { Errors.push_back({title, text}); }
    void OpenUrl(const QUrl& url) override { OpenedUrls.push_back(url); }

    QStringList OpenAnswer;
    QString SaveAnswer;
    std::vector<TFileDialog> OpenRequests;
    std::vector<TFileDialog> SaveRequests;
    std::vector<TErrorBox> Errors;
    std::vector<QUrl> OpenedUrls;
};

// Both windows as start-up makes them, answering through a fake.
class WindowsTest : public ::testing::Test {
protected:
    // Ui is declared before Main and Log, so it exists before either window is built. Log is built
    // after Main and receives &Main.
    WindowsTest() : Main(Ui), Log(Ui, &Main) { Main.SetLogWindow(Log); }

    static void ProcessEvents() {
        // Runs the event loop several times, so events posted while earlier ones are handled also
        // get processed.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    TFakeUi Ui;
    TfmMain Main;
    TfmLog Log;
};
