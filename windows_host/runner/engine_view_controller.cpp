/*
 * Makes an engine from a project, hands it to a view controller and keeps that controller with the
 * engine and view it reports. Calls that need a missing handle do nothing or return an empty
 * result, so a failed start still leaves an object that can be called and destroyed. The
 * controller is the one handle released here. A frame callback is stored in the object and reached
 * through the raw this pointer given to the engine.
 */
#include "windows_host/runner/engine_view_controller.h"

#include <utility>
#include <vector>

namespace velmora::host {

EngineViewController::EngineViewController(const VelmoraEngineApi& api, int width, int height,
                                           const EngineProject& project)
    : m_api(api) {
    std::vector<const char*> arguments;
    arguments.reserve(project.entrypointArguments.size());
    for (const std::string& argument : project.entrypointArguments) {
        arguments.push_back(argument.c_str());
    }
    // The properties hold bare pointers into project and arguments, so both must stay alive across
    // engine_create; a project without arguments gives argc 0 and a null argv.
    VelmoraEngineProperties properties{};
    properties.assets_path = project.assetsPath.c_str();
    properties.icu_data_path = project.icuDataPath.c_str();
    properties.module_path = project.modulePath.c_str();
    properties.entrypoint = project.entrypoint.empty() ? nullptr : project.entrypoint.c_str();
    properties.entrypoint_argc = arguments.size();
    properties.entrypoint_argv = arguments.empty() ? nullptr : arguments.data();

    VelmoraEngineRef engine = m_api.engine_create(&properties);
    if (engine == nullptr) {
        return;
    }
    // The controller takes the engine over, also when it fails.
    m_controller = m_api.view_controller_create(width, height, engine);
    if (m_controller == nullptr) {
        return;
    }
    // Both handles are read back from the controller, so they stay null when either creation step
    // fails.
    m_engine = m_api.view_controller_get_engine(m_controller);
    m_view = m_api.view_controller_get_view(m_controller);
}

EngineViewController::~EngineViewController() {
    if (m_controller != nullptr) {
        m_api.view_controller_destroy(m_controller);
    }
}

VelmoraWindowHandle EngineViewController::viewWindow() const {
    return m_view != nullptr ? m_api.view_get_window(m_view) : nullptr;
}

std::optional<std::intptr_t>
EngineViewController::handleTopLevelWindowProc(VelmoraWindowHandle window, std::uint32_t message,
                                               std::uintptr_t wparam, std::intptr_t lparam) {
    if (m_controller == nullptr) {
        return std::nullopt;
    }
    std::intptr_t result = 0;
    if (m_api.view_controller_handle_top_level_message(m_controller, window, message, wparam,
                                                       lparam, &result)) {
        return result;
    }
    return std::nullopt;
}

void EngineViewController::setNextFrameCallback(std::function<void()> callback) {
    if (m_engine == nullptr) {
        return;
    }
    // The member is filled before the engine gets this; a second call before the frame replaces
    // the first callback.
    m_nextFrame = std::move(callback);
    m_api.engine_set_next_frame_callback(m_engine, &EngineViewController::onNextFrame, this);
}

void EngineViewController::onNextFrame(void* userData) {
    auto* self = static_cast<EngineViewController*>(userData);
    // The callback may destroy this controller (for example by closing the window).
    std::function<void()> callback = std::move(self->m_nextFrame);
    // Emptied before the call, because self may be gone afterwards. A callback that is set from
    // inside the running one is therefore kept for a later frame.
    self->m_nextFrame = nullptr;
    if (callback) {
        callback();
    }
}

void EngineViewController::forceRedraw() {
    if (m_controller != nullptr) {
        m_api.view_controller_force_redraw(m_controller);
    }
}

void EngineViewController::reloadSystemFonts() {
    if (m_engine != nullptr) {
        m_api.engine_reload_system_fonts(m_engine);
    }
}

} // namespace velmora::host
