// Device profile files the user opens: only the file format error escapes, and the import plan
// of a profile read has titled steps that the choice of its sections selects exactly.
//
// Input: the bytes of a file.
#include "config/config_format_error.h"
#include "config/device_profile.h"
#include "config/profile_plan.h"
#include "fuzz_app.h"
#include "fuzz_check.h"

#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzApplication("device_profile_fuzz");
    durazodaze::DeviceProfile profile;
    try {
        profile = deviceprofile::parseProfile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ConfigFormatError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
        return 0;
    }
    for (const QString& firmware : {QStringLiteral("2.5.6.abcdef"), QStringLiteral("2.7.0"), QString()}) {
        const ProfilePlan plan = deviceprofile::planProfile(profile, {}, firmware, durazodaze::User(), std::nullopt);
        for (const ProfileItem& item : plan.items) FUZZ_CHECK(!item.title.isEmpty());
        // Choosing every section of the plan chooses every step, and choosing none chooses none.
        FUZZ_CHECK(plan.selected(plan.sections()).size() == plan.items.size());
        FUZZ_CHECK(plan.selected({}).isEmpty());
    }
    return 0;
}
