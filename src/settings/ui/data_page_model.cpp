/*
 * Exports, imports and deletes node databases and exports or imports the app settings, with the
 * work itself left to NodeDbActions. An operation here is a chain of futures: where needed a
 * question through _ask or a file dialog, then the action, then a toast. One question can be open
 * at a time; it lives in _question from _ask until answer() is called. Continuations are bound to
 * the page, so they do not run after it is gone, and those that start an action test _actions
 * again because time has passed since the first test.
 */
#include "settings/ui/data_page_model.h"

#include "app/provider_container.h"
#include "config/ui/file_dialogs.h"
#include "config/ui/platform_file_dialogs.h"
#include "core/proto/node_id.h"
#include "settings/node_db_actions.h"
#include "settings/ui/settings_context.h"
#include "store/node_dbs/node_db_error.h"
#include "store/sql/error_text.h"

#include <QDateTime>
#include <QFile>

#include <cmath>

// The platform's file dialogs where the context gives none.
DataPageModel::DataPageModel(SettingsContext* context, QObject* parent)
    : DataPageModel(nullptr, std::make_shared<PlatformFileDialogs>(), parent) {
    link(context);
}

void DataPageModel::contextSet() {
    _actions = &context()->container().nodeDbActionsProvider();
    // The platform dialogs set in the constructor stay unless the context brings its own.
    if (context()->files()) _dialogs = context()->files();
}

DataPageModel::DataPageModel(NodeDbActions* actions, std::shared_ptr<FileDialogs> dialogs, QObject* parent)
    : QObject(parent), _actions(actions), _dialogs(std::move(dialogs)) {}

// An open question ends cancelled with the page: its flow stops and the store takes it as no.
DataPageModel::~DataPageModel() = default;

NodeDbListModel* DataPageModel::databases() const { return _actions ? _actions->list() : nullptr; }

QString DataPageModel::sizeText(qint64 bytes) {
    // One decimal from 1048576 bytes up: 1572864 gives 1.5. Below that, kilobytes are rounded up,
    // so 1 byte shows as 1 and 1025 as 2, while 0 or a negative size shows as 0.
    if (bytes >= 1048576) return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" МБ");
    return QString::number((qMax<qint64>(bytes, 0) + 1023) / 1024) + QStringLiteral(" КБ");
}

QString DataPageModel::subtitle(qint64 bytes, bool active) {
    return (active ? QStringLiteral("Открыта · ") : QString()) + sizeText(bytes);
}

QString DataPageModel::importFailureText(const std::exception& error) {
    // A refusal with a reason of its own is shown in its own words; errors of kind file and other
    // exceptions get the general prefix.
    if (const auto* refused = dynamic_cast<const NodeDbError*>(&error);
        refused && refused->kind() != NodeDbError::Kind::file)
        return refused->message();
    return QStringLiteral("Не удалось загрузить: ") + errorText(error);
}

QFuture<bool> DataPageModel::_ask(const QString& title, const QString& text, const QString& action) {
    answer(false);  // a question still open is answered no
    _question = std::make_unique<QPromise<bool>>();
    // A QPromise must be started before it can take a result.
    _question->start();
    // Taken before confirm goes out: a slot may call answer() at once, and that moves the promise
    // out of _question.
    QFuture<bool> future = _question->future();
    emit confirm(title, text, action);
    return future;
}

void DataPageModel::answer(bool yes) {
    if (!_question) return;
    // Emptied before the result is given, because a continuation may run at once and ask the next
    // question; _ask would otherwise meet this promise still in place and replace it while it is
    // in use.
    std::unique_ptr<QPromise<bool>> question = std::move(_question);
    question->addResult(yes);
    question->finish();
}

void DataPageModel::_save(const QByteArray& bytes, const QString& name, const QString& savedText) {
    // The dialogs stay while their question is open, whatever becomes of the page.
    const std::shared_ptr<FileDialogs> dialogs = _dialogs;
    FileDialogs::saveToFile(*dialogs, bytes, name)
        .then(this,
              [this, dialogs, savedText](const std::optional<QString>& path) {
                  // No path means the dialog was cancelled, which passes without a toast.
                  if (path) emit toast(savedText);
              })
        .onFailed(this, [this](const std::exception& error) {
            emit toast(QStringLiteral("Не удалось сохранить: ") + errorText(error));
        });
}

std::optional<QByteArray> DataPageModel::_read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit toast(QStringLiteral("Не удалось загрузить: ") + file.errorString());
        return std::nullopt;
    }
    // An empty file still counts as read: the caller gets empty bytes, not nullopt.
    return file.readAll();
}

