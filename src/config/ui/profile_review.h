#pragma once

#include "config/profile_plan.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QSet>

// The review of a profile before it is written: one row per part of the profile that the plan
// holds, in the parts' order, with the titles of its steps; every part chosen except the security
// part. The notes follow the choice.
class ProfileReview : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the backup page")
    Q_PROPERTY(int count READ rowCount CONSTANT)
    // The security warning; empty when the plan has no security step.
    Q_PROPERTY(QString securityNote READ securityNote CONSTANT)
    // "Последними записываются: ..." while an after-commit step belongs to a chosen part.
    Q_PROPERTY(QString lastNote READ lastNote NOTIFY changed)
    Q_PROPERTY(QString skippedNote READ skippedNote CONSTANT)
    Q_PROPERTY(QString rebootNote READ rebootNote CONSTANT)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)

public:
    enum Role { SectionRole = Qt::UserRole + 1, LabelRole, StepsRole, ChosenRole };

    explicit ProfileReview(const ProfilePlan& plan, QObject* parent = nullptr);

    static QString label(ProfileSection section);

    const ProfilePlan& plan() const { return _plan; }
    const QList<ProfileSection>& sections() const { return _sections; }
    const QSet<ProfileSection>& chosen() const { return _chosen; }
    QString securityNote() const;
    QString lastNote() const;
    QString skippedNote() const;
    QString rebootNote() const { return QStringLiteral("После записи нода перезагрузится и подключение прервётся."); }
    bool canWrite() const { return !_chosen.isEmpty(); }

    Q_INVOKABLE void setChosen(int row, bool chosen);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    ProfilePlan _plan;
    QList<ProfileSection> _sections;
    QSet<ProfileSection> _chosen;
};
