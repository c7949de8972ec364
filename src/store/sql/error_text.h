#pragma once

#include <QString>

#include <exception>

// The text of a failure for a journal line or an error shown to the user: the message of the
// exception (our error types carry their message as what()). The pointer's text is
// failureMessage's, under the name the store's callers use.
QString errorText(const std::exception& error);
QString errorText(const std::exception_ptr& error);
