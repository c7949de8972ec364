// The host's platform-neutral rules: the same code runs inside the Windows layer (checked under
// wine by host_win32_layer) and here.
#include "host/console_setup.h"
#include "host/driver_shader_cache.h"
#include "host/title_bar_theme.h"
#include "host/wide_text.h"
#include "host/window_placement.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

TEST(HostWindowPlacement, ScalesTheWindowByTheMonitorsDpiTruncatingTowardsZero) {
    struct Case {
        unsigned dpi;
        WindowRect expected;
    };
    const std::vector<Case> cases{
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}},
        {192, {20, 20, 2560, 1440}},
        // 10 × 100/96 = 10.41…, 720 × 100/96 = 750: fractions are cut, not rounded.
        {100, {10, 10, 1333, 750}},
        // A monitor that could not tell its DPI counts as 96: never a window of no size.
        {0, {10, 10, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(scaledWindowRect(kHostWindowRect, c.dpi), c.expected);
    }
    // Negative origins (a monitor left of the primary one) truncate towards zero as well.
    EXPECT_EQ(scaledWindowRect({-10, -3, 1, 1}, 120), (WindowRect{-12, -3, 1, 1}));
}

TEST(HostTitleBar, TheRegistryValuePicksTheMode) {
    EXPECT_EQ(darkTitleBarFor(0u), std::optional<bool>(true));
    EXPECT_EQ(darkTitleBarFor(1u), std::optional<bool>(false));
    EXPECT_EQ(darkTitleBarFor(2u), std::optional<bool>(false));
    EXPECT_EQ(darkTitleBarFor(0xFFFFFFFFu), std::optional<bool>(false));
    EXPECT_EQ(darkTitleBarFor(std::nullopt), std::nullopt);
}

namespace {

std::string utf8Of(const std::u16string& text) { return utf8FromUtf16(text.c_str()); }

}  // namespace

TEST(HostArguments, Utf16BecomesUtf8AndInvalidTextBecomesEmpty) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string utf8;
    };
    std::u16string cutPair(kMaxConvertedUnits - 1, u'a');
    cutPair += u"\U0001F600";
    const std::vector<Case> cases{
        {"empty", u"", ""},
        {"ascii", u"--verbose", "--verbose"},
        {"cyrillic", u"Привет, мир", "Привет, мир"},
        {"emoji outside the BMP", u"😀🛰", "😀🛰"},
        {"all lengths of UTF-8", u"a\u00e9\u20ac\U00010348", "a\xc3\xa9\xe2\x82\xac\xf0\x90\x8d\x88"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800)}, ""},
        {"high surrogate before a normal unit", std::u16string{char16_t(0xD83D), u'x'}, ""},
        {"lone low surrogate", std::u16string{char16_t(0xDC00), u'z'}, ""},
        {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, ""},
        {"stops at the first zero", std::u16string(u"ab\0cd", 5), "ab"},
        {"cut at 32767 units", std::u16string(40000, u'a'), std::string(kMaxConvertedUnits, 'a')},
        {"exactly 32767 units", std::u16string(kMaxConvertedUnits, u'b'), std::string(kMaxConvertedUnits, 'b')},
        {"the cut splits a pair", cutPair, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8Of(c.text), c.utf8);
    }
    EXPECT_EQ(utf8FromUtf16(nullptr), "");
    EXPECT_EQ(boundedUtf16Length(nullptr), 0u);
    EXPECT_EQ(boundedUtf16Length(u"abc"), 3u);
}

TEST(HostArguments, EntryArgumentsSkipTheProgramNameAndKeepTheOrder) {
    const char16_t* argv[] = {u"tarvolt_mesh.exe", u"/chat/0", u"Привет", u"", u"\xD800"};
    EXPECT_EQ(entryArgumentsFrom(argv, 5, utf8FromUtf16), (std::vector<std::string>{"/chat/0", "Привет", "", ""}));
    EXPECT_TRUE(entryArgumentsFrom(argv, 1, utf8FromUtf16).empty());
    // The command-line parser failed.
    EXPECT_TRUE(entryArgumentsFrom(nullptr, 3, utf8FromUtf16).empty());
}

