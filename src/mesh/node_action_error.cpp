/*
 * Builds the errors of node commands that cannot run: the factories supply only the reason, and
 * the constructor adds the prefix for what() while `message` stays bare.
 */
#include "mesh/node_action_error.h"

NodeActionError::NodeActionError(const QString& message)
    : std::runtime_error((QStringLiteral("Bad state: ") + message).toStdString()), _message(message) {}

NodeActionError NodeActionError::noLink() { return NodeActionError(QStringLiteral("нет соединения с нодой")); }

NodeActionError NodeActionError::ownNodeMissing() {
    return NodeActionError(QStringLiteral("своя нода ещё не загружена"));
}

NodeActionError NodeActionError::noOwnPosition() {
    return NodeActionError(QStringLiteral("у своей ноды нет координат"));
}
