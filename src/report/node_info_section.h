// The "node" section of a diagnostics report: the own node's id, model, firmware, role, radio
// region and preset, and a few counts.
#pragma once

#include "core/proto/messages.h"
#include "report/diagnostic_report.h"

#include <QString>

#include <optional>

struct NodeInfoFacts {
    // Channel slots in use (role other than 0).
    qint64 channels = 0;
    // The own-node record's firmware version.
    std::optional<QString> firmware;
    // The hardware model of the own node's row; none without that row.
    std::optional<qint64> hwModel;
    // The LoRa section of the stored configuration; none without it.
    std::optional<durazodaze::Config_LoRaConfig> lora;
    std::optional<quint32> ownNum;
    qint64 nodesKnown = 0;
    qint64 nodesOnRadio = 0;
    // The own-node record's reboot count; none without the record.
    std::optional<qint64> rebootCount;
    // The device role (stored device configuration, else the own node's row); none without one.
    std::optional<qint64> role;
};

// The entries, in order: id, hwModel, firmware, role, region, modemPreset, rebootCount,
// nodesKnown, nodesOnRadio, channels. Enumerations are written by their schema names, a number
// the schema does not list in decimal; a configuration without a preset reads
// "custom (bw …, sf …, cr …)".
DiagnosticReport::Section nodeInfoSection(const NodeInfoFacts& facts);
