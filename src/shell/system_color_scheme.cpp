/*
 * Tracks the desktop's dark preference over D-Bus. start() subscribes to the portal's change
 * signal and sends one asynchronous read; the reply and later signals both end in _take, which
 * unwraps the value and is the one place that changes _dark and announces it.
 */
#include "shell/system_color_scheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    // Each pass strips one layer, at most three: a variant holding a variant holding 1 takes two
    // passes, and the third stops at the plain number.
    for (int depth = 0; depth < 3; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

}  // namespace

SystemColorScheme::SystemColorScheme(const QDBusConnection& bus, QObject* parent) : QObject(parent), _bus(bus) {}

void SystemColorScheme::start() {
    if (_started || !_bus.isConnected()) return;
    _started = true;
    // Any sender: only the portal speaks this interface on this path.
    _bus.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(_onSettingChanged(QDBusMessage)));
    // Read after subscribing, so that a change between the two steps is not missed.
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // The watcher is a child of this object and dies with it. No answer within 5000 ms arrives as
    // an error message, which the type check below drops.
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(read, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;  // no portal: keep light
        _take(reply.arguments().first());
    });
}

void SystemColorScheme::_onSettingChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == kGroup && arguments[1].toString() == kKey)
        _take(arguments[2]);
}

void SystemColorScheme::_take(const QVariant& value) {
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    // A value that does not convert to a number counts as light, like 0 and 2; since _dark starts
    // false, such a first answer emits nothing.
    const bool dark = ok && scheme == 1;
    if (dark == _dark) return;
    _dark = dark;
    emit darkChanged(dark);
}
