#pragma once

#include <QString>

// Points HOME, the XDG data and config folders and the documents folder of this test program at
// a new temporary folder kept until the program ends, so that a start-up of the application
// inside the test (databases, journal file) stays in it and finds nothing an earlier test of the
// program left. The app database there has the update check turned off: tests reach no outside
// service. Returns the home folder; each call gives a new one.
QString useTemporaryHome();

// The same for a home folder of the caller's.
void useHome(const QString& home);
