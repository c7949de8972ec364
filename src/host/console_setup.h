#pragma once

// Whether and how the program gets a console. Plain C++: the Windows layer supplies the system
// calls, the order and the fall-backs are decided here.

#include <functional>

struct ConsoleActions {
    std::function<bool()> attachToParent;   // the console of the process that started this one
    std::function<bool()> debuggerPresent;  // a debugger is attached
    std::function<bool()> allocate;         // a new console of the program's own
    std::function<bool()> reopenOutput;     // standard output on the console's output device
    std::function<bool()> reopenError;      // standard error on the console's output device
    std::function<void()> keepOutput;       // standard output's descriptor duplicated onto itself
    std::function<void()> errorToOutput;    // standard error's descriptor made a copy of standard output's
    std::function<void()> resynchronise;    // the program's stream objects follow the reopened streams
};

enum class ConsoleOutcome {
    attached,  // started from a console: the program writes there
    opened,    // under a debugger without one: a console of its own
    none,      // started normally: no console (also when opening one failed)
};

// Attaches to the parent's console; only when that fails and a debugger is present, opens a
// console and re-opens standard output and standard error on it. Failures are not errors: the
// program then runs without a console.
ConsoleOutcome prepareConsole(const ConsoleActions& actions);
