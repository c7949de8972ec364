#pragma once

// The program's command-line arguments arrive as UTF-16 (Windows) and reach the application as
// UTF-8. Plain C++: the Windows layer uses the system's converter under the same rules, and the
// tests compare the two.

#include <cstddef>
#include <string>
#include <vector>

// At most this many UTF-16 units of one text are converted; the rest is cut off.
inline constexpr std::size_t kMaxConvertedUnits = 32767;

// The number of units that are converted: up to the first zero, at most kMaxConvertedUnits.
std::size_t boundedUtf16Length(const char16_t* text);

// `text` (zero-terminated, cut as above) as UTF-8. No text, an empty one and invalid UTF-16 (an
// unpaired surrogate, also one left by the cut) give "": never a replacement character.
std::string utf8FromUtf16(const char16_t* text);

using Utf16Converter = std::string (*)(const char16_t*);

// The entry-point arguments from a parsed command line: every argument after the first (the
// program name), converted in order. A parser that failed (argv null) gives none.
std::vector<std::string> entryArgumentsFrom(const char16_t* const* argv, int argc, Utf16Converter convert);
