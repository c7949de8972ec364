#pragma once

#include "notify/alert_kind.h"

// The user's notification switches, one per alert kind ("notify.direct", "notify.reaction",
// "notify.reply", "notify.mention"); each is on unless its stored value is "false".
struct AlertSettings {
    bool direct = true;
    bool reaction = true;
    bool reply = true;
    bool mention = true;

    bool isOn(AlertKind kind) const {
        switch (kind) {
            case AlertKind::direct:
                return direct;
            case AlertKind::reaction:
                return reaction;
            case AlertKind::reply:
                return reply;
            case AlertKind::mention:
                return mention;
        }
        return false;
    }

    bool operator==(const AlertSettings& other) const = default;
};
