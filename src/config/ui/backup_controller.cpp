/*
 * Moves the radio's configuration to and from profile files. Export collects the stored data,
 * builds the profile and hands its bytes to the save dialog. Import runs in stages: choose a path,
 * read and parse the file, compare it with the stored data into a plan, and offer that plan as a
 * review; write() then sends the parts chosen there. Two flags keep the stages apart: `_opening`
 * covers the time from the dialog to the review, `_busy` the writing. Continuations hold a
 * QPointer to the controller and test it before touching any state.
 */
#include "config/ui/backup_controller.h"

#include "config/admin_settings.h"
#include "config/config_format_error.h"
#include "config/device_profile.h"
#include "config/failure_text.h"
#include "config/ui/file_dialogs.h"
#include "settings/radio_config.h"
#include "store/app_database.h"
#include "store/live_sources.h"

#include <QFile>
#include <QPointer>

namespace {

// Reads at most one byte more than a profile may have, so that a huge file is refused without
// being read whole.
QByteArray _readProfileFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.read(deviceprofile::maxFileSize + 1);
    // A failed read can also return an empty or short array, so only the error state tells it from
    // a small file.
    if (file.error() != QFileDevice::NoError) throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

}  // namespace

BackupController::BackupController(ConfigContext* context, QObject* parent) : QObject(parent), ConfigLink(context) {
    if (context) contextSet();
}

void BackupController::contextSet() {
    // Without a complete program nothing is connected, and `changed` then does not follow the live
    // sources.
    if (!program().complete()) return;
    connect(program().sources, &LiveSources::ownNodeNumChanged, this, &BackupController::changed);
    connect(program().sources, &LiveSources::canSendChanged, this, &BackupController::changed);
}

bool BackupController::hasOwnNode() const { return program().sources && program().sources->ownNodeNum().has_value(); }

bool BackupController::canImport() const { return hasOwnNode() && !_busy && program().sources->canSend(); }

QString BackupController::progressLine(int done, int count, const QString& title) {
    return QString::number(done) + QStringLiteral(" / ") + QString::number(count) + QStringLiteral("  ") + title;
}

void BackupController::exportProfile() {
    if (!hasOwnNode() || !program().files) return;
    const quint32 own = *program().sources->ownNodeNum();
    const QPointer<BackupController> self(this);
    const std::shared_ptr<FileDialogs> files = program().files;
    // Taken once at the start, so the file name carries the day the export was asked for even if
    // collecting ends after midnight.
    const QDate date = today();
    // Must be called while an exception is being handled, since it takes the failure from
    // current_exception; both uses, the catch block below and the onFailed handler, meet this.
    auto fail = [self]() {
        const std::exception_ptr failure = std::current_exception();
        if (self) emit self->toast(QStringLiteral("Не удалось сохранить: ") + failureText(failure), 2);
    };
    QFuture<ProfileSource> source;
    try {
        source = deviceprofile::loadProfileSource(program().sources->database(), own);
    } catch (...) {
        fail();
        return;
    }
    // Saving returns a future of its own, so unwrap flattens the two levels and the next step
    // receives the path itself. No path means that nothing was saved, and the export ends without
    // a toast. A failure in any of the steps skips the rest and reaches the one handler at the
    // end.
    source
        .then(this,
              [files, date](const ProfileSource& collected) {
                  const durazodaze::DeviceProfile profile = deviceprofile::buildProfile(collected);
                  const QByteArray bytes = QByteArray::fromStdString(profile.SerializeAsString());
                  return FileDialogs::saveToFile(*files, bytes,
                                                 deviceprofile::profileFileName(collected.shortName, date));
              })
        .unwrap()
        .then(this,
              [self](const std::optional<QString>& path) {
                  if (self && path) emit self->toast(QStringLiteral("Настройки сохранены"), 1);
              })
        .onFailed(this, fail);
}

void BackupController::importProfile() {
    // `_opening` blocks a second dialog while one import is under way. Every way out of the import
    // has to clear it, otherwise the import stays blocked for the life of this controller.
    if (!hasOwnNode() || !program().files || _opening || _busy) return;
    _opening = true;
    const QPointer<BackupController> self(this);
    program()
        .files->choosePathToOpen(QStringLiteral("Импорт настроек"))
        .then(this,
              [self](const std::optional<QString>& path) {
                  if (!self) return;
                  if (!path) {
                      // The dialog gave no path: the import ends quietly.
                      self->_opening = false;
                      return;
                  }
                  QByteArray bytes;
                  try {
                      bytes = _readProfileFile(*path);
                  } catch (const std::exception& e) {
                      self->_opening = false;
                      emit self->toast(QStringLiteral("Не удалось открыть файл: ") + QString::fromUtf8(e.what()), 2);
                      return;
                  }
                  // `_opening` stays set here, because _planFile goes on asynchronously and clears
                  // it itself. An exception that it lets through lands in the onFailed below,
                  // which clears the flag too.
                  self->_planFile(bytes);
              })
        .onFailed(this, [self]() {
            const std::exception_ptr failure = std::current_exception();
            if (!self) return;
            self->_opening = false;
            emit self->toast(QStringLiteral("Не удалось открыть файл: ") + failureText(failure), 2);
        });
}

