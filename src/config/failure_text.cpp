/*
 * Hands the exception pointer to failureMessage and returns its text unchanged.
 */
#include "config/failure_text.h"

#include "core/async/future_outcome.h"

#include <QString>

QString failureText(const std::exception_ptr& failure) { return failureMessage(failure); }
