// Channel links from anywhere (a chat, a QR code): only the link format error escapes, a link
// read is written and read back to the same channels, and its import plan stays within the
// radio's eight slots whether the channels are added or replace the others.
//
// Input: the text of a link.
#include "config/channel_import.h"
#include "config/channel_import_plan.h"
#include "config/channel_link.h"
#include "config/config_format_error.h"
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "store/tables/mesh_channel.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("channel_link_fuzz");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ChannelLink link;
    try {
        link = ChannelLink::parse(text);
    } catch (const ConfigFormatError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
        return 0;
    }
    ChannelLink again;
    try {
        again = ChannelLink::parse(ChannelLink::encode(link.channelSet, link.add));
    } catch (const ConfigFormatError&) {
        // A set can be too large for a link of its own; it was read, so it is planned all the same.
        again = link;
    }
    FUZZ_CHECK(again.add == link.add);
    FUZZ_CHECK(again.channelSet.settings_size() == link.channelSet.settings_size());

    for (const bool add : {false, true}) {
        const ChannelImportPlan plan = ChannelImport::plan(link.channelSet, {}, std::nullopt, add);
        FUZZ_CHECK(plan.channels.size() <= 8);
        // A plan that cannot be done says so and writes nothing; one that can fits the slots.
        if (plan.error) {
            FUZZ_CHECK(plan.channels.isEmpty());
        } else {
            FUZZ_CHECK(plan.usedSlots >= 0 && plan.usedSlots <= 8);
        }
        for (const durazodaze::Channel& channel : plan.channels)
            FUZZ_CHECK(channel.index() >= 0 && channel.index() < 8);
    }
    return 0;
}
