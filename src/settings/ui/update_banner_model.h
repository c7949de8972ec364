/*
 * Two models through which QML shows a newer release. The banner keeps its own copies of what the
 * badge announces; apart from `notes`, its properties are computed from them and share the signal
 * `changed`. The notes list is one object for the banner's whole life, so its property is constant
 * and new content shows through row signals.
 */
#pragma once

#include "kit/context_link.h"

#include "app/release_notes.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QUrl>

class ProviderContainer;
class UpdateBadge;

// The blocks of release notes for the notes sheet.
class ReleaseNotesModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole };

    using QAbstractListModel::QAbstractListModel;

    void setNotes(const ReleaseNotes& notes);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<NotesBlock> _blocks;
};

class SettingsContext;

// The banner above the settings tree that announces a newer release, with its notes sheet.
class UpdateBannerModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY changed)
    Q_PROPERTY(ReleaseNotesModel* notes READ notes CONSTANT)

public:
    explicit UpdateBannerModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    UpdateBannerModel(ProviderContainer* providers, QObject* parent);

    // An empty version stands for "nothing to announce", so no separate flag can fall out of step
    // with it.
    bool shown() const { return !_version.isEmpty(); }
    QString title() const { return shown() ? QStringLiteral("Вышла версия ") + _version : QString(); }
    const QString& version() const { return _version; }
    QString summary() const { return _notes.summary(); }
    bool hasNotes() const { return !_notes.isEmpty(); }
    // Points to a member, so it is valid only as long as this model and must not be deleted by the
    // caller.
    ReleaseNotesModel* notes() { return &_notesModel; }

    // "Не напоминать": hides the banner until another version is found.
    Q_INVOKABLE void dismiss();
    // "Скачать": the release page in the system browser.
    Q_INVOKABLE void download();

signals:
    void changed();

private:
    void contextSet() override;
    void _bind(ProviderContainer* providers);
    void _update();

    // Not owned. If the badge is destroyed first this turns null, and `dismiss` then does nothing.
    QPointer<UpdateBadge> _badge;
    QString _version;
    QUrl _page;
    // Kept beside the list model because the summary and the comparison in `_update` need the
    // parsed notes.
    ReleaseNotes _notes;
    ReleaseNotesModel _notesModel;
};
