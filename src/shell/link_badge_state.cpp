/*
 * Gathers the radio session, the linked node, the mirror level and the storage warning into one
 * state for QML. The first two are read afresh in the getters, the others are pushed in by
 * setters, and one changed signal covers them all, so bindings re-read everything.
 */
#include "shell/link_badge_state.h"

#include "core/radio/radio_session.h"
#include "shell/app_router.h"
#include "shell/linked_node.h"
#include "shell/shell_services.h"

#include <QJSEngine>

LinkBadgeState::LinkBadgeState(AppRouter& router, RadioSession* radio, LinkedNode* node, QObject* parent)
    : QObject(parent), _router(router), _radio(radio), _node(node) {
    if (_radio) connect(_radio, &RadioSession::stateChanged, this, &LinkBadgeState::changed);
    if (_node) connect(_node, &LinkedNode::changed, this, &LinkBadgeState::changed);
}

LinkBadgeState* LinkBadgeState::create(QQmlEngine*, QJSEngine*) {
    LinkBadgeState* state = &ShellServices::current().linkBadge();
    // The object belongs to the shell services; without this mark the QML engine would take it as
    // its own and delete it.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

void LinkBadgeState::setMirrorLevel(const std::optional<LinkLevel>& level) {
    // An equal level emits nothing, which spares the bindings a needless update.
    if (level == _mirror) return;
    _mirror = level;
    emit changed();
}

void LinkBadgeState::setStoreProblem(const QString& text) {
    if (text == _storeProblem) return;
    _storeProblem = text;
    emit changed();
}

QString LinkBadgeState::shortName() const {
    if (!_node || !_node->node()) return {};
    return _node->node()->shortName;
}

// Without a session the radio counts as idle, which gives disconnected.
LinkLevel LinkBadgeState::radioLevel() const { return linkLevel(_radio ? _radio->state() : RadioState::idle); }

QString LinkBadgeState::radioTooltip() const {
    if (!_node || !_node->node()) return {};
    return radioLinkTooltip(_node->node()->longName, _node->node()->shortName, radioLevel());
}

void LinkBadgeState::openRadio() { _router.go(QStringLiteral("/connection")); }

void LinkBadgeState::openMirror() { _router.go(QStringLiteral("/settings/mirror")); }
