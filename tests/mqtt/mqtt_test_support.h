#pragma once

#include "core/transport/fakes/future_wait.h"
#include "mqtt/mqtt_link_error.h"
#include "mqtt/mqtt_rejected.h"
#include "mqtt_broker.h"
#include "store/tables/qt_print.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QString>

#include <exception>
#include <optional>

// How a finished connection future ended.
struct Outcome {
    bool finished = false;
    bool succeeded = false;
    bool canceled = false;
    std::optional<MqttRejected> rejected;
    std::optional<MqttLinkError> linkError;
    QString other;

    QString text() const {
        if (rejected)
            return QStringLiteral("rejected%1: %2")
                .arg(rejected->fatal() ? QStringLiteral(" (fatal)") : QString(), rejected->message());
        if (linkError) return QStringLiteral("link error: ") + linkError->message();
        if (canceled) return QStringLiteral("canceled");
        if (!finished) return QStringLiteral("not finished");
        return succeeded ? QStringLiteral("succeeded") : other;
    }
};

inline Outcome outcomeOf(const QFuture<void>& future, int guardMs = 15000) {
    Outcome outcome;
    outcome.finished = waitForFuture(future, guardMs);
    if (!outcome.finished) return outcome;
    try {
        QFuture<void>(future).waitForFinished();
        outcome.canceled = future.isCanceled();
        outcome.succeeded = !outcome.canceled;
    } catch (const MqttRejected& e) {
        outcome.rejected = e;
    } catch (const MqttLinkError& e) {
        outcome.linkError = e;
    } catch (const std::exception& e) {
        outcome.other = QString::fromUtf8(e.what());
    }
    return outcome;
}

// Starts the broker, or fails the test with the broker's own account of why it did not start:
// mosquitto is installed by scripts/setup, so a broker that cannot start is a broken test
// machine, never a reason to pass.
#define START_BROKER(broker)                                                         \
    do {                                                                             \
        if (!(broker).start())                                                       \
            GTEST_FAIL() << "mosquitto (installed by scripts/setup) did not start: " \
                         << (broker).failure().toStdString();                        \
    } while (false)
// The name tests used while a broker that did not start skipped them; it fails the same way.
#define START_BROKER_OR_SKIP(broker) START_BROKER(broker)
