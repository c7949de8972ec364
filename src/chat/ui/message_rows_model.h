#pragma once

#include "chat/ui/bubble_row.h"

#include <QtQml/qqmlregistration.h>
#include <QIdentityProxyModel>
#include <QPointer>

class FeedFilterModel;

// The shown rows of a conversation as the message list's delegates read them: one role,
// `message`, carrying everything a row draws (see BubbleRow). Whatever the shown rows tell of a
// row reaches its delegate as one change of that value; rows come and go as the shown rows do.
class MessageRowsModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FeedFilterModel* shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    static constexpr int MessageRole = Qt::UserRole + 300;

    explicit MessageRowsModel(QObject* parent = nullptr);

    FeedFilterModel* shown() const { return _shown; }
    void setShown(FeedFilterModel* shown);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void shownChanged();

private:
    // Whether a role of the shown rows is part of the value.
    static bool _carried(int role);

    QPointer<FeedFilterModel> _shown;
};
