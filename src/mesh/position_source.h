#pragma once

#include <QFuture>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

// One position reported by the computer's location service.
struct SourcePosition {
    double lat = 0.0;
    double lon = 0.0;
    // Metres; none when the service gave no altitude.
    std::optional<double> altitude;

    bool operator==(const SourcePosition&) const = default;
};

// Why the location service gave no position.
class PositionSourceError : public std::runtime_error {
public:
    enum class Kind {
        accessDenied,  // the program may not use the location service
        closed,        // the location service is switched off or went away
        timeout,       // no position within the time limit
        other,
    };
    PositionSourceError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

// The computer's location service as the position service uses it. The program's source wraps the
// platform's (there is no permission API to ask first: a refused access shows as an access error
// of a request); tests give their own.
class PositionSource {
public:
    virtual ~PositionSource() = default;
    // Whether a location service exists and is switched on.
    virtual bool enabled() = 0;
    // The current position with high accuracy and no distance filter, within `limit`; fails with
    // a PositionSourceError.
    [[nodiscard]] virtual QFuture<SourcePosition> currentPosition(std::chrono::milliseconds limit) = 0;
};
