// Untrusted DNS messages: parsing never crashes, and the questions of a parsed message survive
// being written out and parsed again.
#include "core/transport/dns_message.h"
#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DnsMessage> message = DnsMessage::parse(bytes);
    if (!message) return 0;
    // Names that a query cannot carry (a label over 63 bytes, a name over 255) are not written.
    for (const DnsMessage::Question& question : message->questions) {
        qsizetype length = 1;
        for (const QByteArray& label : question.name) {
            if (label.isEmpty() || label.size() > 63) return 0;
            length += label.size() + 1;
        }
        if (length > 255) return 0;
    }
    const std::optional<DnsMessage> again = DnsMessage::parse(DnsMessage::encodeQuery(message->questions));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->questions.size() == message->questions.size());
    for (qsizetype i = 0; i < message->questions.size(); ++i) {
        FUZZ_CHECK(DnsMessage::sameName(again->questions.at(i).name, message->questions.at(i).name));
        FUZZ_CHECK(again->questions.at(i).type == message->questions.at(i).type);
    }
    return 0;
}
