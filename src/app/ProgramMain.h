#pragma once

#include <functional>

class TfmMain;
class TUiServices;

// Starts the program and runs until the main window is closed, or until
// SIGTERM, SIGHUP or SIGINT ends it the same way (see TQuitOnSignals).
int ProgramMain(int argc, char** argv);
// The same with the windows' dialogs answered by ui, and started called
// with the main window once it is shown, before the event loop turns: for
// tests that drive the running program.
int ProgramMain(int argc, char** argv, TUiServices& ui, const std::function<void(TfmMain&)>& started);
