// Picture links in message texts and the image service's records of uploads: at most three
// distinct https previews on the two picture hosts, without query or fragment; an upload record
// read is written and read back unchanged, or refused with the format error.
//
// Input: a message text, also read as the JSON of an upload record.
#include "chat/image_links.h"
#include "fuzz_app.h"
#include "fuzz_check.h"
#include "images/image_format_error.h"
#include "images/uploaded_image.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("image_links_fuzz");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImageLinks links(QStringLiteral("img.example.org"), QStringLiteral("files.example.org"));
    const QList<QUrl> previews = links.previews(QString::fromUtf8(bytes));
    FUZZ_CHECK(previews.size() <= ImageLinks::maxPreviews);
    QSet<QUrl> distinct;
    for (const QUrl& preview : previews) {
        FUZZ_CHECK(preview.scheme() == QLatin1String("https"));
        FUZZ_CHECK(preview.host() == QLatin1String("img.example.org") ||
                   preview.host() == QLatin1String("files.example.org"));
        FUZZ_CHECK(!preview.hasQuery() && !preview.hasFragment());
        FUZZ_CHECK(!distinct.contains(preview));
        distinct.insert(preview);
    }

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) return 0;
    try {
        const UploadedImage image = UploadedImage::fromJson(document.object());
        const UploadedImage again = UploadedImage::fromJson(QJsonDocument::fromJson(image.toJson()).object());
        FUZZ_CHECK(again == image);
    } catch (const ImageFormatError& error) {
        FUZZ_CHECK(!error.text().isEmpty());
    }
    return 0;
}
