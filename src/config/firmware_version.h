#pragma once

#include <QString>

// Firmware version tests of the section models. A version text is "major.minor.patch" with
// anything after the third part ignored ("2.7.18.abcdef"); a part that is missing or not a plain
// integer counts as 0.

// True for major versions above 2, and for 2.minor′.patch′ with minor′ above `minor`, or equal
// to it with patch′ at least `patch`.
bool firmwareAtLeast(const QString& firmware, int minor, int patch = 0);
// The third part of the version text as a number (0 when missing or not a plain integer).
int firmwarePatch(const QString& firmware);
