/*
 * Keeps the message as UTF-8 too, because what() returns a pointer into those bytes.
 */
#include "report/report_error.h"

// The parameter is moved from, so the bytes come from _message, which must stay declared before
// _what.
ReportError::ReportError(QString message) : _message(std::move(message)), _what(_message.toUtf8()) {}
