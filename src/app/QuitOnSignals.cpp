#include "app/QuitOnSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <iterator>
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

// A signal this soon after the first is part of the same request: a
// service manager stopping a session sends SIGTERM and SIGHUP together.
constexpr std::int64_t SameRequestNs = 250'000'000;

// When the first request came, in ns on the monotonic clock; 0 before.
std::atomic<std::int64_t> FirstRequestAt{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "used in a signal handler");

std::int64_t MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Ends the program as `signal` does by default. Raised from its own
// handler, the signal waits until the handler returns, and then ends it.
void EndAsByDefault(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Only what is safe in a signal handler, errno kept. The first signal
// writes a request to quit into the pipe (a full pipe already holds one).
// The window's thread may be stuck in a call that never comes back to the
// loop (a write into a pipe nobody reads, a hung network mount), so a later
// signal ends the program at once, as it would without this handler.
void HandleQuitSignal(int signal) {
    const int saved = errno;
    const std::int64_t now = MonotonicNs();
    std::int64_t first = 0;
    if (FirstRequestAt.compare_exchange_strong(first, now)) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    } else if (now - first >= SameRequestNs) {
        EndAsByDefault(signal);
    }
    errno = saved;
}

void DrainSignalPipe() {
    char bytes[64];
    while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Nothing to do: the write that raised it fails with EPIPE.
void LetTheWriteFail(int) {}

sigset_t QuitSignalSet() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : QuitSignals) ::sigaddset(&set, signal);
    return set;
}

// The receiver's whole work: to be there, with the signals open, until
// something comes on `stop`. Each signal handled here cuts its wait short.
void ReceiveSignals(int stop) {
    const sigset_t quit = QuitSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
    for (;;) {
        pollfd ready{stop, POLLIN, 0};
        if (::poll(&ready, 1, -1) > 0) return;
    }
}

}  // namespace

TQuitOnSignals::TQuitOnSignals() {
    MakeSignalPipe();
    // A request left from an earlier one is not this one's.
    DrainSignalPipe();
    FirstRequestAt = 0;
    FNotifier = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
    // exit, not quit: no window can refuse it, and it ends nested loops (an
    // open error box or file dialog) as well as the application's.
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [] {
        DrainSignalPipe();
        QCoreApplication::exit(0);
    });
    FReplaced.reserve(std::size(QuitSignals) + 1);
    // A thread stuck in a wait only a fatal signal ends (a hung network
    // mount) takes a signal sent to the program and never runs its
    // handler, and a second one of the kind merges into it. So the window's
    // thread keeps them blocked, and the receiver takes them. Made before
    // any handler is installed: nothing after it can fail.
    if (::pipe2(FStopReceiver, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the signal receiver");
    try {
        FReceiver = std::thread(ReceiveSignals, FStopReceiver[0]);
    } catch (...) {
        ::close(FStopReceiver[0]);
        ::close(FStopReceiver[1]);
        throw;
    }
    for (const int signal : QuitSignals) {
        struct sigaction former {};
        if (::sigaction(signal, nullptr, &former) != 0 || former.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = HandleQuitSignal;
        // A second signal waits until the first one's handler is done.
        action.sa_mask = QuitSignalSet();
        // Reads and writes under way go on; a wait the signal cuts short all
        // the same (poll) is taken up again by its caller, as the dialogues'
        // waits do.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, &former) == 0) FReplaced.push_back({signal, former});
    }
    // A write into a connection that broke (the display's, when its server
    // goes away) fails instead of ending the program, and the display
    // library then ends it through exit(), which removes the files. A
    // handler, not SIG_IGN: a program started from here begins with the
    // default action.
    struct sigaction former {};
    if (::sigaction(SIGPIPE, nullptr, &former) == 0 && former.sa_handler == SIG_DFL) {
        struct sigaction action {};
        action.sa_handler = LetTheWriteFail;
        ::sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(SIGPIPE, &action, &former) == 0) FReplaced.push_back({SIGPIPE, former});
    }
    const sigset_t quit = QuitSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &quit, &FFormerMask);
}

TQuitOnSignals::~TQuitOnSignals() {
    for (const TReplaced& replaced : FReplaced) ::sigaction(replaced.Signal, &replaced.Former, nullptr);
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(FStopReceiver[1], &stop, 1);
    FReceiver.join();
    ::close(FStopReceiver[0]);
    ::close(FStopReceiver[1]);
    ::pthread_sigmask(SIG_SETMASK, &FFormerMask, nullptr);
}

TQuitSignalsOpenHere::TQuitSignalsOpenHere() {
    const sigset_t quit = QuitSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &quit, &FFormerMask);
}

TQuitSignalsOpenHere::~TQuitSignalsOpenHere() { ::pthread_sigmask(SIG_SETMASK, &FFormerMask, nullptr); }
