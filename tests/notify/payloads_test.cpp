/*
 * Checks how message and trace alerts become notifications, and that a trace payload can be read
 * back into its id.
 */
#include "notify/alert_notification.h"
#include "notify/trace_payload.h"

#include <gtest/gtest.h>

namespace {

// Reading is strict: the exact lower-case prefix, then digits up to the end. The twelve-digit id
// needs more than 32 bits, and the twenty-digit one overflows 64 bits and is refused.
TEST(TracePayload, RoundTrip) {
    EXPECT_EQ(tracePayload(7), "trace:7");
    EXPECT_EQ(traceIdFromPayload(tracePayload(7)), 7);
    EXPECT_EQ(traceIdFromPayload(QStringLiteral("trace:123456789012")), 123456789012LL);
    for (const char* other : {"trace:", "trace:x", "trace:7x", "trace: 7", "trace:1.5", "Trace:7", "longfast", "dm:7",
                              "trace:99999999999999999999"})
        EXPECT_EQ(traceIdFromPayload(QString::fromLatin1(other)), std::nullopt) << other;
}

TEST(AlertNotification, IdsAndPayloads) {
    const MessageAlert message{QStringLiteral("body"), QStringLiteral("long fast#1"), 7, AlertKind::mention,
                               QStringLiteral("title")};
    EXPECT_EQ(AlertNotification::of(message),
              (AlertNotification{7, QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("long fast#1")}));
    const TraceAlert trace{QStringLiteral("туда напрямую"), 7, QStringLiteral("Трассировка маршрута: Bob")};
    // A trace's number is shifted by 2^30, so trace 7 becomes 1073741831 and does not replace
    // message 7.
    EXPECT_EQ(AlertNotification::of(trace),
              (AlertNotification{7 + 1073741824, QStringLiteral("Трассировка маршрута: Bob"),
                                 QStringLiteral("туда напрямую"), QStringLiteral("trace:7")}));
}

}  // namespace
