// The Windows layer of the host program, built with mingw-w64 and run under wine: the system
// calls behind the console, COM, argument, window placement, title bar and message rules, and the
// program's resources as Windows reads them back. One run checks every case (starting wine is
// the slow part) and prints one line per check; the exit code is the number of failed checks.
//
// Started with the arguments that kExpectedArguments lists (run_under_wine.sh passes them).
#include "host/console_setup.h"
#include "host/title_bar_theme.h"
#include "host/wide_text.h"
#include "host/win32/win32_arguments.h"
#include "host/win32/win32_host_messages.h"
#include "host/win32/win32_host_window.h"
#include "host/win32/win32_process.h"
#include "host/win32/win32_title_bar.h"
#include "host/win32/win32_window_placement.h"
#include "host/window_placement.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both counters change only in check(), which every group below goes through. wWinMain prints them
// at the end and returns `failures`.
int checks = 0;
int failures = 0;

// Writes by length rather than as a C string, so a zero byte inside a line does not cut it short.
// The flush after each line keeps the results printed so far if a later system call brings the
// process down.
void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// `detail` appears only on a failed line, though callers build it either way. A failure is only
// counted, never thrown, so a caller that needs the checked thing afterwards has to test it again
// itself, as checkWindow does with its window.
void check(bool ok, const std::string& name, const std::string& detail = {}) {
    ++checks;
    if (!ok) ++failures;
    say((ok ? "ok   " : "FAIL ") + name + (detail.empty() || ok ? "" : ": " + detail));
}

// The loop variable must be unsigned: a plain char of 0x80 or above could be sign-extended when
// passed to snprintf and print as ffffffd0 instead of d0. Two digits and the closing zero fit the
// buffer.
std::string hex(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", c);
        out += buffer;
    }
    return out;
}

// Bytes are shown beside the text, so a wrong encoding is visible even where the console garbles
// the letters. The text starts as "[", so a size above 1 means an item is already there and a
// comma is due: {"", "ok"} gives ["" (), "ok" (6f6b)].
std::string shown(const std::vector<std::string>& list) {
    std::string out = "[";
    for (const auto& item : list) out += (out.size() > 1 ? ", " : "") + ("\"" + item + "\" (" + hex(item) + ")");
    return out + "]";
}

