#pragma once

#include "platform/engine/velmora_engine.h"

#include <array>
#include <string_view>

namespace velmora::host {

// The native plugins, in the order they register with the engine, by registrar name.
inline constexpr std::array<std::string_view, 13> kPluginRegistrarNames = {
    "velmora.audio_playback", "velmora.document_database", "velmora.file_selection",
    "velmora.authentication", "velmora.app_core",          "velmora.remote_configuration",
    "velmora.text_to_speech", "velmora.clipboard",         "velmora.bluetooth_printing",
    "velmora.printing",       "velmora.audio_recording",   "velmora.sharing",
    "velmora.url_launching",
};

// Registers every native plugin with the engine, in the order above. A plugin whose registrar
// the engine does not give is skipped.
void RegisterPlugins(const VelmoraEngineApi& api, VelmoraEngineRef engine);

} // namespace velmora::host
