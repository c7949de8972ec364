/*
 * Computes the radio's colour and text from the session's current state at each call, so no copy
 * can go stale; with no radio the state is idle. The unread total and update flag are pushed in,
 * and signal only when they change.
 */
#include "shell/shell_status.h"

#include "core/radio/radio_session.h"
#include "kit/kit.h"
#include "shell/link_status.h"
#include "shell/shell_services.h"

#include <QJSEngine>

ShellStatus::ShellStatus(RadioSession* radio, QObject* parent) : QObject(parent), _radio(radio) {
    if (_radio) connect(_radio, &RadioSession::stateChanged, this, &ShellStatus::radioChanged);
}

ShellStatus* ShellStatus::create(QQmlEngine*, QJSEngine*) {
    ShellStatus* status = &ShellServices::current().status();
    // ShellServices holds this object in a unique_ptr; without this the QML engine would take it
    // as its own and delete it too.
    QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    return status;
}

RadioState ShellStatus::state() const { return _radio ? _radio->state() : RadioState::idle; }

QColor ShellStatus::stateColor() const { return radioStateColor(state()); }

QString ShellStatus::stateText() const { return radioStateTooltip(state()); }

QString ShellStatus::chatBadge() const { return kit::badgeText(_unread); }

void ShellStatus::setUnreadTotal(int total) {
    if (total == _unread) return;
    _unread = total;
    emit unreadTotalChanged();
}

void ShellStatus::setUpdateAvailable(bool available) {
    if (available == _update) return;
    _update = available;
    emit updateAvailableChanged();
}
