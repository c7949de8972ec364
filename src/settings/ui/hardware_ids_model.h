#pragma once

#include "kit/context_link.h"

#include "core/radio/hardware_ids.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

class ProviderContainer;
class RadioSession;

class SettingsContext;

// The hardware identifiers dialog: the connected node's identifiers, following the radio session
// live, and their text for the clipboard.
class HardwareIdsModel : public QAbstractListModel, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The radio has told its own node: the rows and "Копировать" are shown.
    Q_PROPERTY(bool known READ known NOTIFY knownChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };

    explicit HardwareIdsModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    HardwareIdsModel(RadioSession* radio, QObject* parent);

    bool known() const;
    HardwareIds ids() const;
    // The connection text: the endpoint kind's name and the target's title joined by " · ";
    // none without a target.
    static std::optional<QString> connectionText(const RadioSession& radio);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Puts every row as "label: value" on the clipboard.
    Q_INVOKABLE void copy() const;
    Q_INVOKABLE QString text() const { return ids().asText(); }

signals:
    void knownChanged();

private:
    void contextSet() override;
    void _bind(RadioSession* radio);
    void _update();

    QPointer<RadioSession> _radio;
    QList<HardwareIds::Row> _rows;
    bool _known = false;
};