std::string shown(const WindowRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// An empty optional is a third answer, not a kind of false: the title bar was left as it was.
std::string shown(std::optional<bool> mode) { return !mode ? "unchanged" : (*mode ? "dark" : "light"); }

// ---- Arguments ---------------------------------------------------------------------------------

// What run_under_wine.sh passes: Cyrillic, emoji outside the BMP, a space, an empty argument.
const std::vector<std::string> kExpectedArguments{"Привет, мир", "😀🛰", "два слова", "", "end"};

void checkArguments() {
    // Holds only if the process was started with exactly the listed arguments. The empty one must
    // keep its place, so the list has five entries, not four.
    const auto arguments = entryArguments();
    check(arguments == kExpectedArguments, "command line reaches the entry point in UTF-8, in order",
          "got " + shown(arguments));
    check(entryArgumentsOf(L"tarvolt_mesh.exe").empty(), "only the program name: no arguments");
    check(entryArgumentsOf(L"").empty(), "empty command line: no arguments");
    // The escape \xD800 ends at the x, which is no hex digit, so the argument is a lone high
    // surrogate followed by "x". The whole argument becomes empty, yet it keeps its position and
    // "ok" stays second.
    const auto lone = entryArgumentsOf(L"tarvolt_mesh.exe \xD800x ok");
    check(lone == std::vector<std::string>{"", "ok"}, "an unpaired surrogate in an argument gives \"\"",
          "got " + shown(lone));

    struct Case {
        const char* name;
        std::wstring text;
        std::string utf8;
    };
    // Longer than the conversion cap, so the expected result is exactly kMaxConvertedUnits letters
    // and the rest is dropped.
    const std::wstring longText(40000, L'a');
    // 32766 letters put the high half of the pair at unit 32767, the last one taken, and the low
    // half just past it. The cut text then ends in an unpaired surrogate, and the expected result
    // is empty, not the letters before it.
    std::wstring cutPair(kMaxConvertedUnits - 1, L'a');
    cutPair += L"\xD83D\xDE00";  // the cap falls between the two halves of the pair
    const std::vector<Case> cases{
        {"empty", L"", ""},
        {"cyrillic", L"\x041F\x0440\x0438\x0432\x0435\x0442", "Привет"},
        {"emoji pair", L"\xD83D\xDE00", "😀"},
        {"lone high surrogate", L"a\xD800", ""},
        {"lone low surrogate", L"\xDC00z", ""},
        {"reversed pair", L"\xDE00\xD83D", ""},
        {"stops at the first zero", std::wstring(L"ab\0cd", 5), "ab"},
        {"cut at 32767 units", longText, std::string(kMaxConvertedUnits, 'a')},
        {"cap splits a pair", cutPair, ""},
    };
    // Each text goes through both converters, and both must give the expected bytes, so they
    // cannot drift apart. The cast to char16_t relies on wchar_t being 16 bits wide, as it is on
    // Windows. Details are cut to 16 bytes because the long cases would fill the output; the byte
    // count still shows a wrong length.
    for (const Case& c : cases) {
        const std::string system = utf8FromWide(c.text.c_str());
        const std::string own = utf8FromUtf16(reinterpret_cast<const char16_t*>(c.text.c_str()));
        check(system == c.utf8 && own == c.utf8, std::string("utf8FromWide: ") + c.name,
              "system " + hex(system.substr(0, 16)) + " (" + std::to_string(system.size()) + " bytes), own " +
                  hex(own.substr(0, 16)) + " (" + std::to_string(own.size()) + " bytes)");
    }
    check(utf8FromWide(nullptr).empty(), "utf8FromWide: no text");
}

// ---- Window: placement, DPI change, title bar, fonts --------------------------------------------

HostMessageHooks hooks;
// Raised by the reloadFonts hook that checkWindow installs.
int fontReloads = 0;
std::vector<bool> titleBarCalls;

// Takes the place of the window manager call and keeps the requested modes in order. Tests compare
// the whole list, so a repeated call shows up as well as a wrong one. Clear titleBarCalls before
// each case.
HRESULT recordDarkTitleBar(HWND, bool dark) {
    titleBarCalls.push_back(dark);
    return S_OK;
}

// Gives the host's handler the first look at each message, and the default procedure what it does
// not handle. Messages arrive here already while the window is being created, before checkWindow
// has filled in `hooks`.
LRESULT CALLBACK checkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (handleHostMessage(window, message, wParam, lParam, hooks)) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives the outer rectangle in screen coordinates, frame included, so the sizes compared below are
// those of the whole window and not of its client area. RECT holds edges, hence the subtraction.
WindowRect rectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The DPI that fakeMonitorDpi reports for whatever monitor it is asked about. It stays set between
// cases, so set it before each placement that depends on it.
unsigned fakeDpi = 96;
unsigned fakeMonitorDpi(HMONITOR) { return fakeDpi; }

const wchar_t* kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Writes to the current user's registry, where the code under test reads the setting. No value
// means the entry is deleted, which is how the "missing" case is made and how the theme steps tidy
// up after themselves.
void setLightThemeValue(std::optional<DWORD> value) {
    if (value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", REG_DWORD, &*value, sizeof(DWORD));
    } else {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme");
    }
}

// Stores the setting under the wrong type. The size is in bytes and includes the closing zero: "0"
// takes 2 units of 2 bytes, 4 in all, the same as a DWORD, so only the type tells the two apart.
void setLightThemeText(const wchar_t* text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

// One hidden window serves all the steps, and each starts from the position, hooks and registry
// value the earlier ones left. Keep the order, or set that state again when moving a step.
void checkWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = checkWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The same icon group that checkResources looks up by number.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
    windowClass.lpszClassName = L"TarvoltMeshCheckWindow";
    check(windowClass.hIcon != nullptr, "icon group 101 loads as the window class icon");
    check(RegisterClassW(&windowClass) != 0, "window class registers");

    // Hidden, as the program's window is until its first frame.
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Tarvolt Mesh", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                        100, nullptr, nullptr, instance, nullptr);
    check(window != nullptr, "window is made");
    // Everything below needs a real window handle, so the remaining window checks are skipped.
    if (!window) return;

    struct DpiCase {
        unsigned dpi;
        WindowRect expected;
    };
    // Position and size both scale by DPI / 96. At 120 the factor is 1.25: 1280x720 becomes
    // 1600x900, and 10 becomes 12.5, expected as 12. At 144 the factor is 1.5, giving 15 and
    // 1920x1080.
    for (const DpiCase& c :
         {DpiCase{96, {10, 10, 1280, 720}}, DpiCase{120, {12, 12, 1600, 900}}, DpiCase{144, {15, 15, 1920, 1080}}}) {
        fakeDpi = c.dpi;
        const bool placed = placeWindow(window, kHostWindowRect, fakeMonitorDpi);
        const WindowRect actual = rectOf(window);
        check(placed && actual == c.expected,
              "window lands at the scaled rectangle for " + std::to_string(c.dpi) + " DPI", "at " + shown(actual));
    }
    check(!IsWindowVisible(window), "placing the window does not show it");

    // From here the real DPI query is used. It differs between machines, so the expected rectangle
    // is computed with scaledWindowRect instead of being written out.
    const unsigned systemDpi = monitorDpi(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST));
    check(systemDpi >= 96, "the monitor's DPI is known", "DPI " + std::to_string(systemDpi));
    placeWindow(window, kHostWindowRect);
    check(rectOf(window) == scaledWindowRect(kHostWindowRect, systemDpi),
          "window placed by the monitor's own DPI (" + std::to_string(systemDpi) + ")", "at " + shown(rectOf(window)));

    // RECT takes edges, so this is 1600x900 at (30, 40). Scaling the start rectangle for 120 DPI
    // would give (12, 12), so the position proves that the message's rectangle was used.
    // SendMessageW returns only after the message is handled, so the local variable lives long
    // enough.
    RECT suggested{30, 40, 30 + 1600, 40 + 900};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    check(rectOf(window) == WindowRect{30, 40, 1600, 900}, "a DPI change moves the window to the suggested rectangle",
          "at " + shown(rectOf(window)));
    check(!IsWindowVisible(window), "a DPI change does not show the window");

    // Title bar: the registry value picks the mode; the window manager call is recorded.
    hooks.setDark = recordDarkTitleBar;
    struct ThemeCase {
        const char* name;
        std::optional<DWORD> value;
        std::optional<bool> expected;
    };
    // Only 0 means dark; 2 counts as light just like 1. With the value missing there is no mode,
    // and the title bar must not be touched.
    for (const ThemeCase& c : {ThemeCase{"0", 0, true}, ThemeCase{"1", 1, false}, ThemeCase{"2", 2, false},
                               ThemeCase{"missing", std::nullopt, std::nullopt}}) {
        setLightThemeValue(c.value);
        titleBarCalls.clear();
        const auto mode = applySystemTheme(window, recordDarkTitleBar);
        // Comparing with a one-element list demands exactly one call with the decided mode;
        // without a mode, no call at all.
        const bool calledAsDecided =
            c.expected ? titleBarCalls == std::vector<bool>{*c.expected} : titleBarCalls.empty();
        check(mode == c.expected && calledAsDecided,
              std::string("AppsUseLightTheme ") + c.name + " → " + shown(c.expected),
              "got " + shown(mode) + " with " + std::to_string(titleBarCalls.size()) + " calls");
    }
    // Text "0" would mean dark if its type were ignored. The next setLightThemeValue replaces it
    // with a number again.
    setLightThemeText(L"0");
    check(!readAppsUseLightTheme() && !applySystemTheme(window, recordDarkTitleBar),
          "AppsUseLightTheme of another type → unchanged");

    // Switching the setting while the program runs takes effect at the next colourisation message.
    titleBarCalls.clear();
    // Three messages but two recorded calls: 0 gives dark, 1 gives light, and the deleted value
    // adds nothing.
    setLightThemeValue(0);
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    setLightThemeValue(1);
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    setLightThemeValue(std::nullopt);
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    check(titleBarCalls == std::vector<bool>{true, false},
          "colourisation messages follow the setting: dark, light, unchanged",
          std::to_string(titleBarCalls.size()) + " calls");

    // The desktop window manager's own calls: wine answers without drawing anything, so only
    // that they are accepted is checked here.
    setLightThemeValue(0);
    const HRESULT dark = setDarkTitleBar(window, true);
    const HRESULT cloak = setCloaked(window, true);
    const HRESULT uncloak = setCloaked(window, false);
    setLightThemeValue(std::nullopt);
    char results[160];
    std::snprintf(results, sizeof results, "DwmSetWindowAttribute: dark mode 0x%08lx, cloak 0x%08lx, uncloak 0x%08lx",
                  static_cast<unsigned long>(dark), static_cast<unsigned long>(cloak),
                  static_cast<unsigned long>(uncloak));
    say(std::string("info ") + results);

    hooks.reloadFonts = [] { ++fontReloads; };
    SendMessageW(window, WM_FONTCHANGE, 0, 0);
    check(fontReloads == 1, "a font change reloads the system fonts once");

    // The program's start sequence on its native window: placed, themed and cloaked, hidden;
    // uncloaked at the first frame.
    std::vector<std::string> cloakCalls;
    // A static can be used in the lambda below without being captured, and a lambda without
    // captures still converts to a plain function pointer.
    static std::vector<std::string>* cloaks = nullptr;
    cloaks = &cloakCalls;
    HostWindowCalls calls;
    calls.dpiOf = fakeMonitorDpi;
    calls.setDark = recordDarkTitleBar;
    calls.setCloaked = [](HWND, bool cloaked) -> HRESULT {
        cloaks->push_back(cloaked ? "cloak" : "uncloak");
        return S_OK;
    };
    fakeDpi = 120;
    setLightThemeValue(0);
    titleBarCalls.clear();
    const HostWindowStart start = prepareHostWindow(window, kHostWindowRect, calls);
    // Comparing the optional `dark` with true fails for an empty one too, so an undecided theme
    // cannot pass as dark.
    check(start.placed && rectOf(window) == WindowRect{12, 12, 1600, 900} && start.dark == true &&
              titleBarCalls == std::vector<bool>{true} && start.cloaked &&
              cloakCalls == std::vector<std::string>{"cloak"} && !IsWindowVisible(window),
          "start: placed at 120 DPI, dark title bar, cloaked, still hidden",
          "at " + shown(rectOf(window)) + ", " + shown(start.dark) + ", " + std::to_string(cloakCalls.size()) +
              " cloak calls");
    // The list still holds the call from the start step, so this also proves that there was one
    // cloak and one uncloak, in that order.
    check(revealHostWindow(window, calls) && cloakCalls == std::vector<std::string>{"cloak", "uncloak"},
          "first frame: uncloaked");
    setLightThemeValue(std::nullopt);
    const HostWindowStart unthemed = prepareHostWindow(window, kHostWindowRect, calls);
    // `!unthemed.dark` asks whether the optional is empty; a light mode would be a held false and
    // fail the check. Cloaking must not depend on a theme being found.
    check(!unthemed.dark && unthemed.cloaked, "start without a theme value: title bar unchanged, still cloaked");
    // The system's own calls, as the program makes them.
    const HostWindowStart real = prepareHostWindow(window, kHostWindowRect);
    check(real.placed && !IsWindowVisible(window), "start with the system's calls: placed and hidden");
    // Printed with say() and not check(), so a refusal by the system leaves the exit code alone.
    say(std::string("info start with the system's calls: cloak ") + (real.cloaked ? "taken" : "refused") + ", reveal " +
        (revealHostWindow(window) ? "taken" : "refused"));

    // The window goes first: a class cannot be unregistered while a window of it exists.
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, instance);
}