TEST(HostConsole, AttachesFirstAndOpensAConsoleOnlyUnderADebugger) {
    struct Case {
        const char* name;
        bool attach, debugger, allocate, output, error;
        ConsoleOutcome outcome;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        // Also under a debugger: the parent's console wins.
        {"started from a console", true, true, true, true, true, ConsoleOutcome::attached, {"attach"}},
        {"started normally", false, false, true, true, true, ConsoleOutcome::none, {"attach", "debugger"}},
        {"debugger, no console to be had",
         false,
         true,
         false,
         true,
         true,
         ConsoleOutcome::none,
         {"attach", "debugger", "alloc"}},
        {"debugger",
         false,
         true,
         true,
         true,
         true,
         ConsoleOutcome::opened,
         {"attach", "debugger", "alloc", "out", "err", "sync"}},
        {"output cannot be reopened",
         false,
         true,
         true,
         false,
         true,
         ConsoleOutcome::opened,
         {"attach", "debugger", "alloc", "out", "keep", "err", "sync"}},
        {"error cannot be reopened",
         false,
         true,
         true,
         true,
         false,
         ConsoleOutcome::opened,
         {"attach", "debugger", "alloc", "out", "err", "err=out", "sync"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        ConsoleActions actions;
        actions.attachToParent = [&] { return calls.push_back("attach"), c.attach; };
        actions.debuggerPresent = [&] { return calls.push_back("debugger"), c.debugger; };
        actions.allocate = [&] { return calls.push_back("alloc"), c.allocate; };
        actions.reopenOutput = [&] { return calls.push_back("out"), c.output; };
        actions.reopenError = [&] { return calls.push_back("err"), c.error; };
        actions.keepOutput = [&] { calls.push_back("keep"); };
        actions.errorToOutput = [&] { calls.push_back("err=out"); };
        actions.resynchronise = [&] { calls.push_back("sync"); };
        EXPECT_EQ(prepareConsole(actions), c.outcome);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(HostDriverShaderCache, TheIndexIsWhereMesaKeepsItUnlessTheUserChoseTheCache) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string home;
        std::optional<std::string> index;
    };
    const std::string inHome = "/home/u/.cache/mesa_shader_cache/index";
    const std::vector<Case> cases{
        {"nothing set", {}, "/home/u", inHome},
        {"the cache folder of the desktop", {{"XDG_CACHE_HOME", "/c"}}, "/home/u", "/c/mesa_shader_cache/index"},
        {"the driver's folder first",
         {{"MESA_SHADER_CACHE_DIR", "/m"}, {"MESA_GLSL_CACHE_DIR", "/g"}, {"XDG_CACHE_HOME", "/c"}},
         "/home/u",
         "/m/mesa_shader_cache/index"},
        {"its older name",
         {{"MESA_GLSL_CACHE_DIR", "/g"}, {"XDG_CACHE_HOME", "/c"}},
         "/home/u",
         "/g/mesa_shader_cache/index"},
        // Mesa makes no cache where its folder is named "", and none without a home folder.
        {"a folder of no name", {{"XDG_CACHE_HOME", ""}}, "/home/u", std::nullopt},
        {"no home folder", {}, "", std::nullopt},
        // The user's choice of whether and how the driver caches stays as it is: the words the
        // driver reads as "on" for these, in any case.
        {"the cache off", {{"MESA_SHADER_CACHE_DISABLE", "true"}}, "/home/u", std::nullopt},
        {"the cache off, shouted", {{"MESA_SHADER_CACHE_DISABLE", "YES"}}, "/home/u", std::nullopt},
        {"the cache off by the older name", {{"MESA_GLSL_CACHE_DISABLE", "1"}}, "/home/u", std::nullopt},
        {"a cache in one file", {{"MESA_DISK_CACHE_SINGLE_FILE", "1"}}, "/home/u", std::nullopt},
        {"a cache in a database", {{"MESA_DISK_CACHE_DATABASE", "y"}}, "/home/u", std::nullopt},
        // A word the driver reads as "off", or one it does not know (its default then: the cache
        // on, in its usual layout), or "", is no choice that leaves the index out.
        {"the cache on by the user's word", {{"MESA_SHADER_CACHE_DISABLE", "false"}}, "/home/u", inHome},
        {"the cache on by a zero", {{"MESA_SHADER_CACHE_DISABLE", "0"}}, "/home/u", inHome},
        {"the cache on by a no", {{"MESA_SHADER_CACHE_DISABLE", "No"}}, "/home/u", inHome},
        {"the cache on by the older name", {{"MESA_GLSL_CACHE_DISABLE", "n"}}, "/home/u", inHome},
        {"a word the driver does not know", {{"MESA_SHADER_CACHE_DISABLE", "maybe"}}, "/home/u", inHome},
        {"the usual layout by the user's word",
         {{"MESA_DISK_CACHE_SINGLE_FILE", "false"}, {"MESA_DISK_CACHE_DATABASE", "0"}},
         "/home/u",
         inHome},
        {"a choice of nothing",
         {{"MESA_SHADER_CACHE_DISABLE", ""}, {"MESA_DISK_CACHE_DATABASE", ""}},
         "/home/u",
         inHome},
        // The older name counts only while the newer one is not set at all.
        {"the newer name set, if to nothing",
         {{"MESA_SHADER_CACHE_DISABLE", ""}, {"MESA_GLSL_CACHE_DISABLE", "true"}},
         "/home/u",
         inHome},
        {"the newer name first",
         {{"MESA_SHADER_CACHE_DISABLE", "true"}, {"MESA_GLSL_CACHE_DISABLE", "false"}},
         "/home/u",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(driverCacheIndexPath(lookup, c.home), c.index);
    }
}

namespace {

struct FileSpace {
    long long size = -1;
    long long allocated = -1;
};

FileSpace spaceOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return {};
    return {static_cast<long long>(status.st_size), static_cast<long long>(status.st_blocks) * 512};
}

std::string bytesAt(const std::string& path, long long offset, size_t count) {
    std::string bytes(count, '\0');
    const int file = open(path.c_str(), O_RDONLY);
    const ssize_t got = pread(file, bytes.data(), count, offset);
    close(file);
    return got == ssize_t(count) ? bytes : std::string();
}

// A file of `size` bytes with `text` at `offset` and nothing else on disk.
void writeSparse(const std::string& path, long long size, long long offset, const std::string& text) {
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, size), 0);
    ASSERT_EQ(pwrite(file, text.data(), text.size(), offset), ssize_t(text.size()));
    close(file);
}

}  // namespace

