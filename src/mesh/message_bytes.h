#pragma once

#include <QStringView>

// Radio texts are measured in UTF-8 bytes: one message carries at most this many.
inline constexpr int maxMessageBytes = 200;

// The length of the text in UTF-8, as it goes over the radio.
int messageBytes(QStringView text);
