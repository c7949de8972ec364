#pragma once

#include <QObject>
#include <QString>

#include <memory>

class FakeBleCentral;
class FakeRadio;

// The fake radio as a Bluetooth LE device of the in-memory central: writes to its to-radio
// characteristic reach the radio, its frames wait on from-radio with a from-number
// notification, log records go out on the log characteristic. closeConnection() and
// resetConnection() drop the connection. Raw stream bytes have no meaning here and are
// dropped.
class FakeRadioBle : public QObject {
    Q_OBJECT

public:
    FakeRadioBle(FakeRadio& radio, std::shared_ptr<FakeBleCentral> central, const QString& deviceId,
                 const QString& name = QStringLiteral("Fake Radio"), QObject* parent = nullptr);

    const std::shared_ptr<FakeBleCentral>& central() const { return _central; }
    const QString& deviceId() const { return _deviceId; }

private:
    FakeRadio& _radio;
    std::shared_ptr<FakeBleCentral> _central;
    QString _deviceId;
};
