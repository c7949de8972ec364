#pragma once

#include <QMetaObject>
#include <QQmlEngine>

class QObject;

// The objects through which the screens of one QML engine reach the program: each feature's
// context, attached to the engine by whoever runs the screens there (the shell for the window's
// engine, a test for its own), at most one of each type. An object the engine makes finds the
// context of its feature through its engine (from QQmlParserStatus::classBegin on, see
// ContextLink). A context that is destroyed is no longer found.
namespace enginecontext {

// Attaches `context` to `engine` in place of one of the same type (null: detaches that type).
void attach(QQmlEngine& engine, QObject* context, const QMetaObject& type);
template <class Context>
void attach(QQmlEngine& engine, Context* context) {
    attach(engine, context, Context::staticMetaObject);
}

// The context of that type attached to `engine`; null for none (or no engine).
QObject* find(const QQmlEngine* engine, const QMetaObject& type);
template <class Context>
Context* find(const QQmlEngine* engine) {
    return static_cast<Context*>(find(engine, Context::staticMetaObject));
}

// The context of that type of the engine that made `made`; null where no engine made it.
template <class Context>
Context* of(const QObject* made) {
    return made ? find<Context>(qmlEngine(made)) : nullptr;
}

}  // namespace enginecontext