// ---- Console and COM ---------------------------------------------------------------------------

void checkConsole() {
    // The five flags are the answers the fake actions give; `calls` is the expected trace of
    // actions, names separated by spaces. The order is part of the rule, so the trace is compared
    // as one string.
    struct Case {
        const char* name;
        bool attach, debugger, allocate, output, error;
        ConsoleOutcome outcome;
        std::string calls;
    };
    const std::vector<Case> cases{
        {"started from a console", true, true, true, true, true, ConsoleOutcome::attached, "attach"},
        {"no console, no debugger", false, false, true, true, true, ConsoleOutcome::none, "attach debugger"},
        {"debugger, allocation fails", false, true, false, true, true, ConsoleOutcome::none, "attach debugger alloc"},
        {"debugger", false, true, true, true, true, ConsoleOutcome::opened, "attach debugger alloc out err sync"},
        {"debugger, output not reopened", false, true, true, false, true, ConsoleOutcome::opened,
         "attach debugger alloc out keep err sync"},
        {"debugger, error not reopened", false, true, true, true, false, ConsoleOutcome::opened,
         "attach debugger alloc out err err=out sync"},
    };
    for (const Case& c : cases) {
        std::string calls;
        auto note = [&calls](const char* call) { calls += (calls.empty() ? "" : " ") + std::string(call); };
        ConsoleActions actions;
        // The comma operator notes the call first and then returns the scripted answer.
        actions.attachToParent = [&] { return note("attach"), c.attach; };
        actions.debuggerPresent = [&] { return note("debugger"), c.debugger; };
        actions.allocate = [&] { return note("alloc"), c.allocate; };
        actions.reopenOutput = [&] { return note("out"), c.output; };
        actions.reopenError = [&] { return note("err"), c.error; };
        actions.keepOutput = [&] { note("keep"); };
        actions.errorToOutput = [&] { note("err=out"); };
        actions.resynchronise = [&] { note("sync"); };
        // A successful attach ends the matter: nothing more is asked. After an allocation, a
        // stream that fails to reopen does not change the outcome but adds a fallback: failed
        // output gives "out keep err sync", failed error gives "out err err=out sync".
        const ConsoleOutcome outcome = prepareConsole(actions);
        check(outcome == c.outcome && calls == c.calls, std::string("console: ") + c.name, "calls: " + calls);
    }
    // This run has neither a Windows parent console nor a debugger: no console of its own.
    check(!IsDebuggerPresent() && attachOrOpenConsole() != ConsoleOutcome::opened,
          "console: no console is opened without a debugger");
}

