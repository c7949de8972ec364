#pragma once

#include <QString>

// The reduced forms that the journal file gets instead of what the screen shows: the file must
// carry no coordinates, no message texts and no channel names, since diagnostics reports upload it.

// Debug text of the radio with its private values hidden, each replaced by "…" after its key and
// separator ("=" or ":", blanks around it, an optional quote before it):
// - coordinates: the number after lat, lon, lng, long, latitude, longitude, latI, lonI, latitude_i
//   or longitude_i ("lat=55.7512 lon: 37.61" becomes "lat=… lon: …");
// - message texts: everything after msg, text, message or payload, up to the end of the text
//   (also when the key is followed by a quoted text instead of a separator);
// - channel names: the value after channel, chan, ch or channel name, unless it is a number.
// Keys are matched as whole words, ignoring case. Text without such keys is returned unchanged.
// The result is hidden for good: hiding it again changes nothing.
QString redactNodeLog(const QString& text);

// An MQTT topic without the channel name it carries: in "<root>/2/e/<channel>/<gateway>" (and the
// "c" and "json" forms) the channel segment becomes "…". Topics without a channel segment ("stat",
// "map") are returned unchanged; a topic of unknown form keeps only its first segment, the rest
// hidden.
QString redactMqttTopic(const QString& topic);
