#include "app/QuitOnSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace {

// The pipe from the handler to the event loop. Made once and never closed:
// a handler still running on another thread while the signals' handling is
// put back can never write into a descriptor handed out again.
int SignalPipe[2] = {-1, -1};

void MakeSignalPipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the signals");
    });
}

constexpr int QuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Gives each of the signals that `handler` handles its default action back.
void PutBackDefaultActions(void (*handler)(int)) {
    for (const int signal : QuitSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != handler) continue;
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
    }
}

// Only what is safe in a signal handler: one write, errno kept. A full pipe
// already holds a request to quit. The window's thread may be stuck in a
// call that never comes back to the loop (a write into a pipe nobody reads,
// a hung network mount), so the signals get their default action back
// first: a second one ends the program at once, as it would have without
// this handler.
void WriteQuitRequest(int) {
    const int saved = errno;
    PutBackDefaultActions(WriteQuitRequest);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    errno = saved;
}

void DrainSignalPipe() {
    char bytes[64];
    while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

TQuitOnSignals::TQuitOnSignals() {
    MakeSignalPipe();
    // A request left from an earlier one is not this one's.
    DrainSignalPipe();
    FNotifier = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
    // exit, not quit: no window can refuse it, and it ends nested loops (an
    // open error box or file dialog) as well as the application's.
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [] {
        DrainSignalPipe();
        QCoreApplication::exit(0);
    });
    for (const int signal : QuitSignals) {
        struct sigaction former {};
        if (::sigaction(signal, nullptr, &former) != 0 || former.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = WriteQuitRequest;
        // A second signal waits till the first one's defaults are back.
        ::sigemptyset(&action.sa_mask);
        for (const int other : QuitSignals) ::sigaddset(&action.sa_mask, other);
        // Reads and writes under way go on; a wait the signal cuts short all
        // the same (poll) is taken up again by its caller, as the dialogues'
        // waits do.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, &former) == 0) FReplaced.push_back({signal, former});
    }
}

TQuitOnSignals::~TQuitOnSignals() {
    for (const TReplaced& replaced : FReplaced) ::sigaction(replaced.Signal, &replaced.Former, nullptr);
}
