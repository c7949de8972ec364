#pragma once

#include "kit/context_link.h"

#include "settings/node_db_actions.h"

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <optional>

class FileDialogs;

class SettingsContext;

// The data page: the node databases with export and deletion, the import of a node database, and
// the export and import of the application database. Each flow reports its outcome in a toast; a
// question goes to the page (`confirm`) and comes back through `answer`; the file dialogs answer
// without blocking the page. A flow whose page has
// gone (the model destroyed) finishes its file and database work silently.
class DataPageModel : public QObject, public ContextLink<SettingsContext> {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(NodeDbListModel* databases READ databases CONSTANT)

public:
    // Over the context's node databases and file dialogs (the platform's where it gives none).
    explicit DataPageModel(SettingsContext* context = nullptr, QObject* parent = nullptr);
    DataPageModel(NodeDbActions* actions, std::shared_ptr<FileDialogs> dialogs, QObject* parent);
    ~DataPageModel() override;

    NodeDbListModel* databases() const;

    // "1.5 МБ" from 1048576 bytes on (one decimal, a point); else whole KiB rounded up ("2 КБ").
    Q_INVOKABLE static QString sizeText(qint64 bytes);
    // The row's subtitle: the size, after "Открыта · " for the open database.
    Q_INVOKABLE static QString subtitle(qint64 bytes, bool active);

    Q_INVOKABLE void exportDb(quint32 nodeNum);
    Q_INVOKABLE void deleteDb(quint32 nodeNum, const QString& name);
    Q_INVOKABLE void importDb();
    Q_INVOKABLE void exportApp();
    Q_INVOKABLE void importApp();
    // The answer to the open question: true only for its action button.
    Q_INVOKABLE void answer(bool yes);

    // The toast of a failed import: a refusal of the store alone, else "Не удалось загрузить: ".
    static QString importFailureText(const std::exception& error);

signals:
    // A question with two buttons, "Отмена" and `action`.
    void confirm(const QString& title, const QString& text, const QString& action);
    void toast(const QString& text);

private:
    void contextSet() override;
    [[nodiscard]] QFuture<bool> _ask(const QString& title, const QString& text, const QString& action);
    void _save(const QByteArray& bytes, const QString& name, const QString& savedText);
    // The picked file's bytes, or a toast and none.
    std::optional<QByteArray> _read(const QString& path);
    void _importDbFile(const QString& path);
    void _importAppFile(const QString& path);

    QPointer<NodeDbActions> _actions;
    std::shared_ptr<FileDialogs> _dialogs;
    std::unique_ptr<QPromise<bool>> _question;
};
