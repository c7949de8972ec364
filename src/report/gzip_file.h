// gzip compression (RFC 1952: the gzip header, deflate data and the CRC-32 trailer) through zlib.
// Not qCompress, which writes zlib data behind a length of its own.
#pragma once

#include <QByteArray>

// The gzip file of `data` at the compression level (0 to 9; zlib's default for anything else).
QByteArray gzipCompress(const QByteArray& data, int level = 6);
