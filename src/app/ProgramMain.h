#pragma once

// Starts the program and runs until the main window is closed.
int ProgramMain(int argc, char** argv);
