/*
 * Splits a Windows command line and converts its arguments to UTF-8 with the system's converter.
 * entryArgumentsFrom works on char16_t, so it gets utf8FromWideUnits as its converter; the casts
 * between the two unit types rest on the size check below.
 */
#include "host/win32/win32_arguments.h"

#include "host/wide_text.h"

#include <windows.h>

#include <shellapi.h>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide text");

namespace {

std::string utf8FromWideUnits(const char16_t* text) { return utf8FromWide(reinterpret_cast<const wchar_t*>(text)); }

}  // namespace

std::string utf8FromWide(const wchar_t* text) {
    if (!text) return {};
    const int units = static_cast<int>(boundedUtf16Length(reinterpret_cast<const char16_t*>(text)));
    if (units == 0) return {};
    // This call only measures. With an explicit unit count no terminator is counted or written,
    // and WC_ERR_INVALID_CHARS makes an unpaired surrogate fail the call instead of being
    // replaced.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    return utf8;
}

std::vector<std::string> entryArgumentsOf(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(commandLine, &count);
    if (!argv) return {};
    auto arguments = entryArgumentsFrom(reinterpret_cast<const char16_t* const*>(argv), count, utf8FromWideUnits);
    // The pointers and the strings share one block, so it is freed once, and only after the
    // arguments have been converted into strings of their own.
    LocalFree(argv);
    return arguments;
}

std::vector<std::string> entryArguments() { return entryArgumentsOf(GetCommandLineW()); }
