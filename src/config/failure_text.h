#pragma once

#include <QString>

#include <exception>

// The text a screen shows for a failure (a SaveError carries its message as what()): the
// configuration's name for failureMessage.
QString failureText(const std::exception_ptr& failure);