void DataPageModel::exportDb(quint32 nodeNum) {
    if (!_actions) return;
    _actions->exportDb(nodeNum)
        .then(this,
              [this, nodeNum](const QByteArray& bytes) {
                  // The time in the name is that of the finished export, not of the click.
                  _save(bytes, nodeDbExportName(nodeNum, QDateTime::currentDateTime()),
                        QStringLiteral("База сохранена"));
              })
        .onFailed(this, [this](const std::exception& error) {
            emit toast(QStringLiteral("Не удалось сохранить: ") + errorText(error));
        });
}

void DataPageModel::deleteDb(quint32 nodeNum, const QString& name) {
    if (!_actions) return;
    _ask(QStringLiteral("Удалить базу?"),
         name +
             QStringLiteral(": ноды, каналы и сообщения этой ноды будут удалены с устройства. Сама нода не изменится."),
         QStringLiteral("Удалить"))
        .then(this, [this, nodeNum](bool yes) {
            if (!yes || !_actions) return;
            // This future is not returned to the outer chain, so it needs its own failure handler.
            // Success shows no toast.
            _actions->deleteDb(nodeNum).onFailed(this, [this](const std::exception& error) {
                emit toast(QStringLiteral("Не удалось удалить: ") + errorText(error));
            });
        });
}

void DataPageModel::importDb() {
    if (!_actions) return;
    // Captured by the continuation to keep the dialogs alive until a path is chosen or refused.
    const std::shared_ptr<FileDialogs> dialogs = _dialogs;
    dialogs->choosePathToOpen(QStringLiteral("Импорт базы из файла"))
        .then(this, [this, dialogs](const std::optional<QString>& path) {
            if (path) _importDbFile(*path);
        });
}

void DataPageModel::_importDbFile(const QString& path) {
    if (!_actions) return;
    const std::optional<QByteArray> bytes = _read(path);
    if (!bytes) return;
    // The question may be asked after the page is gone; the answer is then no, and the replacement
    // is not confirmed.
    QPointer<DataPageModel> self = this;
    auto question = [self](quint32 nodeNum) -> QFuture<bool> {
        if (!self) return QtFuture::makeReadyFuture(false);
        return self->_ask(QStringLiteral("Заменить базу?"),
                          QStringLiteral("База ноды ") + nodeIdString(nodeNum) +
                              QStringLiteral(" уже есть. Заменить её данными из файла?"),
                          QStringLiteral("Заменить"));
    };
    _actions->importDb(*bytes, question)
        .then(this,
              [this](const std::optional<quint32>& nodeNum) {
                  // An empty result ends without a toast.
                  if (nodeNum)
                      emit toast(QStringLiteral("База ноды ") + nodeIdString(*nodeNum) +
                                 QStringLiteral(" загружена — откроется при подключении к этой ноде"));
              })
        .onFailed(this, [this](const std::exception& error) { emit toast(importFailureText(error)); });
}

void DataPageModel::exportApp() {
    if (!_actions) return;
    _ask(QStringLiteral("Экспорт настроек"),
         QStringLiteral("В файле будут адреса ваших нод и зеркала. Храните его у себя и никому не передавайте."),
         QStringLiteral("Сохранить"))
        .then(this, [this](bool yes) {
            if (!yes || !_actions) return;
            _actions->exportApp()
                .then(this,
                      [this](const QByteArray& bytes) {
                          // No node number: this export belongs to the app, not to one database.
                          _save(bytes, nodeDbExportName(std::nullopt, QDateTime::currentDateTime()),
                                QStringLiteral("Настройки сохранены"));
                      })
                .onFailed(this, [this](const std::exception& error) {
                    emit toast(QStringLiteral("Не удалось сохранить: ") + errorText(error));
                });
        });
}

void DataPageModel::importApp() {
    if (!_actions) return;
    // Here the question comes before the file is chosen; in importDb it comes after, as it has to
    // name the node.
    _ask(QStringLiteral("Импорт настроек"),
         QStringLiteral("Текущие настройки приложения и недавние подключения будут заменены данными из файла. Базы нод "
                        "не изменятся."),
         QStringLiteral("Выбрать файл"))
        .then(this, [this](bool yes) {
            if (!yes || !_actions) return;
            const std::shared_ptr<FileDialogs> dialogs = _dialogs;
            dialogs->choosePathToOpen(QStringLiteral("Импорт из файла"))
                .then(this, [this, dialogs](const std::optional<QString>& path) {
                    if (path) _importAppFile(*path);
                });
        });
}

void DataPageModel::_importAppFile(const QString& path) {
    if (!_actions) return;
    const std::optional<QByteArray> bytes = _read(path);
    if (!bytes) return;
    _actions->importApp(*bytes)
        .then(this,
              [this](int taken) {
                  // The number in brackets is what importApp returned, 0 included.
                  emit toast(QStringLiteral("Настройки загружены (") + QString::number(taken) + QStringLiteral(")"));
              })
        .onFailed(this, [this](const std::exception& error) { emit toast(importFailureText(error)); });
}
