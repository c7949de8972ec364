#pragma once

#include <QString>

#include <exception>

// The text a screen shows for a failure: a SaveError's message as it is, a state error as
// "Bad state: " + its reason, any other exception its own text.
QString failureText(const std::exception_ptr& failure);
