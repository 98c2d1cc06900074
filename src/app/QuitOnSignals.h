#pragma once

#include <signal.h>

#include <memory>
#include <thread>
#include <vector>

class QSocketNotifier;

// While it lives, SIGTERM, SIGHUP and SIGINT (logout, shutdown, kill, a
// closed terminal, Ctrl+C) end the program as closing its main window does:
// every event loop ends, the application's with status 0, and start-up's
// locals (the windows, and with them the temporary files of the message
// shown) are destroyed in their order. For the first signal the handler
// only writes a byte to a pipe; the event loop reads it. So a signal that
// comes while a dialogue or a message read runs on the window's thread
// takes effect once that work returns to the loop, and a modal box it would
// open then returns at once.
// Work that never returns (a save into a pipe nobody reads, onto a hung
// network mount) would hold the program for ever: a second signal ends it
// at once, as that signal does by default, leaving what a crash leaves; one
// that comes within a quarter of a second of the first is taken as part of
// the same request. The signals are taken on a thread of their own and kept
// off the thread that makes this (the window's), where a wait that only a
// fatal signal ends would keep the handler from ever running. SIGPIPE no
// longer ends the program: a write into a broken connection fails instead,
// and a lost display ends it through the display library's exit(), which
// leaves no file. A signal ignored when this is made (nohup) stays ignored. Made after the
// application object, one at a time; the signals' former handling, and the
// making thread's mask, are back once it is gone.
class TQuitOnSignals {
public:
    TQuitOnSignals();
    ~TQuitOnSignals();
    TQuitOnSignals(const TQuitOnSignals&) = delete;
    TQuitOnSignals& operator=(const TQuitOnSignals&) = delete;

private:
    struct TReplaced {
        int Signal;
        struct sigaction Former;
    };

    std::unique_ptr<QSocketNotifier> FNotifier;
    std::vector<TReplaced> FReplaced;
    sigset_t FFormerMask{};
    int FStopReceiver[2] = {-1, -1};
    std::thread FReceiver;
};

// While it lives, the quit signals are open on the calling thread, which
// TQuitOnSignals keeps them blocked on. A program started from here (the
// desktop's opener of a web address) inherits the thread's mask, and would
// otherwise ignore Ctrl+C, a closed terminal and a logout.
class TQuitSignalsOpenHere {
public:
    TQuitSignalsOpenHere();
    ~TQuitSignalsOpenHere();
    TQuitSignalsOpenHere(const TQuitSignalsOpenHere&) = delete;
    TQuitSignalsOpenHere& operator=(const TQuitSignalsOpenHere&) = delete;

private:
    sigset_t FFormerMask{};
};
