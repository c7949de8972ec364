/*
 * Compresses a whole byte array in memory with a single deflate call and throws std::runtime_error
 * when zlib reports a failure.
 */
#include "report/gzip_file.h"

#include <zlib.h>

#include <stdexcept>

QByteArray gzipCompress(const QByteArray& data, int level) {
    if (level < 0 || level > 9) level = Z_DEFAULT_COMPRESSION;
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: deflateInit2 failed");
    QByteArray out;
    // The output must hold everything at once: with too little room deflate would stop before
    // Z_STREAM_END, and there is no loop to go on.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    // Freed before the result is checked, so the throw below leaks no zlib state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
    out.truncate(written);
    return out;
}
