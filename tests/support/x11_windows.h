#pragma once

#include <QString>
#include <QStringList>

// Looks at the top-level windows of the X display the tests run on ($DISPLAY) from the
// outside, as a user or window manager would.
namespace x11 {

// Titles of all windows that have one; empty when no display can be opened. With a process id,
// only the windows of that process (by the window manager's process-id property): tests running side by side share the
// display.
QStringList windowTitles(qint64 pid = 0);

// Asks the window titled `title` (of the process `pid`, when given) to close (WM_DELETE_WINDOW,
// as a close button does). False when no such window exists.
bool closeWindow(const QString& title, qint64 pid = 0);

// Gives the keyboard focus to the shown window titled `title` (of the process `pid`, when given), as
// a click on it does, and presses and releases a key there: `key` is an X key name ("Tab", "space",
// "Escape", "F10"), after "Shift+" or "Ctrl+" for a key held with it ("Shift+F10"). False when no
// such window is shown or the key has no name.
bool pressKey(const QString& title, qint64 pid, const QString& key);

// Gives the keyboard focus to the root window, as a click on another program does: the
// program's windows lose it. False when no display can be opened.
bool focusElsewhere();

}  // namespace x11
