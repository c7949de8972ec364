/*
 * Turns the outcome of a dialog into a future. ask() either answers at once or makes the promise
 * in _pending, and that pointer being set is what isOpen() reports to the view. answer() and
 * dismiss() both end in _resolve(), which completes the promise; the continuation in ask() then
 * writes the settings and passes the answer on.
 */
#include "shell/close_question.h"

#include "app/provider_container.h"
#include "shell/shell_services.h"
#include "store/app_settings.h"

#include <QJSEngine>
#include <QPromise>

CloseQuestion::CloseQuestion(QObject* parent) : QObject(parent) {}

CloseQuestion::~CloseQuestion() {
    if (_pending) _resolve(std::nullopt);
}

CloseQuestion* CloseQuestion::create(QQmlEngine*, QJSEngine*) {
    CloseQuestion* question = &ShellServices::current().closeQuestion();
    QJSEngine::setObjectOwnership(question, QJSEngine::CppOwnership);
    return question;
}

QString CloseQuestion::text() {
    return QStringLiteral(
        "Приложение продолжит работать в фоне: принимать сообщения и держать связь с нодой. "
        "Вернуть окно — значок в трее, выйти — «Выход» в его меню. Изменить это можно в настройках приложения.");
}

void CloseQuestion::setViewReady(bool ready) {
    if (_viewReady == ready) return;
    _viewReady = ready;
    emit viewReadyChanged();
}

QFuture<std::optional<bool>> CloseQuestion::ask() {
    if (_providers && _providers->appSettings().appTrayAsked())
        return QtFuture::makeReadyFuture(std::optional<bool>(true));
    if (!_viewReady) return QtFuture::makeReadyFuture(std::optional<bool>(true));
    // Already on screen for an earlier close: that one gets the answer.
    if (_pending) return QtFuture::makeReadyFuture(std::optional<bool>());
    _pending = std::make_shared<QPromise<std::optional<bool>>>();
    _pending->start();
    // Taken before openChanged: a slot that answers straight away makes _resolve() empty _pending.
    QFuture<std::optional<bool>> asked = _pending->future();
    emit openChanged();
    // Once answered both writes are done before the answer is acted on: "Выйти" ends the program.
    return asked
        .then(this,
              [this](std::optional<bool> answer) -> QFuture<std::optional<bool>> {
                  // A dismissal writes nothing, which is why the question returns at the next
                  // close.
                  if (!answer || !_providers) return QtFuture::makeReadyFuture(answer);
                  AppSettings& values = _providers->appSettings();
                  QFuture<void> written = values.saveAppTrayAsked(true);
                  if (!*answer)
                      written = written.then(this, [&values] { return values.saveAppCloseToTray(false); }).unwrap();
                  // A failed write does not hold up the close: the user's answer is passed on
                  // either way.
                  return written.then([answer] { return answer; }).onFailed([answer] { return answer; });
              })
        .unwrap();
}

void CloseQuestion::answer(bool toTray) { _resolve(toTray); }

void CloseQuestion::dismiss() { _resolve(std::nullopt); }

void CloseQuestion::_resolve(std::optional<bool> answer) {
    if (!_pending) return;
    // Moved out before the promise finishes, so whatever runs on the answer finds the question
    // closed, and a second answer ends at the check above.
    auto pending = std::move(_pending);
    pending->addResult(answer);
    pending->finish();
    emit openChanged();
}
