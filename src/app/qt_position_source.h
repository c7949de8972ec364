#pragma once

#include "mesh/position_source.h"

#include <QObject>

class QGeoPositionInfoSource;

// The platform's location service through QtPositioning. Qt 6.4 has no permission API, so a
// missing service counts as switched off, and a refusal shows as the access error of a request.
class QtPositionSource : public QObject, public PositionSource {
    Q_OBJECT

public:
    explicit QtPositionSource(QObject* parent = nullptr);
    ~QtPositionSource() override;

    bool enabled() override;
    [[nodiscard]] QFuture<SourcePosition> currentPosition(std::chrono::milliseconds limit) override;

private:
    QGeoPositionInfoSource* _source = nullptr;
    bool _tried = false;
};
