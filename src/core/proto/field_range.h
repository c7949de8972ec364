#pragma once

// Range checks for values handed to message setters from wider types (form inputs, stored
// numbers). A value outside the range of the field's type is refused with std::invalid_argument
// and the field is left as it was, instead of being silently wrapped or rounded.

#include <QtGlobal>

// 0 to 4294967295; a node number above 2147483647 is a valid uint32.
quint32 checkedUint32(qint64 value);
// -2147483648 to 2147483647.
qint32 checkedInt32(qint64 value);
// A finite value beyond plus or minus 3.4028234663852886e38 is refused; NaN and the infinities
// are taken as they are.
float checkedFloat(double value);
