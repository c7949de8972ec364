#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The controller of one radio section page, chosen by the page's address ("/settings/lora").
class ConfigSectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString title READ title NOTIFY addressChanged)

public:
    explicit ConfigSectionController(QObject* parent = nullptr);

    const QString& address() const { return _address; }
    void setAddress(const QString& address);
    QString title() const;

signals:
    void addressChanged();

private:
    QString _address;
};
