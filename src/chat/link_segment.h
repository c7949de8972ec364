// One piece of a message text cut by splitLinks: plain text, or a web link with the address it
// opens and the text as written in the message.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

struct LinkSegment {
    // The address the link opens; none for plain text.
    std::optional<QUrl> link;
    // The segment's text exactly as written.
    QString text;

    bool operator==(const LinkSegment& other) const = default;
};
