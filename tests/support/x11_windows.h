#pragma once

#include <QString>
#include <QStringList>

// Looks at the top-level windows of the X display the tests run on ($DISPLAY) from the
// outside, as a user or window manager would.
namespace x11 {

// Titles of all windows that have one; empty when no display can be opened.
QStringList windowTitles();

// Asks the window titled `title` to close (WM_DELETE_WINDOW, as a close button does).
// False when no such window exists.
bool closeWindow(const QString& title);

}  // namespace x11
