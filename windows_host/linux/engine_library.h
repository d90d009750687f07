#pragma once

#include "platform/engine/velmora_engine.h"

#include <memory>
#include <string>

namespace velmora::host {

// The engine, loaded at run time from the application module (data/app.so), with every
// function of its interface resolved.
class EngineLibrary {
public:
    // Nothing when the module cannot be loaded or lacks a function of the interface; the
    // reason goes to *error.
    static std::unique_ptr<EngineLibrary> load(const std::string& modulePath, std::string* error);

    // The module stays loaded for the rest of the process: the application's widgets and Qt's
    // registrations from it may outlive the engine.
    ~EngineLibrary() = default;

    const VelmoraEngineApi& api() const { return m_api; }

private:
    EngineLibrary() = default;

    VelmoraEngineApi m_api{};
};

} // namespace velmora::host
