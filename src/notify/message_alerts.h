#pragma once

#include "notify/alert_context.h"
#include "notify/alert_kind.h"
#include "store/tables/message.h"

#include <QString>

#include <optional>

// The text of a notification.
struct AlertContent {
    QString body;
    QString title;

    bool operator==(const AlertContent& other) const = default;
};

// The rules that decide whether a stored message notifies and what the notification says.
class MessageAlerts {
public:
    // The kind of alert a message deserves, or none: own, ignored or muted senders and muted
    // channels never alert; a reaction alerts only when it answers an own message; otherwise a
    // direct message, a reply to an own message or a mention of the own short name.
    static std::optional<AlertKind> classify(const Message& message, const AlertContext& context);

    // Body and title. The heading is the sender, with " · #" + channel label for a channel. Direct:
    // the text under the sender's name; reaction: the emoji, " к «", the snippet of the answered
    // text and "»"; reply: the text under heading + " · ответ"; mention: the text under the heading.
    static AlertContent content(AlertKind kind, const Message& message, const QString& channelLabel,
                                const QString& sender, const QString& parentBody);

    // The text with white space runs made one blank, trimmed, cut to 40 code points + "…".
    static QString snippet(const QString& text);

    // Whether the text holds the trimmed name as a whole word, without regard to case: the
    // characters around it are neither letters, digits nor "_". An empty name never matches.
    static bool mentions(const QString& text, const QString& name);
};
