#pragma once

// The one place that includes the generated protocol headers. Windows headers define ERROR
// (wingdi.h) and some builds define DEBUG; both are enum value names of LogRecord.Level. Windows
// headers also define IN and OUT as empty markers, and IN is a region code. The macros are
// dropped before the generated code is seen.
#ifdef ERROR
#undef ERROR
#endif
#ifdef DEBUG
#undef DEBUG
#endif
#ifdef IN
#undef IN
#endif
#ifdef OUT
#undef OUT
#endif

// Qt's moc reads every header a class's header includes, and these hold no Qt classes: skipping
// them takes two thirds off each moc run on a header that includes them.
#ifndef Q_MOC_RUN
#include "durazodaze/admin.pb.h"
#include "durazodaze/apponly.pb.h"
#include "durazodaze/atak.pb.h"
#include "durazodaze/channel.pb.h"
#include "durazodaze/clientonly.pb.h"
#include "durazodaze/config.pb.h"
#include "durazodaze/connection_status.pb.h"
#include "durazodaze/device_ui.pb.h"
#include "durazodaze/localonly.pb.h"
#include "durazodaze/mesh.pb.h"
#include "durazodaze/module_config.pb.h"
#include "durazodaze/mqtt.pb.h"
#include "durazodaze/portnums.pb.h"
#include "durazodaze/telemetry.pb.h"
#include "durazodaze/xmodem.pb.h"
#endif
