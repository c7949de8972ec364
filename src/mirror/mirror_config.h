#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The base address of the mirror service from what the user typed: blanks around are dropped,
// "https://" is put in front when the text names no scheme ("://"), and only http and https
// addresses with a host are taken. The result keeps the scheme (lower case), the host and the
// port; user name, password, path, query and fragment are dropped. None for anything else.
std::optional<QUrl> normalizeMirrorUrl(const QString& text);

// The mirror settings as one value ("mirror.enabled" and "mirror.address"), compared by value.
struct MirrorConfig {
    bool enabled = false;
    QString address;

    // normalizeMirrorUrl of the address.
    std::optional<QUrl> baseUrl() const;
    // Enabled, and the address gives a base address.
    bool active() const;
    // The realtime feed's address: the base address with the scheme ws (for http) or wss (for
    // https), the path "/ws" and the query "history=1". None when the address gives no base.
    std::optional<QUrl> webSocketUrl() const;

    bool operator==(const MirrorConfig& other) const = default;
};

// The mirror's relay map page of one mirrored message: the base address with the path
// "/relay/" + the mirror message id. None unless the mirror is enabled with a usable address.
std::optional<QUrl> relayMapUrl(const MirrorConfig& config, qint64 mirrorId);
