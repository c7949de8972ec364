/*
 * Tries the supplied console actions in order and stops at the first that settles the outcome.
 */
#include "host/console_setup.h"

ConsoleOutcome prepareConsole(const ConsoleActions& actions) {
    if (actions.attachToParent()) return ConsoleOutcome::attached;
    if (!actions.debuggerPresent()) return ConsoleOutcome::none;
    if (!actions.allocate()) return ConsoleOutcome::none;
    if (!actions.reopenOutput()) actions.keepOutput();
    // Comes after the output step because it copies standard output's descriptor.
    if (!actions.reopenError()) actions.errorToOutput();
    actions.resynchronise();
    return ConsoleOutcome::opened;
}
