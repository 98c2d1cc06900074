// Showing a 64 MB text message in the main window (offscreen Qt), as a
// selected row shows it: the program's part (reading the message, the view,
// the text turned into a QString) and the whole of ShowReceivedMessage up to
// the text painted, beside the text box's own floor (setting the finished
// text alone and painting it). Targets: the program's part under 1 s, the
// whole within 1.3x of the floor. Each case runs in a process of its own
// (this program started again with the case's name), so each peak resident
// size is its own.
#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "MessageBuilder.h"
#include "MessageDump.h"
#include "ResidentMemory.h"
#include "SilentUi.h"
#include "app/AnsiText.h"
#include "app/uMain.h"
#include "mail/ReceivedMessageView.h"
#include "mime/IdMessage.h"

namespace {

constexpr std::size_t BodyBytes = 64u << 20;

double MB(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Runs step and prints its seconds, its peak resident size over what the
// process held just before it, what it held then, and the size of the text
// shown.
void Measure(const std::function<qsizetype()>& step) {
    const double before = ResidentMB();
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    const qsizetype shown = step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %.1f %.1f %lld\n", seconds, PeakResidentMB() - before, before, static_cast<long long>(shown));
}

// The text the window shows, as the program computes it.
QString ShownText(TIdMessage& message, const std::string& raw) {
    ReadReceivedMessage(message, raw);
    return FromAnsi(ViewOfMessage(message).Text);
}

qsizetype FillAndPaint(TfmMain& window, const std::function<void()>& fill) {
    fill();
    QApplication::processEvents();
    window.memMailText->viewport()->grab();
    return window.memMailText->document()->characterCount();
}

int RunCase(const std::string& name) {
    const std::string raw = EmlToRawMessage(MessageWithTextBody(BodyBytes));
    TSilentUi ui;
    TfmMain window(ui);
    window.show();
    QApplication::processEvents();
    if (name == "program") {
        Measure([&] { return ShownText(window.IdMessage1, raw).size(); });
    } else if (name == "floor") {
        const QString text = [&] {
            TIdMessage message;
            return ShownText(message, raw);
        }();
        Measure([&] { return FillAndPaint(window, [&] { window.memMailText->setPlainText(text); }); });
    } else if (name == "whole") {
        Measure([&] { return FillAndPaint(window, [&] { window.ShowReceivedMessage(raw); }); });
    } else {
        return 2;
    }
    return 0;
}

struct TFigures {
    double Seconds = 0, PeakMB = 0, HeldMB = 0;
    long long Shown = 0;
};

TFigures RunInOwnProcess(const char* self, const char* name) {
    TFigures f;
    const std::string command = std::string("'") + self + "' " + name;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%lf %lf %lf %lld", &f.Seconds, &f.PeakMB, &f.HeldMB, &f.Shown) != 4) f.Seconds = -1;
        ::pclose(pipe);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1) return RunCase(argv[1]);

    std::printf("a %.0f MB text message shown in memMailText (offscreen)\n", MB(BodyBytes));
    const struct {
        const char* Name;
        const char* What;
    } cases[] = {
        {"program", "program's part: read, view, QString"},
        {"floor", "text box floor: setPlainText + paint"},
        {"whole", "whole: ShowReceivedMessage + paint"},
    };
    TFigures figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = RunInOwnProcess(argv[0], cases[i].Name);
        std::printf("%-40s %7.3f s, peak resident %7.1f MB (%.1f MB held before; %lld characters)\n", cases[i].What,
                    figures[i].Seconds, figures[i].HeldMB + figures[i].PeakMB, figures[i].HeldMB, figures[i].Shown);
    }
    std::printf("target: program's part under 1 s: %s\n", figures[0].Seconds < 1.0 ? "met" : "MISSED");
    const double ratio = figures[2].Seconds / figures[1].Seconds;
    std::printf("target: whole within 1.3x of the floor: %.2fx, %s\n", ratio, ratio <= 1.3 ? "met" : "MISSED");
    return 0;
}
