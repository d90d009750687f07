/*
 * Opens the application module with dlopen and fills the table of engine functions from its
 * exported symbols. A library object is handed out only when every function was found; otherwise
 * the module is closed again and the caller gets null and a reason.
 */
#include "windows_host/linux/engine_library.h"

#include <dlfcn.h>

namespace velmora::host {

std::unique_ptr<EngineLibrary> EngineLibrary::load(const std::string& modulePath,
                                                   std::string* error) {
    // An absolute path: dlopen never searches the library path or the current directory.
    if (modulePath.empty() || modulePath.front() != '/') {
        if (error) {
            *error = "not an absolute path: " + modulePath;
        }
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded afterwards.
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error) {
            // dlerror() clears its message when read, so it is called once and the result kept.
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + modulePath;
        }
        return nullptr;
    }
    std::unique_ptr<EngineLibrary> library(new EngineLibrary());
    bool complete = true;
// Expanded once for each function in VELMORA_ENGINE_FUNCTIONS, so the table and the lookups cannot
// drift apart. The lookups go on after a miss, which leaves the last missing name in *error.
#define VELMORA_RESOLVE(name)                                                                      \
    library->m_api.name =                                                                          \
        reinterpret_cast<decltype(library->m_api.name)>(dlsym(handle, "velmora_" #name));          \
    if (library->m_api.name == nullptr) {                                                          \
        complete = false;                                                                          \
        if (error) {                                                                               \
            *error = "missing function velmora_" #name;                                            \
        }                                                                                          \
    }
    VELMORA_ENGINE_FUNCTIONS(VELMORA_RESOLVE)
#undef VELMORA_RESOLVE
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    return library;
}

} // namespace velmora::host
