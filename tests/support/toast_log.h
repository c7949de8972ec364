#pragma once

#include "kit/kit_services.h"
#include "kit/toasts.h"

#include <QObject>
#include <QStringList>

// Every toast shown in a queue from the log's making on, in order: the queue itself keeps only the
// last three, and closes each when its time is up.
class ToastLog {
public:
    explicit ToastLog(Toasts& toasts = KitServices::current().toasts()) : _toasts(toasts) {
        _connection = QObject::connect(
            &toasts, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    _texts.append(_toasts.data(_toasts.index(row), Toasts::TextRole).toString());
            });
    }
    ~ToastLog() { QObject::disconnect(_connection); }
    ToastLog(const ToastLog&) = delete;
    ToastLog& operator=(const ToastLog&) = delete;

    const QStringList& texts() const { return _texts; }
    bool contains(const QString& text) const { return _texts.contains(text); }
    // The texts joined, for a failure message.
    std::string joined() const { return _texts.join(QStringLiteral(" | ")).toStdString(); }

private:
    Toasts& _toasts;
    QMetaObject::Connection _connection;
    QStringList _texts;
};
