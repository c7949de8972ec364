// Frames from the radio as the journal file gets them: a frame that parses gives one file line,
// every coordinate, channel name and message text in it is already hidden (hiding again changes
// nothing), and the line does not depend on the channel name or the position the frame carries.
#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "core/radio/frame_description.h"
#include "core/radio/journal_line.h"
#include "core/radio/journal_redaction.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    durazodaze::FromRadio frame;
    if (!frame.ParseFromArray(data, int(size))) return 0;
    const QString fileText = describeFromRadio(frame, true);
    FUZZ_CHECK(redactNodeLog(fileText) == fileText);

    durazodaze::FromRadio other = frame;
    if (other.has_channel() && other.channel().has_settings() && !other.channel().settings().name().empty())
        other.mutable_channel()->mutable_settings()->set_name(other.channel().settings().name() + "Zq");
    if (other.has_node_info() && other.node_info().has_position()) {
        auto* position = other.mutable_node_info()->mutable_position();
        position->set_latitude_i(position->latitude_i() ^ 0x5a5a5a);
        position->set_longitude_i(position->longitude_i() ^ 0x5a5a5a);
    }
    FUZZ_CHECK(describeFromRadio(other, true) == fileText);

    const JournalLine line(QDateTime::fromMSecsSinceEpoch(0), JournalKind::radio, describeFromRadio(frame), fileText);
    FUZZ_CHECK(!line.fileLine().contains(QLatin1Char('\n')));
    FUZZ_CHECK(!line.fileLine().contains(QLatin1Char('\r')));
    return 0;
}
