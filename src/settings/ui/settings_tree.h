#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One row of the settings tree.
struct SettingsTreeRow {
    enum class Action { go, hardwareIds };

    QString title;
    QString subtitle;
    QString glyph;  // code point of the icon font
    // The icon is drawn as its outline: the font has only the filled form of the outlined icon
    // this row shows.
    bool outlined = false;
    QString address;  // "/settings/…" for go
    Action action = Action::go;
    // The row shows a trailing text instead of the chevron (the mirror row).
    bool trailingText = false;
};

// One card of the settings tree: an optional title and its rows.
class SettingsTreeCard : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        GlyphRole,
        AddressRole,
        HardwareIdsRole,
        TrailingRole,
        OutlinedRole
    };

    SettingsTreeCard(QString title, QList<SettingsTreeRow> rows, QObject* parent = nullptr);

    const QString& title() const { return _title; }
    const QList<SettingsTreeRow>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The six cards of the tree in their order, each owned by `parent`.
    static QList<SettingsTreeCard*> makeTree(QObject* parent);

private:
    QString _title;
    QList<SettingsTreeRow> _rows;
};
