#pragma once

#include "platform/engine/velmora_engine.h"
#include "windows_host/runner/engine_project.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::host {

// Owns one engine and its view, made from a project at a given size. Either may be missing
// afterwards (the engine could not start, or it made no view); engine() and view() then return
// null. Destroying the controller ends the view, the engine and the application module.
class EngineViewController {
public:
    EngineViewController(const VelmoraEngineApi& api, int width, int height,
                         const EngineProject& project);
    ~EngineViewController();

    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    VelmoraEngineRef engine() const { return m_engine; }
    VelmoraViewRef view() const { return m_view; }
    VelmoraWindowHandle viewWindow() const;

    // The engine's result when it handles the message itself, nothing otherwise.
    std::optional<std::intptr_t> handleTopLevelWindowProc(VelmoraWindowHandle window,
                                                          std::uint32_t message,
                                                          std::uintptr_t wparam,
                                                          std::intptr_t lparam);

    // Runs the callback once, after the engine's next frame.
    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();
    void reloadSystemFonts();

private:
    static void onNextFrame(void* userData);

    const VelmoraEngineApi& m_api;
    VelmoraViewControllerRef m_controller = nullptr;
    VelmoraEngineRef m_engine = nullptr;
    VelmoraViewRef m_view = nullptr;
    std::function<void()> m_nextFrame;
};

} // namespace velmora::host
