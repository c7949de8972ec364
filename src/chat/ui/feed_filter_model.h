#pragma once

#include "chat/message_filter.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QSet>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>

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

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void feedChanged();
    void rulesChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    enum class Verdict { show, mark, drop };
    Verdict _verdict(int sourceRow) const;
    void _followProgram();
    void _reread();

    QPointer<ChatFeedModel> _feed;
    bool _showFiltered = false;
    bool _programRules = true;
    bool _mirrorOn = false;
    Rules _rules;
};
