#pragma once

#include "kit/context_link.h"

#include "store/tables/node.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <memory>
#include <optional>

class LiveQuery;

class NodesContext;

// The node page: the node's header, key warning, hardware card, facts, position card and note,
// refreshed whenever the node's row, the own node, the position rules or a setting changes. The
// node's row is a live query of its own: the page shows it loading, failed or missing. A
// node known to the mirror without its firmware version is asked of the mirror once while the
// page shows it.
class NodePageController : public QObject, public ContextLink<NodesContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double nodeNum READ nodeNum WRITE setNodeNum NOTIFY nodeNumChanged)
    // The node's row is still being read.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The node's row could not be read: a sentence for the user with a short reason (the
    // database's own text goes to the journal).
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    // The long name, else the node id text.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString idText READ idText NOTIFY changed)
    Q_PROPERTY(QString shortName READ shortName NOTIFY changed)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(bool ignored READ ignored NOTIFY changed)
    Q_PROPERTY(bool mismatch READ mismatch NOTIFY changed)
    Q_PROPERTY(bool own READ own NOTIFY changed)
    Q_PROPERTY(bool onRadio READ onRadio NOTIFY changed)
    // Base64; empty without a key.
    Q_PROPERTY(QString publicKey READ publicKey NOTIFY changed)
    Q_PROPERTY(QString contactUrl READ contactUrl NOTIFY changed)
    // The "Сведения" pairs, each a list of label and value.
    Q_PROPERTY(QVariantList details READ details NOTIFY changed)
    // The hardware card; its title empty without a catalogue entry.
    Q_PROPERTY(QString boardTitle READ boardTitle NOTIFY changed)
    Q_PROPERTY(QString boardName READ boardName NOTIFY changed)
    Q_PROPERTY(QString boardDescription READ boardDescription NOTIFY changed)
    Q_PROPERTY(QStringList boardPictures READ boardPictures NOTIFY changed)
    // The node is drawn on the map (its position with the correction off).
    Q_PROPERTY(bool mapPosition READ mapPosition NOTIFY changed)
    // The position card: the displayed position under the position rules.
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(QString coordinates READ coordinates NOTIFY changed)
    Q_PROPERTY(QString positionNote READ positionNote NOTIFY changed)
    // The public web map at the position; empty when the build names no web map.
    Q_PROPERTY(QString mapAddress READ mapAddress NOTIFY changed)
    // Distance and bearing from the own node; empty when unknown.
    Q_PROPERTY(QString fromOwn READ fromOwn NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    explicit NodePageController(NodesContext* context = nullptr, QObject* parent = nullptr);
    ~NodePageController() override;

    // The address of the web map at a point: the base address with "q" set to the latitude, ","
    // and the longitude at full precision; empty without a base address.
    static QString mapSearchAddress(const QString& base, double latitude, double longitude);
    double nodeNum() const { return double(_nodeNum); }
    void setNodeNum(double nodeNum);

    struct Facts {
        bool loading = false;
        QString error;
        bool exists = false;
        QString title;
        QString idText;
        QString shortName;
        QString headerLine;
        bool favorite = false;
        bool ignored = false;
        bool mismatch = false;
        bool own = false;
        bool onRadio = false;
        QString publicKey;
        QString contactUrl;
        QVariantList details;
        QString boardTitle;
        QString boardName;
        QString boardDescription;
        QStringList boardPictures;
        bool mapPosition = false;
        bool hasPosition = false;
        double latitude = 0;
        double longitude = 0;
        QString coordinates;
        QString positionNote;
        QString mapAddress;
        QString fromOwn;
        QString note;

        bool operator==(const Facts& other) const = default;
    };
    const Facts& facts() const { return _facts; }

    bool loading() const { return _facts.loading; }
    QString error() const { return _facts.error; }
    bool exists() const { return _facts.exists; }
    QString title() const { return _facts.title; }
    QString idText() const { return _facts.idText; }
    QString shortName() const { return _facts.shortName; }
    QString headerLine() const { return _facts.headerLine; }
    bool favorite() const { return _facts.favorite; }
    bool ignored() const { return _facts.ignored; }
    bool mismatch() const { return _facts.mismatch; }
    bool own() const { return _facts.own; }
    bool onRadio() const { return _facts.onRadio; }
    QString publicKey() const { return _facts.publicKey; }
    QString contactUrl() const { return _facts.contactUrl; }
    QVariantList details() const { return _facts.details; }
    QString boardTitle() const { return _facts.boardTitle; }
    QString boardName() const { return _facts.boardName; }
    QString boardDescription() const { return _facts.boardDescription; }
    QStringList boardPictures() const { return _facts.boardPictures; }
    bool mapPosition() const { return _facts.mapPosition; }
    bool hasPosition() const { return _facts.hasPosition; }
    double latitude() const { return _facts.latitude; }
    double longitude() const { return _facts.longitude; }
    QString coordinates() const { return _facts.coordinates; }
    QString positionNote() const { return _facts.positionNote; }
    QString mapAddress() const { return _facts.mapAddress; }
    QString fromOwn() const { return _facts.fromOwn; }
    QString note() const { return _facts.note; }

    // Stores the note, trimmed of surrounding blanks ("" for none).
    Q_INVOKABLE void setNote(const QString& text);
    // Puts the text on the clipboard.
    Q_INVOKABLE void copy(const QString& text) const;

signals:
    void nodeNumChanged();
    void changed();

private:
    void contextSet() override;
    void _watch();
    void _refresh();
    void _askMirror();

    qint64 _nodeNum = -1;
    std::unique_ptr<LiveQuery> _query;
    bool _delivered = false;
    QString _failure;
    std::optional<Node> _row;
    qint64 _mirrorAskedFor = -1;
    Facts _facts;
};
