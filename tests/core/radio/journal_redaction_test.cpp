/*
 * Checks two text filters. redactNodeLog replaces coordinates, message texts and channel names in
 * a node's log line with an ellipsis and leaves the labels before them, and redactMqttTopic does
 * the same for the channel part of a topic. The tests compare pairs of input and output, and one
 * also runs the log filter on its own result, which must not change again.
 */
#include "core/radio/journal_redaction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A row with equal sides is a guard against hiding too much.
struct RedactCase {
    QString in;
    QString out;
};

TEST(RedactNodeLog, HidesCoordinates) {
    // A key counts only at the start of a word, so platform, along and flat keep their numbers
    // although they contain lat or long. A value runs on through glued text: "lat=55.75lon=37.6"
    // becomes one ellipsis, while a semicolon ends it and lets the next key be seen.
    const std::vector<RedactCase> cases = {
        {"lat=55.7512 lon: 37.61", "lat=… lon: …"},
        {"latitude_i = 557", "latitude_i = …"},
        {"Lat:55", "Lat:…"},
        {"pos lat=-55.75, lng=+37.6 alt=150", "pos lat=…, lng=… alt=150"},
        {"long=37.6175 LONGITUDE: -122.4", "long=… LONGITUDE: …"},
        {"latI=557512345 lonI=376175000", "latI=… lonI=…"},
        {"{\"latitude_i\": 557512345}", "{\"latitude_i\": …}"},
        {"platform=5 along=7 flat:3", "platform=5 along=7 flat:3"},
        {"INFO  | 12:00:01 [GPS] lat=55lat=55.75 lon=37.6", "INFO  | 12:00:01 [GPS] lat=… lon=…"},
        {"lat=55.75lon=37.6", "lat=…"},
        {"gps:lat=55.75;lon=37.6", "gps:lat=…;lon=…"},
        {"lat=55.75e0 lon=0x25", "lat=… lon=…"},
        {"no coordinates here", "no coordinates here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactNodeLog(c.in), c.out) << c.in.toStdString();
    }
}

TEST(RedactNodeLog, HidesMessageTexts) {
    // A message may contain anything, so nothing inside it can mark its end: all that follows is
    // hidden, including later keys and further lines. The words "text msg" with no sign or quote
    // after them hide nothing, as the last row shows.
    const std::vector<RedactCase> cases = {
        {"Received text msg from=0x1234, id=0x5, msg=привет, мир", "Received text msg from=0x1234, id=0x5, msg=…"},
        {"text: hello lat=1", "text: …"},
        {"payload=68656c6c6f", "payload=…"},
        {"Enqueued text \"see you at 5\"", "Enqueued text …"},
        {"message=first\nsecond", "message=…"},
        {"Received text msg from=0x1234", "Received text msg from=0x1234"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactNodeLog(c.in), c.out) << c.in.toStdString();
    }
}

TEST(RedactNodeLog, HidesChannelNamesButKeepsChannelNumbers) {
    // Plain numbers, decimal or hex, are channel indexes or hashes and stay. An unquoted name may
    // contain spaces and ends at a comma, a line break or the next key, so "My Home Net idx=1"
    // keeps its idx. A quoted name keeps its quotes.
    const std::vector<RedactCase> cases = {
        {"channel=Home idx=1", "channel=… idx=1"},
        {"Using channel name: \"Secret club\" ok", "Using channel name: \"…\" ok"},
        {"ch=0x08 chan=2 channel: 0", "ch=0x08 chan=2 channel: 0"},
        {"chName=LongFast, hash=8", "chName=…, hash=8"},
        {"Ch util: 5.2%", "Ch util: 5.2%"},
        {"channel=My Home Net idx=1", "channel=… idx=1"},
        {"chan_name=Secret club of friends", "chan_name=…"},
        {"primary_channel: Moscow North, role=1", "primary_channel: …, role=1"},
        {"ChannelName = «Тайный клуб» role=2", "ChannelName = «…» role=2"},
        {"ch=Home\nnext line", "ch=…\nnext line"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactNodeLog(c.in), c.out) << c.in.toStdString();
    }
}

// Quotes stay around a channel name but go with a message text. A quote that is never closed can't
// mark an end, so the last row loses it along with the name.
TEST(RedactNodeLog, HiddenTextStaysAsItIsWhenHiddenAgain) {
    // Each of these read differently on a second pass when a hidden quoted value lost its
    // quotes: the text after it then ran on as part of the value.
    const std::vector<RedactCase> cases = {
        {"ch=\"abc\" msg \"x\"", "ch=\"…\" msg …"},
        {"уведомление: ch=\"a\x01\" text \"b\x02\"", "уведомление: ch=\"…\" text …"},
        {"ch=\"\x1f\" payload 'p' lat=5", "ch=\"…\" payload …"},
        {"chan=\"x\"\ttext «y» ch=z", "chan=\"…\"\ttext …"},
        {"Using channel name: \"Secret club\" ok", "Using channel name: \"…\" ok"},
        {"ch=\"unclosed \x01 name", "ch=…"},
    };
    for (const auto& c : cases) {
        const QString once = redactNodeLog(c.in);
        EXPECT_EQ(once, c.out) << c.in.toStdString();
        EXPECT_EQ(redactNodeLog(once), once) << c.in.toStdString();
    }
}

TEST(RedactMqttTopic, HidesTheChannelSegment) {
    // The part after e, c or json is the channel, however many parts come before it. Topics of the
    // stat and map kinds, or those ending too early, have none and stay whole. In a topic of
    // unknown layout everything after the first slash is hidden, since any part might be a name.
    const std::vector<RedactCase> cases = {
        {"msh/2/e/Home/!a1b2c3d4", "msh/2/e/…/!a1b2c3d4"},
        {"msh/RU/2/json/Secret club/!a1b2c3d4", "msh/RU/2/json/…/!a1b2c3d4"},
        {"msh/2/c/LongFast/!a1b2c3d4", "msh/2/c/…/!a1b2c3d4"},
        {"msh/2/e/PKI/+", "msh/2/e/…/+"},
        {"msh/2/e", "msh/2/e"},
        {"msh/2/stat/!a1b2c3d4", "msh/2/stat/!a1b2c3d4"},
        {"msh/2/map/", "msh/2/map/"},
        {"custom/Home/thing", "custom/…"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactMqttTopic(c.in), c.out) << c.in.toStdString();
    }
}

}  // namespace
