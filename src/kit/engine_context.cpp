#include "kit/engine_context.h"

#include <QByteArray>
#include <QPointer>
#include <QVariant>

namespace {

// The engine holds each context as a guarded pointer in a property named after its type.
QByteArray propertyName(const QMetaObject& type) { return QByteArray("tarvolt.context.") + type.className(); }

}  // namespace

namespace enginecontext {

void attach(QQmlEngine& engine, QObject* context, const QMetaObject& type) {
    engine.setProperty(propertyName(type).constData(),
                       context ? QVariant::fromValue(QPointer<QObject>(context)) : QVariant());
}

QObject* find(const QQmlEngine* engine, const QMetaObject& type) {
    if (!engine) return nullptr;
    return engine->property(propertyName(type).constData()).value<QPointer<QObject>>().data();
}

}  // namespace enginecontext
