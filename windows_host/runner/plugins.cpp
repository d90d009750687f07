/*
 * Walks the fixed name list and asks the engine for one registrar per name, copying each name to
 * get a zero-terminated string.
 */
#include "windows_host/runner/plugins.h"

#include <string>

namespace velmora::host {

void RegisterPlugins(const VelmoraEngineApi& api, VelmoraEngineRef engine) {
    for (std::string_view name : kPluginRegistrarNames) {
        VelmoraPluginRegistrarRef registrar =
            api.engine_get_plugin_registrar(engine, std::string(name).c_str());
        if (registrar != nullptr) {
            api.plugin_registrar_register_plugin(registrar);
        }
    }
}

} // namespace velmora::host
