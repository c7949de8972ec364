#pragma once

#include "config/device_capabilities.h"
#include "config/settings_form.h"
#include "core/proto/messages.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class AdminSettings;
class AppDatabase;

// The stored payload of a section page: the Config of a radio section or the ModuleConfig of a
// module section (the other one stays empty).
struct SectionPayload {
    durazodaze::Config config;
    durazodaze::ModuleConfig module;
};

// One radio configuration section as its page edits it: where its payload is stored, its titles,
// how its fields are built for the radio's capabilities, how values are read and saved, its
// hooks and its extra views.
struct ConfigSectionSpec {
    using Fields = std::function<FieldShapes(const DeviceCapabilities&)>;
    using Read = std::function<ValuesMap(const SectionPayload&)>;
    using Save = std::function<QFuture<bool>(const AdminSettings&, AppDatabase&, const SectionPayload&,
                                             const ValuesMap&, const DeviceCapabilities&)>;

    // The segment after "/settings/" ("pax-counter").
    QString routeId;
    // False: a Config section stored as "config." + key; true: a ModuleConfig section stored as
    // "module." + key.
    bool module = false;
    // The stored section's name ("paxcounter").
    QString key;
    // The title of its page ("Настройка счетчика прохожих").
    QString title;
    // The question of the save confirmation.
    QString prompt;
    // The title of its step in the import of a device profile; none: the settings page's title.
    std::optional<QString> profileTitle;
    // Its place among the sections (configsections::all()), the lower first.
    int listAt = 0;
    Fields fields;
    Read read;
    Save save;
    SettingsForm::Adjust adjust{};
    SettingsForm::Check check{};
    // A saved change alters what the node hears: its node list is downloaded again.
    bool refreshesNodes = false;
    // The QML type (module TarvoltMesh.Config) of the view the page shows after the field cards:
    // notes, tiles and cards of this section alone ("" for none).
    QString extraView;
    // The fixed position card after the card of the group "Устройство GPS".
    bool fixedPositionInline = false;
};
