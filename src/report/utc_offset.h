// The time zone of a report as text: "UTC", the sign ("+" also for no offset), the whole hours
// and, when the offset has minutes, ":" and the minutes as two digits ("UTC+3", "UTC+5:30",
// "UTC-3:30", "UTC+0").
#pragma once

#include <QString>

#include <chrono>

QString utcOffset(std::chrono::seconds offset);