// Entering and leaving are paired here, with the apartment query between them, so COM is not left
// initialised for the checks that follow.
void checkCom() {
    check(enterComApartment(), "COM initialises");
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // `type` means something only if the query succeeded, so the check below tests `known` first.
    // APTTYPE_MAINSTA is the process's first single-threaded apartment, so no other thread may
    // have entered one earlier.
    const bool known = SUCCEEDED(CoGetApartmentType(&type, &qualifier));
    check(known && type == APTTYPE_MAINSTA, "the main thread is a single-threaded apartment",
          "type " + std::to_string(static_cast<int>(type)));
    leaveComApartment();
}

// ---- Resources ---------------------------------------------------------------------------------

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    // The call returns the length without the closing zero, and resizing to it drops the unused
    // tail. A failure returns 0 and leaves an empty path.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::string versionString(const std::vector<char>& block, const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value) return "<none>";
    return utf8FromWide(static_cast<const wchar_t*>(value));
}

void checkResources() {
    const std::wstring path = ownPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> block(size);
    // A size of 0 means there is no version block, and the read is then skipped. The queries below
    // run only after a successful read, so a missing block counts as one failure rather than one
    // for each string.
    const bool read = size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data());
    check(read, "the version block reads back");
    if (read) {
        const std::vector<std::pair<const wchar_t*, std::string>> strings{
            {L"FileDescription", "Tarvolt Mesh"}, {L"ProductName", "Tarvolt Mesh"},
            {L"InternalName", "tarvolt_mesh"},    {L"OriginalFilename", "tarvolt_mesh.exe"},
            {L"CompanyName", "ru.tarvolt"},       {L"FileVersion", "0.1.10+38"},
            {L"ProductVersion", "0.1.10+38"},
        };
        for (const auto& [name, expected] : strings) {
            const std::string value = versionString(block, name);
            check(value == expected, "version " + utf8FromWide(name) + " is \"" + expected + "\"",
                  "got \"" + value + "\"");
        }
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        const bool hasFixed = VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed;
        // MAKELONG takes the low word first, so each pair reads backwards: (1, 0) is 0.1 and (38,
        // 10) is 10.38. The numbers are stored apart from the strings above and can disagree with
        // them, hence a check of their own.
        check(hasFixed && fixed->dwFileVersionMS == MAKELONG(1, 0) && fixed->dwFileVersionLS == MAKELONG(38, 10) &&
                  fixed->dwProductVersionMS == MAKELONG(1, 0) && fixed->dwProductVersionLS == MAKELONG(38, 10),
              "numeric file and product version 0.1.10.38");
    }

    const HMODULE self = GetModuleHandleW(nullptr);
    check(FindResourceW(self, MAKEINTRESOURCEW(101), RT_GROUP_ICON) != nullptr, "icon group 101 exists");

    const HRSRC manifestInfo = FindResourceW(self, MAKEINTRESOURCEW(1), RT_MANIFEST);
    std::string manifest;
    if (manifestInfo) {
        const HGLOBAL data = LoadResource(self, manifestInfo);
        // Resource data has no closing zero, so the length has to come from SizeofResource. The
        // memory belongs to the loaded module and is not freed. Without a manifest the string
        // stays empty and the three searches below fail.
        manifest.assign(static_cast<const char*>(LockResource(data)), SizeofResource(self, manifestInfo));
    }
    // These are plain text searches, so quotes, spacing and letter case in the manifest must match
    // exactly.
    check(manifest.find("level=\"asInvoker\"") != std::string::npos, "manifest: runs as invoker");
    check(manifest.find(">PerMonitorV2<") != std::string::npos, "manifest: per-monitor DPI awareness v2");
    check(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos, "manifest: Windows 10");

    // The manifest's awareness as the system applied it to this process.
    const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
    // This value is the same for both versions of per-monitor awareness; it is the manifest search
    // above that tells V2 apart.
    check(awareness == DPI_AWARENESS_PER_MONITOR_AWARE, "the process runs per-monitor DPI aware",
          "awareness " + std::to_string(static_cast<int>(awareness)));

    // A module handle is the address where the image is mapped, so the program's own headers can
    // be read from memory: the DOS header comes first, and e_lfanew is the offset from it to the
    // NT headers.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(self);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(reinterpret_cast<const char*>(self) + dos->e_lfanew);
    check(nt->FileHeader.Machine == IMAGE_FILE_MACHINE_AMD64 &&
              nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI,
          "a 64-bit GUI program");
}

}  // namespace

// The parameters go unused because entryArguments() takes none and finds the command line itself.
// A failed group does not stop the next one. Register a new group here, before the summary line,
// or its failures miss the printed total.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    checkArguments();
    checkConsole();
    checkCom();
    checkWindow();
    checkResources();
    say(std::to_string(checks) + " checks, " + std::to_string(failures) + " failed");
    return failures;
}
