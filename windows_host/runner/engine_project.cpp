/*
 * Derives the paths of the engine's files from the executable's folder by joining strings, without
 * checking that the files exist.
 */
#include "windows_host/runner/engine_project.h"

namespace velmora::host {

namespace {

PathString join(const PathString& folder, const VelmoraPathChar* name) {
    PathString path = folder;
    // "/opt/v" and "/opt/v/" both give "/opt/v/data"; an empty folder gives the bare name.
    if (!path.empty() && path.back() != kPathSeparator) {
        path.push_back(kPathSeparator);
    }
    path += name;
    return path;
}

} // namespace

EngineProject engineProjectForExecutableFolder(const PathString& executableFolder) {
    const PathString dataFolder = join(executableFolder, kDataFolderName);
    EngineProject project;
    project.assetsPath = join(dataFolder, kAssetsFolderName);
    project.icuDataPath = join(dataFolder, kIcuDataFileName);
    project.modulePath = join(dataFolder, kModuleFileName);
    return project;
}

} // namespace velmora::host
