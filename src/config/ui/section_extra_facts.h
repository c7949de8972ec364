#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class ConfigSectionController;

// What one section's extra view shows, worked out from what its page watches: a section's
// view holds its own facts object (a subclass with its typed values) and gives it the page's
// controller. The values are read again whenever the controller's inputs change; `changed` is
// emitted only when one of them did.
class SectionExtraFacts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ConfigSectionController* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    using QObject::QObject;

    ConfigSectionController* controller() const { return _controller; }
    void setController(ConfigSectionController* controller);

signals:
    void controllerChanged();
    void changed();

protected:
    // Works the values out again from the controller; true when one of them changed.
    virtual bool update(const ConfigSectionController& controller) = 0;
    // Reads the values again now (a subclass that watches more than the controller).
    void refresh();

private:
    QPointer<ConfigSectionController> _controller;
};

// Sets `field` to `value`; true when it was another value.
template <typename T>
bool assignFact(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
