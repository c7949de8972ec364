#pragma once

#include "core/proto/messages.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The parts of a device profile the user can choose on import, in plan order.
enum class ProfileSection { owner, device, modules, personalization, fixedPosition, network, security, channels };

inline size_t qHash(ProfileSection section, size_t seed = 0) { return ::qHash(int(section), seed); }

// One import step: its section, the title shown in progress and results, the admin messages it
// sends in order, whether it is sent after the commit, and what the user should see before
// choosing it (for the security step: the admin keys and the managed flag it sets).
struct ProfileItem {
    ProfileSection section = ProfileSection::owner;
    QString title;
    QList<durazodaze::AdminMessage> messages;
    bool afterCommit = false;
    QStringList review;
};

// The import steps of a profile, in order, and the parts of it the node cannot take.
struct ProfilePlan {
    QList<ProfileItem> items;
    QStringList skipped;

    QSet<ProfileSection> sections() const;
    QList<ProfileItem> selected(const QSet<ProfileSection>& chosen) const;
};

// How an import ended: the step that failed (none when none did) with its failure, whether the
// main part was committed, and the after-commit steps whose writing was not confirmed.
struct ProfileResult {
    std::optional<QString> failedStep;
    std::exception_ptr error;
    bool committed = false;
    QStringList unconfirmed;

    bool ok() const { return !failedStep && unconfirmed.isEmpty(); }
};
