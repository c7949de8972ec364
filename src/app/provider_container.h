#pragma once

#include <QObject>

// The one owner of every long-lived object of the program. Created once at start-up,
// never released: services, databases and the radio session hang off it and live until
// the process ends.
class ProviderContainer : public QObject {
    Q_OBJECT

public:
    explicit ProviderContainer(QObject* parent = nullptr);
    ~ProviderContainer() override;

    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
};
