/*
 * Fills one table with the address of each listed velmora_ function on the first call and returns
 * that same table afterwards.
 */
#include "windows_host/win32/src/linked_engine_api.h"

namespace velmora::host {

const VelmoraEngineApi& linkedEngineApi() {
    static const VelmoraEngineApi api = [] {
        VelmoraEngineApi table{};
#define VELMORA_LINK(name) table.name = &velmora_##name;
        VELMORA_ENGINE_FUNCTIONS(VELMORA_LINK)
#undef VELMORA_LINK
        return table;
    }();
    return api;
}

} // namespace velmora::host
