#pragma once

// Why a message deserves a desktop notification.
enum class AlertKind { direct, reaction, reply, mention };
