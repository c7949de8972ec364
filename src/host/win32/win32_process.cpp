/*
 * Supplies the real system calls behind the console set-up and the COM apartment of the calling
 * thread. systemConsoleActions only fills a table of callbacks; the console is untouched until one
 * of them is called.
 */
#include "host/win32/win32_process.h"

#include <windows.h>

#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

ConsoleActions systemConsoleActions() {
    ConsoleActions actions;
    actions.attachToParent = [] { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; };
    actions.debuggerPresent = [] { return IsDebuggerPresent() != FALSE; };
    actions.allocate = [] { return AllocConsole() != FALSE; };
    actions.reopenOutput = [] { return std::freopen("CONOUT$", "w", stdout) != nullptr; };
    actions.reopenError = [] { return std::freopen("CONOUT$", "w", stderr) != nullptr; };
    // Points descriptor 1 at the file stdout now uses, so that code writing to the descriptor
    // reaches the same place as code writing to the stream.
    actions.keepOutput = [] { _dup2(_fileno(stdout), 1); };
    actions.errorToOutput = [] { _dup2(_fileno(stdout), 2); };
    actions.resynchronise = [] {
        std::ios::sync_with_stdio();
        // A C++ stream with an error bit set drops further output, so bits left by earlier failed
        // writes are cleared.
        std::cout.clear();
        std::cerr.clear();
        std::wcout.clear();
        std::wcerr.clear();
    };
    return actions;
}

ConsoleOutcome attachOrOpenConsole() { return prepareConsole(systemConsoleActions()); }

// S_FALSE, which means COM was already initialised on this thread in the same mode, counts as
// success; a thread already in another mode gives false.
bool enterComApartment() { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

void leaveComApartment() { CoUninitialize(); }
