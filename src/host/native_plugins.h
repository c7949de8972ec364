#pragma once

// The native plugin libraries of the Windows program and the fixed order in which they are
// registered with the engine. Plain C++: the Windows layer supplies the engine's registrars and
// the libraries' entry points.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Registration order; the engine's later lookups rely on it (the window manager comes last).
inline constexpr std::array<std::string_view, 10> kNativePluginOrder{
    "emoji_picker",     "serial_port", "secure_storage", "geolocation",  "network_service_discovery",
    "screen_retriever", "tray_icon",   "bluetooth_le",   "url_launcher", "window_manager"};

// A library's registration entry point; it returns nothing and may throw when it cannot register.
using NativePluginEntry = void (*)(void* registrar);

struct NativePlugin {
    std::string_view name;
    NativePluginEntry entry = nullptr;
};

// The engine's registrar for a plugin name (null when it has none).
using RegistrarLookup = std::function<void*(std::string_view name)>;
using PluginLog = std::function<void(const std::string& line)>;

// Registers the plugins of kNativePluginOrder in that order, whatever the order of `plugins`:
// asks for each one's registrar and passes it to the entry point. A plugin that is missing, has
// no entry point, gets no registrar or throws is logged and skipped; the rest still register.
// Plugins whose name is not in the order are logged and left out. Gives the names registered.
std::vector<std::string> registerNativePlugins(const std::vector<NativePlugin>& plugins,
                                               const RegistrarLookup& registrarFor, const PluginLog& log);
