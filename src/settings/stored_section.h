#pragma once

#include "core/proto/messages.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// One stored row of the radio's configuration in the active node database ("config." + section,
// "module." + module, or a node text such as "ringtone"), live: none while the row is absent,
// the decoded value once it is stored, again after every change and after a node-database
// switch. Bytes that do not decode as the expected message, or a read of the row that fails, put
// it into its error state (with the parse or read error) until the row is read again.
class StoredSection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Node texts only: the stored text, "" while absent.
    Q_PROPERTY(QString text READ textOrEmpty NOTIFY changed)

public:
    enum class Kind { config, module, text };

    StoredSection(LiveSources& sources, Kind kind, const QString& key, QObject* parent = nullptr);
    ~StoredSection() override;

    Kind kind() const { return _kind; }
    const QString& key() const { return _key; }
    bool ready() const { return _ready; }
    bool present() const { return _bytes.has_value() && _error.isEmpty(); }
    const QString& error() const { return _error; }

    // The Config section (kind config): none while absent or unreadable.
    const std::optional<durazodaze::Config>& config() const { return _config; }
    // The ModuleConfig section (kind module).
    const std::optional<durazodaze::ModuleConfig>& moduleConfig() const { return _module; }
    // The node text (kind text): UTF-8 in which malformed sequences become replacement characters.
    const std::optional<QString>& text() const { return _text; }
    QString textOrEmpty() const { return _text.value_or(QString()); }

signals:
    void changed();

private:
    void _bind();
    void _apply(const std::optional<QByteArray>& bytes);
    void _fail(const QString& error);

    LiveSources& _sources;
    Kind _kind;
    QString _key;
    std::unique_ptr<LiveQuery> _watch;
    bool _ready = false;
    std::optional<QByteArray> _bytes;
    std::optional<durazodaze::Config> _config;
    std::optional<durazodaze::ModuleConfig> _module;
    std::optional<QString> _text;
    QString _error;
    // The last read of the row failed (as opposed to bytes that do not decode).
    bool _failed = false;
};
