#pragma once

#include "config/ui/channel_rows_model.h"
#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSet>

class LiveChannels;
class StoredSection;

// The share page: a choice of the active slots (all of them at first), the "Заменить каналы"
// switch, and the channel link of the chosen slots with the stored LoRa settings (an add link
// without them when the switch is off). Needs no radio.
class ChannelShareController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ChannelRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool replace READ replace WRITE setReplace NOTIFY changed)
    Q_PROPERTY(QString replaceNote READ replaceNote NOTIFY changed)
    // The link of the chosen slots; empty when none is chosen.
    Q_PROPERTY(QString link READ link NOTIFY changed)

public:
    explicit ChannelShareController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    ChannelRowsModel* rows() { return &_rows; }
    bool replace() const { return _replace; }
    void setReplace(bool replace);
    QString replaceNote() const;
    const QString& link() const { return _link; }
    const QSet<int>& selected() const { return _selected; }

    // Ticks or unticks a slot.
    Q_INVOKABLE void setChosen(int slot, bool chosen);
    // Puts the link on the clipboard; the page then shows "Скопировано".
    Q_INVOKABLE void copy();

signals:
    void changed();
    // A toast for the page: kind 0 information, 1 success, 2 error.
    void toast(const QString& text, int kind);

private:
    void contextSet() override;
    void _update();

    LiveChannels* _channels = nullptr;
    StoredSection* _lora = nullptr;
    ChannelRowsModel _rows;
    QSet<int> _selected;
    bool _selectionMade = false;
    bool _replace = true;
    QString _link;
};