// Second half of the import: parses the bytes, then loads the stored data asynchronously to plan
// against it. It is entered with `_opening` set and clears it on each of its own exits.
void BackupController::_planFile(const QByteArray& bytes) {
    durazodaze::DeviceProfile profile;
    try {
        profile = deviceprofile::parseProfile(bytes);
    } catch (const ConfigFormatError& e) {
        _opening = false;
        emit toast(e.message(), 2);
        return;
    }
    // The own node number may have gone while the dialog was open, so it is tested again before it
    // is dereferenced.
    if (!hasOwnNode()) {
        _opening = false;
        return;
    }
    const quint32 own = *program().sources->ownNodeNum();
    StoredSection* securitySection = program().radioConfig->config(QStringLiteral("security"));
    // Stays empty unless a stored security section exists, so the plan can tell "not known" from a
    // section with default values.
    std::optional<durazodaze::Config_SecurityConfig> security;
    if (securitySection->config() && securitySection->config()->has_security())
        security = securitySection->config()->security();
    const QString firmware = program().radioConfig->ownDevice()->firmware();
    const QPointer<BackupController> self(this);
    deviceprofile::loadProfileSource(program().sources->database(), own)
        .then(this,
              [self, profile, security, firmware](const ProfileSource& source) {
                  if (!self) return;
                  self->_opening = false;
                  durazodaze::User user;
                  // Missing names become empty strings in the user that the plan is given.
                  user.set_long_name(source.longName.value_or(QString()).toStdString());
                  user.set_short_name(source.shortName.value_or(QString()).toStdString());
                  user.set_is_unmessagable(source.isUnmessagable);
                  const ProfilePlan plan =
                      deviceprofile::planProfile(profile, source.modules, firmware, user, security);
                  // An empty plan opens no review; the file parsed but held nothing to write.
                  if (plan.items.isEmpty()) {
                      emit self->toast(QStringLiteral("В файле нет настроек"), 2);
                      return;
                  }
                  // The review is set before the signal, so a page handling reviewRequested
                  // already finds it in `review`.
                  self->_setReview(new ProfileReview(plan, self));
                  emit self->reviewRequested();
              })
        .onFailed(this, [self]() {
            const std::exception_ptr failure = std::current_exception();
            if (!self) return;
            self->_opening = false;
            emit self->toast(QStringLiteral("Не удалось открыть файл: ") + failureText(failure), 2);
        });
}

void BackupController::dismissReview() { _setReview(nullptr); }

void BackupController::_setReview(ProfileReview* review) {
    if (review == _review) return;
    // deleteLater leaves the old object alive until control returns to the event loop, so a call
    // still running on it can finish. The pointer is replaced before the signal, so listeners read
    // the new value.
    if (_review) _review->deleteLater();
    _review = review;
    emit reviewChanged();
}

void BackupController::write() {
    if (!_review || !_review->canWrite() || _busy || !program().complete()) return;
    // The chosen items are copied out first, because the next line gives up the review that holds
    // the plan.
    const QList<ProfileItem> items = _review->plan().selected(_review->chosen());
    _setReview(nullptr);
    const AdminSettings* admin = program().admin;
    // From here canExport and canImport are false until one of the two endings below clears the
    // flag.
    _busy = true;
    _progress.clear();
    emit changed();
    const QPointer<BackupController> self(this);
    // applyProfile is given three callbacks: progress, sending and the pause between steps.
    // Progress may be reported after the page is gone, hence the test; sending captures only the
    // admin object and does not touch the controller.
    deviceprofile::applyProfile(
        items,
        [self](int done, int count, const QString& title) {
            if (!self) return;
            self->_progress = progressLine(done, count, title);
            emit self->changed();
        },
        [admin](const durazodaze::AdminMessage& message) { return admin->send(message); }, pause)
        .then(this,
              [self](const ProfileResult& result) {
                  if (!self) return;
                  self->_busy = false;
                  self->_progress.clear();
                  emit self->changed();
                  // The order of the tests matters. Full success comes first; a result that is not
                  // ok but names no failed step means the main part was written and some items
                  // were not confirmed, listed as "A, B"; otherwise writing stopped at the named
                  // step, and `committed` decides whether the toast adds that the main part was
                  // saved.
                  if (result.ok()) {
                      emit self->toast(QStringLiteral("Настройки записаны, нода перезагрузится"), 1);
                  } else if (!result.failedStep) {
                      emit self->toast(QStringLiteral("Основное записано. Не записано (нода перезагрузилась): ") +
                                           result.unconfirmed.join(QStringLiteral(", ")) +
                                           QStringLiteral(" — задайте вручную"),
                                       2);
                  } else {
                      emit self->toast(QStringLiteral("Остановлено на «") + *result.failedStep + QStringLiteral("»") +
                                           (result.committed ? QStringLiteral(" (основное сохранено)") : QString()),
                                       2);
                  }
              })
        .onFailed(this, [self]() {
            const std::exception_ptr failure = std::current_exception();
            if (!self) return;
            // The same reset as in the normal ending; without it a failure would leave the page
            // busy.
            self->_busy = false;
            self->_progress.clear();
            emit self->changed();
            emit self->toast(QStringLiteral("Не удалось записать: ") + failureText(failure), 2);
        });
}
