// Collects a diagnostics report from the program's shared values: the radio session, the active
// node database, the mirror settings and the journal files.
#pragma once

#include "report/diagnostic_report.h"
#include "report/platform_facts.h"

#include <QFuture>

class ProviderContainer;

// Reads each value once. Fails when the database or the journal files cannot be read.
[[nodiscard]] QFuture<DiagnosticReport> collectReport(ProviderContainer& providers, const PlatformFacts& platform);
