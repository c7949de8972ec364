#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class LiveQuery;
class LiveSources;

// Every application setting as a live map: read from the settings table (through the active node
// database, which hands settings to the application database) and read again after each write.
// The value objects of the features parse their keys from it. Until the first result arrives the
// map is not ready and readers apply their defaults.
class LiveSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit LiveSettings(LiveSources& sources, QObject* parent = nullptr);
    ~LiveSettings() override;

    bool ready() const { return _ready; }
    // The stored text of a key; none while it is absent or the map is not ready.
    std::optional<QString> value(const QString& key) const;
    // The last query failure, empty while there is none.
    const QString& error() const { return _error; }
    // The last reading failure's own text; empty as error() is.
    const QString& errorDetail() const { return _errorDetail; }

signals:
    void readyChanged();
    // The keys whose stored text changed (on the first result: every stored key).
    void changed(const QSet<QString>& keys);
    // The settings could not be read; error() holds the text.
    // `error`: what the user is told; `detail`: the failure's own text, for the journal.
    void failed(const QString& error, const QString& detail);

private:
    void _bind();
    void _onSettings(const QMap<QString, QString>& settings);

    LiveSources& _sources;
    std::unique_ptr<LiveQuery> _watch;
    QMap<QString, QString> _values;
    bool _ready = false;
    QString _error;
    QString _errorDetail;
};
