#pragma once

#include "core/async/future_outcome.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <utility>

// What a list fed by a live query knows besides its rows: whether the query has delivered once,
// and the text of its last failure. The list applies the rows itself (row-level changes, see
// KeyedListModel) and tells this state what happened:
//
//   [this](const QList<Row>& rows) { applyRows(rows); if (_live.delivered()) emit readyChanged(); }
//   [this](std::exception_ptr failure) { _live.failed(failure); emit readyChanged(); }
class LiveListState {
public:
    bool ready() const { return _ready; }
    const QString& error() const { return _error; }

    // A result arrived: an earlier failure is forgotten. True for the first result.
    bool delivered() {
        _error.clear();
        return !std::exchange(_ready, true);
    }

    // The query failed: its text.
    void failed(std::exception_ptr failure) { _error = failureMessage(failure); }

private:
    bool _ready = false;
    QString _error;
};

// A row's optional value for a model role: the value, or an invalid QVariant when absent.
template <class T>
QVariant optionalVariant(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}
