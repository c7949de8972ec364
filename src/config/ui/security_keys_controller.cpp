#include "config/ui/security_keys_controller.h"

#include "config/config_format_error.h"
#include "config/failure_text.h"
#include "config/key_backup_file.h"
#include "config/key_backup_store.h"
#include "config/security_key.h"
#include "config/settings_form.h"
#include "config/ui/file_dialogs.h"
#include "core/async/future_outcome.h"
#include "settings/radio_config.h"
#include "store/live_sources.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>

namespace {

const QString privateKeyField = QStringLiteral("privateKey");

}  // namespace

SecurityKeysController::SecurityKeysController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    if (context) contextSet();
}

void SecurityKeysController::contextSet() {
    LiveSources* sources = program().sources;
    if (!sources) return;
    _own = sources->ownNodeNum();
    connect(sources, &LiveSources::ownNodeNumChanged, this, [this, sources] {
        _own = sources->ownNodeNum();
        emit changed();
    });
}

SecurityKeysController::~SecurityKeysController() = default;

void SecurityKeysController::setForm(SettingsFormModel* form) {
    if (_form == form) return;
    if (_form) disconnect(_form, nullptr, this, nullptr);
    _form = form;
    if (_form) connect(_form, &SettingsFormModel::formChanged, this, &SecurityKeysController::_follow);
    emit formChanged();
    _follow();
}

bool SecurityKeysController::_active() const { return _own.has_value() && _form && !_form->saving(); }

QString SecurityKeysController::_privateKey() const {
    if (!_form) return {};
    const FieldValue value = _form->form().value(privateKeyField);
    return value.isText() ? value.toText() : QString();
}

bool SecurityKeysController::_validKey() const { return SecurityKey::decode(_privateKey()).has_value(); }

bool SecurityKeysController::canRegenerate() const { return _form && !_form->saving(); }

QString SecurityKeysController::exportFileName() const { return _own ? KeyBackupFile::fileName(*_own) : QString(); }

std::optional<QString> SecurityKeysController::_ownName() const {
    const ConfigContext::Values& linked = program();
    if (!linked.radioConfig || !linked.radioConfig->ownNode()->present()) return std::nullopt;
    return linked.radioConfig->ownNode()->longName();
}

void SecurityKeysController::_follow() {
    const QString key = _privateKey();
    if (key != _keyShown) {
        _keyShown = key;
        _publicKey.clear();
        if (const std::optional<QByteArray> bytes = SecurityKey::decode(key)) {
            onOutcome(SecurityKey::publicFor(*bytes), this,
                      [this, key](std::optional<std::optional<QByteArray>> pub, std::exception_ptr) {
                          if (key != _keyShown) return;  // the form moved on meanwhile
                          _publicKey = pub && *pub ? SecurityKey::encode(**pub) : QString();
                          emit changed();
                      });
        }
    }
    emit changed();
}

QString SecurityKeysController::optionText(const KeyBackup& backup) {
    const QDate day = backup.time.toLocalTime().date();
    return backup.label() + QStringLiteral(", резервное копирование ") +
           QLocale::c().toString(day, QStringLiteral("ddd, MMM d"));
}

