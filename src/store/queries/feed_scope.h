#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Which chat a feed operation (count since a time, search list) works on: a channel chat named
// by its channel key, or the direct chat with a peer. When `peer` is given it decides, and
// `channelKey` and `includeMirror` play no part. One of the two must be given.
struct FeedScope {
    std::optional<QString> channelKey;
    // Also count channel messages known only from the mirror service.
    bool includeMirror = false;
    std::optional<qint64> peer;

    static FeedScope channel(const QString& key, bool includeMirror = false) {
        return FeedScope{key, includeMirror, std::nullopt};
    }
    static FeedScope direct(qint64 peerNum) { return FeedScope{std::nullopt, false, peerNum}; }

    bool isEmpty() const { return !channelKey && !peer; }
    bool operator==(const FeedScope& other) const = default;
};
