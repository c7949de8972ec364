#pragma once

#include <libserialport.h>

#include <QString>

// The text of a libserialport failure: the system's message for SP_ERR_FAIL, a fixed
// Russian text for the other codes.
QString serialErrorText(sp_return code);
