#pragma once

#include "platform/engine/velmora_engine.h"

#include <string>
#include <vector>

namespace velmora::host {

// Paths in the platform's own encoding: UTF-16 on Windows, UTF-8 elsewhere.
using PathString = std::basic_string<VelmoraPathChar>;

#if defined(_WIN32)
#define VELMORA_PATH_LITERAL(text) L##text
inline constexpr VelmoraPathChar kPathSeparator = L'\\';
#else
#define VELMORA_PATH_LITERAL(text) text
inline constexpr VelmoraPathChar kPathSeparator = '/';
#endif

// The data folder beside the executable holds the engine's files.
inline constexpr const VelmoraPathChar* kDataFolderName = VELMORA_PATH_LITERAL("data");
inline constexpr const VelmoraPathChar* kAssetsFolderName = VELMORA_PATH_LITERAL("assets");
inline constexpr const VelmoraPathChar* kIcuDataFileName = VELMORA_PATH_LITERAL("icudtl.dat");
inline constexpr const VelmoraPathChar* kModuleFileName = VELMORA_PATH_LITERAL("app.so");

// What the engine runs: its assets, ICU data, the application module and the arguments of the
// module's entry point.
struct EngineProject {
    PathString assetsPath;
    PathString icuDataPath;
    PathString modulePath;
    std::string entrypoint; // empty: the module's default entry point
    std::vector<std::string> entrypointArguments;
};

// The project of the data folder "<executable folder>/data". The folder is always the
// executable's own, never the current directory, so a program started from elsewhere (a link
// handler, a shortcut) cannot load an engine or module planted where it happens to run.
EngineProject engineProjectForExecutableFolder(const PathString& executableFolder);

} // namespace velmora::host
