/*
 * Keeps a list model of toasts with the newest at row 0 and announces each insertion and removal
 * to attached views. Both show() overloads end in the same insertion, which hands out the id that
 * dismiss() and activate() later look up. Ids come from a growing counter rather than the row,
 * because rows shift with each new toast.
 */
#include "kit/toasts.h"

#include "kit/kit_services.h"

#include <QJSEngine>

#include <algorithm>

std::chrono::milliseconds toastDuration(const QString& text) {
    // For example, 50 units give 5000 ms, and 125 or more reach the 8000 ms cap.
    const qint64 ms = 3000 + 40 * qint64(text.size());
    return std::chrono::milliseconds(std::clamp<qint64>(ms, 3000, 8000));
}

Toasts::Toasts(QObject* parent) : QAbstractListModel(parent) {}

Toasts* Toasts::create(QQmlEngine*, QJSEngine*) {
    Toasts* toasts = &KitServices::current().toasts();
    QJSEngine::setObjectOwnership(toasts, QJSEngine::CppOwnership);
    return toasts;
}

int Toasts::show(const QString& text, ToastKind kind, std::function<void()> onTap) {
    Toast toast{_nextId++, text, kind, std::move(onTap)};
    beginInsertRows({}, 0, 0);
    _toasts.prepend(std::move(toast));
    endInsertRows();
    // Trims from the end after inserting, so a fourth toast removes the oldest, at row 3.
    while (_toasts.size() > maxShown) {
        const int last = int(_toasts.size()) - 1;
        beginRemoveRows({}, last, last);
        _toasts.removeLast();
        endRemoveRows();
    }
    return _toasts.first().id;
}

int Toasts::show(const QString& text, int kind, const QJSValue& onTap) {
    // A number that matches neither success nor error becomes info.
    const ToastKind k = kind == Success ? ToastKind::success : kind == Error ? ToastKind::error : ToastKind::info;
    std::function<void()> action;
    if (onTap.isCallable()) action = [onTap]() mutable { onTap.call(); };
    return show(text, k, std::move(action));
}

int Toasts::_rowOf(int id) const {
    for (int row = 0; row < _toasts.size(); ++row)
        if (_toasts[row].id == id) return row;
    return -1;
}

void Toasts::dismiss(int id) {
    const int row = _rowOf(id);
    // The toast may already be gone, pushed out by newer ones; then nothing happens.
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    _toasts.removeAt(row);
    endRemoveRows();
}

void Toasts::activate(int id) {
    const int row = _rowOf(id);
    if (row < 0) return;
    // Copied because dismiss() destroys the entry; closing first also means that an action showing
    // a new toast finds this one gone.
    std::function<void()> action = _toasts[row].onTap;
    dismiss(id);
    if (action) action();
}

int Toasts::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_toasts.size()); }

QVariant Toasts::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _toasts.size()) return {};
    const Toast& toast = _toasts[index.row()];
    switch (role) {
        case IdRole:
            return toast.id;
        case TextRole:
            return toast.text;
        case KindRole:
            return int(toast.kind);
        case DurationRole:
            return durationMs(toast.text);
        case TappableRole:
            return bool(toast.onTap);
        default:
            return {};
    }
}

QHash<int, QByteArray> Toasts::roleNames() const {
    return {{IdRole, "toastId"},
            {TextRole, "text"},
            {KindRole, "kind"},
            {DurationRole, "duration"},
            {TappableRole, "tappable"}};
}
