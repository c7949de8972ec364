#pragma once

#include <QString>

// Points HOME, the XDG data and config folders and the documents folder of this test program at
// a temporary folder kept until the program ends, so that a start-up of the application inside
// the test (databases, journal file) stays in it. The app database there has the update check
// turned off: tests reach no outside service. Returns the home folder; later calls give the same.
QString useTemporaryHome();

// The same for a home folder of the caller's (a test that needs one of its own after another
// test of the program used the temporary one).
void useHome(const QString& home);