void SecurityKeysController::copyPublicKey() {
    if (_publicKey.isEmpty()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(_publicKey);
    emit toast(QStringLiteral("Скопировано"), Success);
}

void SecurityKeysController::regenerate() {
    if (!canRegenerate()) return;
    try {
        _form->form().set(privateKeyField, SecurityKey::encode(SecurityKey::generatePrivate()));
    } catch (const std::exception& failure) {
        emit toast(QStringLiteral("Не удалось создать ключ: ") + QString::fromUtf8(failure.what()), Error);
    }
}

void SecurityKeysController::backUp() {
    const ConfigContext::Values& linked = program();
    if (!canBackUp() || !linked.keyBackups) return;
    onOutcome(linked.keyBackups()->save(*_own, _privateKey(), _ownName()), this,
              [this](std::optional<std::optional<KeyBackup>>, std::exception_ptr failure) {
                  if (failure)
                      emit toast(QStringLiteral("Не удалось сохранить: ") + failureText(failure), Info);
                  else
                      emit toast(QStringLiteral("Ключи надежно сохранены"), Info);
              });
}

void SecurityKeysController::_put(const KeyBackup& backup, bool own) {
    if (!_form) return;
    _form->form().set(privateKeyField, backup.priv);
    if (own)
        emit toast(QStringLiteral("Ключ восстановлен — сохраните настройки"), Info);
    else
        emit toast(QStringLiteral("Ключ ") + backup.label() +
                       QStringLiteral(" подставлен — сохраните настройки. Ставьте ключ только на ту ноду, с которой "
                                      "он снят"),
                   Info);
}

void SecurityKeysController::restore() {
    const ConfigContext::Values& linked = program();
    if (!canRestore() || !linked.keyBackups) return;
    const quint32 own = *_own;
    onOutcome(linked.keyBackups()->all(), this,
              [this, own](std::optional<QList<KeyBackup>> backups, std::exception_ptr failure) {
                  if (failure) {
                      emit toast(QStringLiteral("Не удалось восстановить ключи из резервной копии"), Info);
                      return;
                  }
                  if (backups->isEmpty()) {
                      emit toast(QStringLiteral("Для этой ноды не найдено резервной копии ключа"), Info);
                      return;
                  }
                  for (const KeyBackup& backup : *backups) {
                      if (backup.num == own) {
                          _put(backup, true);
                          return;
                      }
                  }
                  _pick(QStringLiteral("Выбери резервную копию для восстановления этой ноды. Сброс настроек или "
                                       "новый ключ меняет ID узла, поэтому старые резервные копии остаются под старым "
                                       "ID. Восстанавливай только резервную копию, взятую с этого же устройства: "
                                       "другой ключ дает обеим радиоустройствам одинаковый идентификатор."),
                        *backups, [this](const KeyBackup& chosen) { _put(chosen, true); });
              });
}

void SecurityKeysController::exportToFile() {
    const ConfigContext::Values& linked = program();
    if (!canExport() || !linked.files) return;
    const std::shared_ptr<FileDialogs> files = linked.files;
    const QString name = exportFileName();
    onOutcome(
        KeyBackup::make(*_own, _privateKey(), _ownName()), this,
        [this, files, name](std::optional<std::optional<KeyBackup>> backup, std::exception_ptr failure) {
            if (failure) {
                emit toast(QStringLiteral("Не удалось сохранить: ") + failureText(failure), Info);
                return;
            }
            if (!*backup) return;
            // The program's one save step: the key reaches the disk readable by the owner
            // only, and as a whole or not at all.
            QFuture<std::optional<QString>> saved;
            try {
                saved = FileDialogs::saveToFile(*files, KeyBackupFile::encode({**backup}), name);
            } catch (...) {
                emit toast(QStringLiteral("Не удалось сохранить: ") + failureText(std::current_exception()), Info);
                return;
            }
            onOutcome(saved, this, [this](std::optional<std::optional<QString>> path, std::exception_ptr failure) {
                if (failure)
                    emit toast(QStringLiteral("Не удалось сохранить: ") + failureText(failure), Info);
                else if (*path)
                    emit toast(QStringLiteral("Ключи сохранены в файл. Храните его в надёжном месте"), Info);
            });
        });
}

void SecurityKeysController::importFromFile() {
    const ConfigContext::Values& linked = program();
    if (!canImport() || !linked.files) return;
    const quint32 own = *_own;
    whenFinished(linked.files->choosePathToOpen(QStringLiteral("Загрузить из файла")), this,
                 [this, own](const QFuture<std::optional<QString>>& chosen) {
                     if (const std::exception_ptr failure = failureOf(chosen)) {
                         emit toast(QStringLiteral("Не удалось прочитать файл: ") + failureText(failure), Info);
                         return;
                     }
                     if (const std::optional<QString> path = chosen.result()) _importPath(*path, own);
                 });
}

void SecurityKeysController::_importPath(const QString& path, quint32 own) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        emit toast(QStringLiteral("Не удалось прочитать файл: ") + in.errorString(), Info);
        return;
    }
    // One byte more than a key file may hold tells a file that is too big without reading it whole.
    const QByteArray bytes = in.read(KeyBackupFile::maxFileSize + 1);
    if (in.error() != QFileDevice::NoError) {
        emit toast(QStringLiteral("Не удалось прочитать файл: ") + in.errorString(), Info);
        return;
    }
    QList<KeyBackup> backups;
    try {
        backups = KeyBackupFile::decode(bytes);
    } catch (const ConfigFormatError& error) {
        emit toast(QString::fromUtf8(error.what()), Info);
        return;
    } catch (const std::exception& error) {
        emit toast(QStringLiteral("Не удалось прочитать файл: ") + QString::fromUtf8(error.what()), Info);
        return;
    }
    for (const KeyBackup& backup : backups) {
        if (backup.num == own) {
            _put(backup, true);
            return;
        }
    }
    if (backups.size() == 1) {
        _put(backups.first(), false);
        return;
    }
    _pick(QStringLiteral("Выбери ключ для восстановления"), backups,
          [this](const KeyBackup& chosen) { _put(chosen, false); });
}

void SecurityKeysController::deleteBackup() {
    const ConfigContext::Values& linked = program();
    if (!canDelete() || !linked.keyBackups) return;
    KeyBackupStore* store = linked.keyBackups();
    onOutcome(store->all(), this, [this, store](std::optional<QList<KeyBackup>> backups, std::exception_ptr failure) {
        // A secure store that cannot be read ends here with its text, like the other failures.
        if (failure) {
            emit toast(QStringLiteral("Не удалось удалить: ") + failureText(failure), Info);
            return;
        }
        if (backups->isEmpty()) {
            emit toast(QStringLiteral("Для этой ноды не найдено резервной копии ключа"), Info);
            return;
        }
        _pick(QStringLiteral("Выбери резервную копию зашифрованного ключа для удаления с этого устройства. Это не "
                             "может быть отменено."),
              *backups, [this, store](const KeyBackup& chosen) {
                  onOutcome(store->remove(chosen.num), this, [this](std::exception_ptr failure) {
                      if (failure)
                          emit toast(QStringLiteral("Не удалось удалить: ") + failureText(failure), Info);
                      else
                          emit toast(QStringLiteral("Резервная копия ключа удалена"), Info);
                  });
              });
    });
}

void SecurityKeysController::_pick(const QString& title, const QList<KeyBackup>& backups,
                                   std::function<void(const KeyBackup&)> then) {
    _choices = backups;
    _chosen = std::move(then);
    QStringList options;
    for (const KeyBackup& backup : backups) options.append(optionText(backup));
    emit pickRequested(title, options);
}

void SecurityKeysController::choose(int index) {
    const QList<KeyBackup> choices = std::exchange(_choices, {});
    const auto then = std::exchange(_chosen, {});
    if (index < 0 || index >= choices.size() || !then) return;
    then(choices[index]);
}
