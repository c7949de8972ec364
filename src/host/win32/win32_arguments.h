#pragma once

// The command line as the application's entry-point arguments: UTF-16 from the system, UTF-8
// for the application.

#include <string>
#include <vector>

// `text` as UTF-8 by the system's converter, under the rules of utf8FromUtf16 (host/wide_text.h):
// at most 32767 units up to the first zero; no text, an empty one or invalid UTF-16 give "".
std::string utf8FromWide(const wchar_t* text);

// The arguments after the program name of `commandLine`, split by the system's command-line
// parser and converted with utf8FromWide. A parser failure gives none; the parser's buffer is
// released.
std::vector<std::string> entryArgumentsOf(const wchar_t* commandLine);

// entryArgumentsOf the process's own command line.
std::vector<std::string> entryArguments();
