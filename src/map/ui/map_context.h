#pragma once

#include <QObject>

class ProviderContainer;

// What the map screens reach of the program: the provider container. The shell makes one over
// the run's container and attaches it to the engine of its window; a test makes its own. Without
// one the map shows no nodes and writes no setting.
class MapContext : public QObject {
    Q_OBJECT

public:
    explicit MapContext(ProviderContainer& providers, QObject* parent = nullptr);

    ProviderContainer& container() const { return _providers; }

private:
    ProviderContainer& _providers;
};
