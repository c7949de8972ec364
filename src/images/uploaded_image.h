// One picture the user uploaded to the image service, as the service answered the upload and as
// it is kept in the list of own uploads: {"id", "url", "delete_token", "expires_at"} in this order.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

class UploadedImage {
public:
    UploadedImage(QString id, QString url, QString deleteToken, QDateTime expiresAt);

    // The service's image id.
    const QString& id() const { return _id; }
    // Public address of the picture, put into the message text.
    const QString& url() const { return _url; }
    // Secret needed to delete the picture.
    const QString& deleteToken() const { return _deleteToken; }
    // When the service drops the picture (UTC).
    const QDateTime& expiresAt() const { return _expiresAt; }

    // The JSON object with the four keys in order; "expires_at" as ISO-8601 UTC text ending in "Z".
    QByteArray toJson() const;
    // Reads the object; all four keys must be text and "expires_at" a valid ISO-8601 time.
    // Throws ImageFormatError otherwise.
    static UploadedImage fromJson(const QJsonObject& object);
    // A JSON array of the uploads in list order, each written by toJson.
    static QByteArray listToJson(const QList<UploadedImage>& images);

    bool operator==(const UploadedImage& other) const = default;

private:
    QString _id;
    QString _url;
    QString _deleteToken;
    QDateTime _expiresAt;
};
