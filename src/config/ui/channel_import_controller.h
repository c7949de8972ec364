#pragma once

#include "config/channel_import_plan.h"
#include "config/channel_link.h"
#include "config/ui/channel_rows_model.h"
#include "config/ui/config_link.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <optional>

class LiveChannels;
class StoredSection;

// The import page: a typed or pasted channel link, what it holds, how it would go into the
// radio's slots (added to the free slots, or replacing every slot and the LoRa settings), and
// writing it after the user confirmed. An add link is always added; any other link replaces
// unless the user chose to add, and every edit of the text forgets that choice.
class ChannelImportController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    // The parser's message for a text that is not a channel link; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
    Q_PROPERTY(bool isAddLink READ isAddLink NOTIFY changed)
    Q_PROPERTY(bool add READ add NOTIFY changed)
    Q_PROPERTY(QString modeText READ modeText NOTIFY changed)
    Q_PROPERTY(ChannelRowsModel* channels READ channels CONSTANT)
    // "3 of 8 channel slots will be used"; empty when the plan has an error.
    Q_PROPERTY(QString slotLine READ slotLine NOTIFY changed)
    Q_PROPERTY(QString planError READ planError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString hint READ hint CONSTANT)

public:
    explicit ChannelImportController(ConfigContext* context = nullptr, QObject* parent = nullptr);

    const QString& text() const { return _text; }
    // An edit of the field: also forgets the add-or-replace choice. A text longer than a link can
    // be is not taken (the field returns to the text before it) and shows "Ссылка слишком длинная".
    void setText(const QString& text);
    const QString& error() const { return _error; }
    bool hasLink() const { return _link.has_value(); }
    bool isAddLink() const { return _link && _link->add; }
    bool add() const;
    QString modeText() const;
    ChannelRowsModel* channels() { return &_channels; }
    QString slotLine() const;
    QString planError() const { return _plan && _plan->error ? *_plan->error : QString(); }
    bool busy() const { return _busy; }
    bool canSave() const;
    QString hint() const;
    const std::optional<ChannelImportPlan>& plan() const { return _plan; }

    // The text of the clipboard in place of the field's text; an empty clipboard changes nothing.
    // A clipboard longer than a link can be is not taken: the field keeps its text and shows
    // "Ссылка слишком длинная".
    Q_INVOKABLE void paste();
    // The text of the clipboard in place of the field's characters from `start` to `end` (a paste
    // key in the field), on the same terms.
    Q_INVOKABLE void pasteInto(int start, int end);
    // The segment the user chose: adding (true) or replacing.
    Q_INVOKABLE void choose(bool add);
    // "Сохранить": asks to confirm the plan now shown (confirmRequested).
    Q_INVOKABLE void requestImport();
    // The user confirmed: writes the plan that was asked about.
    Q_INVOKABLE void confirm();

signals:
    void changed();
    void confirmRequested(const QString& title, const QString& text);
    // A toast for the page: kind 0 information, 1 success, 2 error.
    void toast(const QString& text, int kind);
    // The channels were written: the page closes.
    void finished();

private:
    void contextSet() override;
    void _update();
    // A text too long to be a link: nothing of it is read, and the field keeps its text.
    void _refuseLong();

    LiveChannels* _rows = nullptr;
    StoredSection* _lora = nullptr;
    QString _text;
    QString _error;
    std::optional<ChannelLink> _link;
    std::optional<bool> _addChoice;
    std::optional<ChannelImportPlan> _plan;
    std::optional<ChannelImportPlan> _asked;
    ChannelRowsModel _channels;
    bool _busy = false;
    // The field's text was kept while a longer one was refused (the error shows that refusal).
    bool _refusedLong = false;
};
