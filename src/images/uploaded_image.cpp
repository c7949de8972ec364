/*
 * Converts upload records between their fields and JSON. Reading is all or nothing: the first key
 * that is not text, or a time that does not parse, throws before an object is built.
 */
#include "images/uploaded_image.h"

#include "images/image_format_error.h"
#include "store/json/ordered_json_object.h"

namespace {

QString requiredText(const QJsonObject& object, const QString& key) {
    // A missing key yields an undefined value, which fails the same test as a number or null; an
    // empty string passes.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw ImageFormatError(QStringLiteral("Непонятный ответ сервиса картинок: нет текста \"%1\"").arg(key));
    return value.toString();
}

}  // namespace

// Converting to UTC here gives equal instants one stored form: 12:00+03:00 is kept as 09:00Z.
UploadedImage::UploadedImage(QString id, QString url, QString deleteToken, QDateTime expiresAt)
    : _id(std::move(id)), _url(std::move(url)), _deleteToken(std::move(deleteToken)), _expiresAt(expiresAt.toUTC()) {}

QByteArray UploadedImage::toJson() const {
    return OrderedJsonObject()
        .insert(QStringLiteral("id"), _id)
        .insert(QStringLiteral("url"), _url)
        .insert(QStringLiteral("delete_token"), _deleteToken)
        .insert(QStringLiteral("expires_at"), _expiresAt.toUTC().toString(Qt::ISODateWithMs))
        .toJson();
}

UploadedImage UploadedImage::fromJson(const QJsonObject& object) {
    QString id = requiredText(object, QStringLiteral("id"));
    QString url = requiredText(object, QStringLiteral("url"));
    QString deleteToken = requiredText(object, QStringLiteral("delete_token"));
    const QString expires = requiredText(object, QStringLiteral("expires_at"));
    // Text without an offset is read as local time.
    const QDateTime expiresAt = QDateTime::fromString(expires, Qt::ISODateWithMs);
    if (!expiresAt.isValid())
        throw ImageFormatError(QStringLiteral("Непонятный ответ сервиса картинок: \"expires_at\" не время"));
    return UploadedImage(std::move(id), std::move(url), std::move(deleteToken), expiresAt);
}

QByteArray UploadedImage::listToJson(const QList<UploadedImage>& images) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < images.size(); ++i) {
        // The comma precedes each element after the first, so an empty list gives "[]".
        if (i > 0) out += ',';
        out += images[i].toJson();
    }
    out += ']';
    return out;
}
