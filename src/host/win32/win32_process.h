#pragma once

// Process set-up of the Windows program before its window exists: the console and the COM
// apartment of the main thread.

#include "host/console_setup.h"

// The system's console calls, in the form prepareConsole() takes them.
ConsoleActions systemConsoleActions();

// Attaches to the parent process's console or, only under a debugger, opens one of its own and
// re-opens standard output and standard error on it.
ConsoleOutcome attachOrOpenConsole();

// COM for the main thread as a single-threaded apartment; a failure is ignored (true when COM is
// ready). leaveComApartment() undoes it after the message loop; it is not called when the window
// could not be made.
bool enterComApartment();
void leaveComApartment();
