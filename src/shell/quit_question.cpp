/*
 * Makes the last try to store waiting frames and turns the number left over into a decision.
 * confirm() either lets the end through or opens the question and returns a future that answer()
 * completes. settleAtExit() serves the ends that were never let through, and _settled keeps it
 * from trying again after one that was.
 */
#include "shell/quit_question.h"

#include "core/async/future_outcome.h"
#include "core/radio/journal.h"
#include "shell/shell_services.h"

#include <QEventLoop>
#include <QJSEngine>
#include <QPromise>

QuitQuestion::QuitQuestion(QObject* parent) : QObject(parent) {}

QuitQuestion::~QuitQuestion() {
    // Whoever still waits for the future gets "stay" instead of waiting for ever.
    if (_pending) answer(false);
}

QuitQuestion* QuitQuestion::create(QQmlEngine*, QJSEngine*) {
    QuitQuestion* question = &ShellServices::current().quitQuestion();
    // The object belongs to the shell services; without this the QML engine could delete it.
    QJSEngine::setObjectOwnership(question, QJSEngine::CppOwnership);
    return question;
}

QString QuitQuestion::textFor(int lost) {
    return QStringLiteral("Не сохранено принятых пакетов: %1. Выйти всё равно?").arg(lost);
}

void QuitQuestion::setViewReady(bool ready) {
    if (_viewReady == ready) return;
    _viewReady = ready;
    emit viewReadyChanged();
}

QFuture<bool> QuitQuestion::confirm() {
    if (!_store) return QtFuture::makeReadyFuture(true);
    // Already on screen for an earlier request: that one decides.
    if (_pending) return QtFuture::makeReadyFuture(false);
    return _store()
        .then(this,
              [this](int lost) -> QFuture<bool> {
                  if (lost <= 0) {
                      _settled = true;
                      return QtFuture::makeReadyFuture(true);
                  }
                  if (!_viewReady || !_windowShown || !_windowShown()) {
                      _journalLoss(lost);
                      _settled = true;
                      return QtFuture::makeReadyFuture(true);
                  }
                  // Asked again because two requests can both pass the first check while their
                  // tries run. The later one to get here is refused.
                  if (_pending) return QtFuture::makeReadyFuture(false);
                  _lost = lost;
                  _pending = std::make_shared<QPromise<bool>>();
                  _pending->start();
                  QFuture<bool> asked = _pending->future();
                  emit openChanged();
                  return asked;
              })
        .unwrap();
}

void QuitQuestion::settleAtExit() {
    if (_settled || !_store) return;
    // Set before waiting, since the local loop below may run code that calls this again.
    _settled = true;
    QFuture<int> tried = _store();
    if (!tried.isFinished()) {
        // The future may need events to finish, so a loop of its own delivers them here.
        QEventLoop loop;
        whenFinished(tried, &loop, [&loop](const QFuture<int>&) { loop.quit(); });
        loop.exec();
    }
    // A try that failed has no result to read and leaves no line.
    if (tried.isValid() && tried.resultCount() > 0 && tried.result() > 0) _journalLoss(tried.result());
}

void QuitQuestion::answer(bool quit) {
    if (!_pending) return;
    // Taken out first: finishing the promise may run the waiting code at once, and that code must
    // already find the question closed.
    auto pending = std::move(_pending);
    if (quit) _settled = true;
    pending->addResult(quit);
    pending->finish();
    emit openChanged();
}

void QuitQuestion::_journalLoss(int lost) {
    if (_journal)
        _journal->add(JournalKind::error, QStringLiteral("Выход: не сохранено принятых пакетов: %1").arg(lost));
}
