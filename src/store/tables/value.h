#pragma once

#include "store/tables/sql_expr.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// One column slot of a partial row: absent (the column is not written), present with a
// value, present as NULL, or present as an SQL expression (used by the update part of an
// upsert whose new value depends on the stored row or on the row that failed to insert).
//
// An absent slot takes the column default on insert and leaves the column unchanged on
// update; a present NULL writes SQL NULL.
template <class T>
class Value {
public:
    enum class State { absent, value, null, expression };

    Value() = default;
    Value(const T& value) : _state(State::value), _value(value) {}
    Value(T&& value) : _state(State::value), _value(std::move(value)) {}
    Value(std::nullopt_t) : _state(State::null) {}
    Value(const std::optional<T>& value) : _state(value ? State::value : State::null), _value(value.value_or(T{})) {}
    // Anything that converts to T without loss of meaning (string literals, narrower integers).
    template <class U>
    requires(std::is_convertible_v<U, T> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, std::nullopt_t> && !std::is_same_v<std::decay_t<U>, std::optional<T>> &&
             !std::is_same_v<std::decay_t<U>, Value<T>>) Value(U&& value)
        : _state(State::value), _value(T(std::forward<U>(value))) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }
    static Value sql(SqlExpr expr) {
        Value v;
        v._state = State::expression;
        v._expr = std::make_shared<const SqlExpr>(std::move(expr));
        return v;
    }

    State state() const { return _state; }
    bool isPresent() const { return _state != State::absent; }
    bool isAbsent() const { return _state == State::absent; }
    bool isNull() const { return _state == State::null; }
    bool hasValue() const { return _state == State::value; }
    bool isExpression() const { return _state == State::expression; }

    // The value; only meaningful when hasValue().
    const T& value() const { return _value; }
    // The value, or nothing when the slot is absent, NULL or an expression.
    std::optional<T> toOptional() const { return hasValue() ? std::optional<T>(_value) : std::nullopt; }
    // The expression; empty unless isExpression().
    const SqlExpr& expr() const {
        static const SqlExpr none;
        return _expr ? *_expr : none;
    }

    bool operator==(const Value& other) const {
        if (_state != other._state) return false;
        switch (_state) {
            case State::value:
                return _value == other._value;
            case State::expression:
                return expr() == other.expr();
            default:
                return true;
        }
    }

private:
    State _state = State::absent;
    T _value{};
    // Shared and rarely set: keeps the slot small, since partial rows are copied into every write.
    std::shared_ptr<const SqlExpr> _expr;
};
