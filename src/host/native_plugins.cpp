/*
 * Registers plugins by walking the fixed order rather than the caller's list, so the order of that
 * list has no effect. A first pass only reports names outside the fixed order; the second finds
 * the plugin for each ordered name, gets its registrar and calls its entry point. A failure is
 * logged and ends the turn of that one name, so the result holds just the names whose entry point
 * returned normally.
 */
#include "host/native_plugins.h"

#include <algorithm>
#include <exception>

namespace {

bool inOrder(std::string_view name) {
    return std::find(kNativePluginOrder.begin(), kNativePluginOrder.end(), name) != kNativePluginOrder.end();
}

}  // namespace

std::vector<std::string> registerNativePlugins(const std::vector<NativePlugin>& plugins,
                                               const RegistrarLookup& registrarFor, const PluginLog& log) {
    for (const NativePlugin& plugin : plugins) {
        if (!inOrder(plugin.name)) log("plugin " + std::string(plugin.name) + ": unknown, not registered");
    }
    std::vector<std::string> registered;
    for (std::string_view name : kNativePluginOrder) {
        const std::string label = "plugin " + std::string(name) + ": ";
        // The first match wins: a second plugin of the same name is not called, and nothing is
        // logged about it.
        const auto found =
            std::find_if(plugins.begin(), plugins.end(), [name](const NativePlugin& p) { return p.name == name; });
        if (found == plugins.end() || !found->entry) {
            log(label + "missing, skipped");
            continue;
        }
        void* registrar = nullptr;
        try {
            // An empty registrarFor throws std::bad_function_call, which the handler below treats
            // like any other failed lookup.
            registrar = registrarFor(name);
        } catch (const std::exception& error) {
            log(label + "no registrar (" + error.what() + "), skipped");
            continue;
        } catch (...) {
            log(label + "no registrar, skipped");
            continue;
        }
        if (!registrar) {
            log(label + "no registrar, skipped");
            continue;
        }
        try {
            found->entry(registrar);
        } catch (const std::exception& error) {
            log(label + "registration failed (" + error.what() + "), skipped");
            continue;
        } catch (...) {
            log(label + "registration failed, skipped");
            continue;
        }
        registered.emplace_back(name);
    }
    return registered;
}
