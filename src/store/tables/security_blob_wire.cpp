/*
 * Separates a private key from the serialized config section that carries it, and joins the two
 * again. Both directions parse the bytes into a message, edit its security member and serialize
 * the result, keeping no state between calls.
 */
#include "store/tables/security_blob_wire.h"

#include "core/proto/messages.h"
#include "core/proto/wire.h"
#include "store/tables/invalid_data_error.h"

namespace {

std::optional<durazodaze::Config> parsed(const QByteArray& section) {
    durazodaze::Config config;
    if (!config.ParseFromArray(section.constData(), static_cast<int>(section.size()))) return std::nullopt;
    return config;
}

}  // namespace

SecurityBlobWire::Split SecurityBlobWire::strip(const QByteArray& section) {
    auto config = parsed(section);
    if (!config) {
        throw InvalidDataError(QStringLiteral("config_blobs"),
                               {QStringLiteral("раздел безопасности не разбирается (%1 байт)").arg(section.size())});
    }
    // An empty key counts as no key, and the input bytes go back without being serialized again.
    if (!config->has_security() || config->security().private_key().empty()) return {section, std::nullopt};
    // The key has to be copied before the clear below, which empties the field it is read from.
    const QByteArray key = QByteArray::fromStdString(config->security().private_key());
    config->mutable_security()->clear_private_key();
    return {writeToBuffer(*config), key};
}

QByteArray SecurityBlobWire::merge(const QByteArray& section, const QByteArray& key) {
    auto config = parsed(section);
    if (!config || !config->has_security() || !config->security().private_key().empty()) return section;
    config->mutable_security()->set_private_key(key.toStdString());
    return writeToBuffer(*config);
}
