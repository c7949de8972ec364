// Pictures from an image host anyone can upload to: decoding gives a picture within the pixel
// limit (and the width asked for) or a reason, never a crash or a larger picture.
//
// Input: the bytes of a picture file.
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "images/picture_cache.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("picture_decode_fuzz");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PictureCache::Limits limits;
    limits.allocationLimitMb = 16;
    limits.maxPixels = 1024 * 1024;
    limits.maxThumbnailPixels = 512 * 512;
    for (const int width : {0, 64}) {
        QString error;
        const QImage picture = PictureCache::decode(bytes, width, limits, &error);
        if (picture.isNull()) {
            FUZZ_CHECK(!error.isEmpty() || size == 0);
            continue;
        }
        FUZZ_CHECK(qint64(picture.width()) * picture.height() <=
                   (width > 0 ? limits.maxThumbnailPixels : limits.maxPixels));
        // A picture turned by its orientation tag comes out turned.
        if (width > 0) FUZZ_CHECK(picture.width() <= width || picture.height() <= width);
    }
    return 0;
}
