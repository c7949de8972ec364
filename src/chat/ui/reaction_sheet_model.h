#pragma once

#include "chat/ui/reaction_rows_model.h"
#include "chat/ui/reaction_sheet.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class FeedFilterModel;

// What the reactions sheet of one message shows: its tabs (the rows of this model, each with
// its title and its own rows), the tab shown (first the one it opens on) and the height of its
// page, whether the rows end with their emoji and the title line of a sheet with a single tab.
// Opening the sheet on another message replaces the tabs.
class ReactionSheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int initialTab READ initialTab NOTIFY contentChanged)
    // The tab shown; set to the tab the sheet opens on whenever the content changes.
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    // The height of the box of the tabs' pages, the same for every tab.
    Q_PROPERTY(double listHeight READ listHeight NOTIFY contentChanged)
    Q_PROPERTY(bool showEmoji READ showEmoji NOTIFY contentChanged)
    Q_PROPERTY(QString singleTitle READ singleTitle NOTIFY contentChanged)

public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        TitleRole,
        RowsRole,  // ReactionRowsModel
    };

    explicit ReactionSheetModel(QObject* parent = nullptr);

    int count() const { return int(_tabs.size()); }
    int initialTab() const { return _content.initialTab; }
    int currentTab() const { return _currentTab; }
    // A tab outside the tabs is refused.
    void setCurrentTab(int tab);
    double listHeight() const { return _content.listHeight; }
    bool showEmoji() const { return _content.showEmoji; }
    const QString& singleTitle() const { return _content.singleTitle; }
    // The rows of a tab; null outside the tabs.
    ReactionRowsModel* rowsOf(int tab) const { return _tabs.value(tab); }

    // The sheet of a message among the feed's rows, opened on the tapped emoji.
    Q_INVOKABLE void show(FeedFilterModel* feed, double packetId, const QString& emoji, double screenHeight);
    void setContent(ReactionSheetContent content);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void contentChanged();
    void currentTabChanged();

private:
    ReactionSheetContent _content;
    int _currentTab = 0;
    QList<QPointer<ReactionRowsModel>> _tabs;
};
