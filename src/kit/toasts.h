#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QJSValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class QJSEngine;
class QQmlEngine;

enum class ToastKind { info, success, error };

// How long a toast stays: 3000 ms plus 40 ms per UTF-16 unit of its text, at most 8000 ms.
std::chrono::milliseconds toastDuration(const QString& text);

// Short feedback messages shown over the whole window. The model holds the toasts on screen,
// newest first; at most three: a new one pushes out the oldest. The toast host draws them and
// closes each when its time is up.
class Toasts : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { Info = int(ToastKind::info), Success = int(ToastKind::success), Error = int(ToastKind::error) };
    Q_ENUM(Kind)
    enum Role { IdRole = Qt::UserRole + 1, TextRole, KindRole, DurationRole, TappableRole };

    static constexpr int maxShown = 3;

    // Not default-constructible, so that QML takes the process's toasts from create().
    explicit Toasts(QObject* parent);

    static Toasts* create(QQmlEngine* engine, QJSEngine* script);

    // Shows a toast; with `onTap` a click closes it and then runs the action. Returns its id.
    int show(const QString& text, ToastKind kind, std::function<void()> onTap = {});
    Q_INVOKABLE int show(const QString& text, int kind = Info, const QJSValue& onTap = QJSValue());
    Q_INVOKABLE int success(const QString& text) { return show(text, ToastKind::success); }
    Q_INVOKABLE int error(const QString& text) { return show(text, ToastKind::error); }

    // Closes a toast (its time is up, or its close button was pressed).
    Q_INVOKABLE void dismiss(int id);
    // A click on the toast: closes it, then runs its action if it has one.
    Q_INVOKABLE void activate(int id);
    Q_INVOKABLE static int durationMs(const QString& text) { return int(toastDuration(text).count()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Toast {
        int id = 0;
        QString text;
        ToastKind kind = ToastKind::info;
        std::function<void()> onTap;
    };
    const QList<Toast>& shown() const { return _toasts; }

private:
    int _rowOf(int id) const;

    QList<Toast> _toasts;
    int _nextId = 1;
};
