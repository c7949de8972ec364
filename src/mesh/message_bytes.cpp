/*
 * Measures a text by encoding it: a Russian letter counts two.
 */
#include "mesh/message_bytes.h"

#include <QByteArray>

int messageBytes(QStringView text) { return int(text.toUtf8().size()); }