TEST(HostDriverShaderCache, TheIndexGetsDiskSpaceForItsOwnSizeAndKeepsWhatItHolds) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string root = folder.path().toStdString();

    // None yet: made, folders and all, at its full size.
    const std::string fresh = root + "/cache/mesa_shader_cache/index";
    ASSERT_TRUE(allocateDriverCacheIndex(fresh));
    EXPECT_EQ(spaceOf(fresh).size, kDriverCacheIndexSize);
    EXPECT_GE(spaceOf(fresh).allocated, kDriverCacheIndexSize);

    struct Case {
        const char* name;
        long long size;
        long long keyAt;
    };
    const std::vector<Case> cases{
        // As the driver makes it: its full size, on disk only where a key was written.
        {"the driver's own", kDriverCacheIndexSize, kDriverCacheIndexSize - 100},
        // Cut short by a try on a full disk.
        {"cut short", 8192, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string index = root + "/index";
        writeSparse(index, c.size, c.keyAt, "key");
        ASSERT_LT(spaceOf(index).allocated, c.size) << "the file system keeps no file sparse";
        ASSERT_TRUE(allocateDriverCacheIndex(index));
        const long long size = std::max(c.size, kDriverCacheIndexSize);
        EXPECT_EQ(spaceOf(index).size, size);
        EXPECT_GE(spaceOf(index).allocated, size);
        EXPECT_EQ(bytesAt(index, c.keyAt, 3), "key");
    }

    // Larger than the driver's (grown by anything): its first bytes, as many as the driver's
    // index has, get their space, and no more; the rest stays as it was, its size and what it
    // holds too (the driver cuts it to its own size as it maps it).
    const std::string larger = root + "/larger";
    const long long largerSize = 64LL << 20;
    writeSparse(larger, largerSize, largerSize - 100, "key");
    ASSERT_TRUE(allocateDriverCacheIndex(larger));
    EXPECT_EQ(spaceOf(larger).size, largerSize);
    EXPECT_GE(spaceOf(larger).allocated, kDriverCacheIndexSize);
    // The driver's size and the one block the key stands in, with room for the file system's own.
    EXPECT_LE(spaceOf(larger).allocated, kDriverCacheIndexSize + (1LL << 20)) << "more than the index was allocated";
    EXPECT_EQ(bytesAt(larger, largerSize - 100, 3), "key");

    // Where it cannot be made: below a file.
    EXPECT_FALSE(allocateDriverCacheIndex(fresh + "/mesa_shader_cache/index"));

    // A link or a folder where the index stands is refused, and the file a link points to is
    // neither grown nor made.
    const std::string other = root + "/notes.txt";
    writeSparse(other, 5, 0, "notes");
    const std::string linked = root + "/linked/index";
    std::filesystem::create_directories(root + "/linked");
    ASSERT_EQ(symlink(other.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(allocateDriverCacheIndex(linked));
    EXPECT_EQ(spaceOf(other).size, 5);
    const std::string dangling = root + "/dangling/index";
    std::filesystem::create_directories(root + "/dangling");
    ASSERT_EQ(symlink((root + "/made-through-a-link").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(allocateDriverCacheIndex(dangling));
    EXPECT_FALSE(std::filesystem::exists(root + "/made-through-a-link"));
    std::filesystem::create_directories(root + "/folder/index");
    EXPECT_FALSE(allocateDriverCacheIndex(root + "/folder/index"));

    // A new index is its owner's alone.
    EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
