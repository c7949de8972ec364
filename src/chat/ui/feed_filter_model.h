#pragma once

#include "chat/message_filter.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>
#include <optional>

#include "chat/chat_feed_model.h"
class ChatSettings;

// The feed as the conversation shows it: messages of ignored nodes and those the word filter
// hides are left out, or kept and marked (`hiddenMark`) while the screen shows them. A change of
// the rules removes and inserts rows; it never resets the list.
class FeedFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatFeedModel* feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(bool showFiltered READ showFiltered WRITE setShowFiltered NOTIFY rulesChanged)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY rulesChanged)
    // The accent key of the mention colour ("" when mentions are not highlighted); bubbles
    // re-read their facts when it or the own node changes.
    Q_PROPERTY(QString mentionColor READ mentionColor NOTIFY mentionChanged)

public:
    static constexpr int HiddenMarkRole = Qt::UserRole + 200;

    struct Rules {
        MessageFilter filter;
        bool disabledHere = false;
        bool showIgnored = false;
        QSet<qint64> ignoredNodes;
    };

    explicit FeedFilterModel(QObject* parent = nullptr);

    ChatFeedModel* feed() const { return _feed; }
    void setFeed(ChatFeedModel* feed);
    bool showFiltered() const { return _showFiltered; }
    void setShowFiltered(bool show);
    // The rules as given (tests); the program's come from the settings and node rows.
    void setRules(Rules rules);
    // Messages of the loaded feed that the word filter matches.
    int filteredCount() const;

    // The bubble facts of a shown row (see BubbleFacts::toVariant): its place in its group among
    // the shown messages around it (reactions do not count), highlighted or not.
    Q_INVOKABLE QVariantMap bubble(int row, bool highlighted) const;
    // Whether the mirror service is in use (the footer's NET/TX marks and the gateway chip).
    void setMirrorOn(bool on) { _mirrorOn = on; }

    const QString& mentionColor() const { return _mention.colorKey; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void feedChanged();
    void rulesChanged();
    void mentionChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    enum class Verdict { show, mark, drop };
    // Who the user is and how mentions show: from the settings, the radio's own node number
    // and its node row.
    struct MentionRule {
        QString colorKey;  // "" when mentions are not highlighted
        std::optional<quint32> ownNum;
        QString ownShortName;
    };
    Verdict _verdict(int sourceRow) const;
    void _followProgram();
    void _reread();
    void _rereadMention();

    QPointer<ChatFeedModel> _feed;
    bool _showFiltered = false;
    bool _programRules = true;
    MentionRule _mention;
    bool _mirrorOn = false;
    Rules _rules;
};
