/*
 * Turns exceptions into text; what() of a std::exception is read as UTF-8.
 */
#include "store/sql/error_text.h"

#include "core/async/future_outcome.h"

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString errorText(const std::exception_ptr& error) { return failureMessage(error); }
