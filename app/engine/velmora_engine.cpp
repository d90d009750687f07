// The engine of the Linux build: the application module itself. It runs inside the host's
// QApplication; its view is a widget holding the application's root widget.
#include "platform/engine/velmora_engine.h"

#include "app/app_entry.h"
#include "app/engine/engine_state.h"
#include "platform/common/debug_log.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// A null path gives a null QString, so callers need no check of their own; the bytes are read as
// UTF-8.
QString pathText(const VelmoraPathChar* path) {
    return path != nullptr ? QString::fromUtf8(path) : QString();
}

void logFailure(const QString& message) {
    velmora::debugLog(QStringLiteral("Engine"), message);
}

} // namespace

extern "C" {

// Copies the properties into a new engine, then checks that it can run. On a failed check the
// unique_ptr frees the half-built engine and the host gets null. On success the host owns the
// engine until it passes it to a view controller.
VelmoraEngineRef velmora_engine_create(const VelmoraEngineProperties* properties) {
    if (properties == nullptr) {
        return nullptr;
    }
    auto engine = std::make_unique<VelmoraEngine>();
    engine->assetsPath = pathText(properties->assets_path);
    // The system's ICU is used; the data file is not needed.
    engine->icuDataPath = pathText(properties->icu_data_path);
    engine->modulePath = pathText(properties->module_path);
    engine->entrypoint = QString::fromUtf8(properties->entrypoint ? properties->entrypoint : "");
    for (std::size_t i = 0; i < properties->entrypoint_argc; ++i) {
        const char* argument = properties->entrypoint_argv[i];
        // A null argument becomes an empty string, which keeps the later ones at their positions.
        engine->entrypointArguments.append(QString::fromUtf8(argument ? argument : ""));
    }
    // This also refuses a directory and a missing module path, since an empty name is no file.
    if (!QFileInfo(engine->modulePath).isFile()) {
        logFailure(QStringLiteral("Application module not found: %1").arg(engine->modulePath));
        return nullptr;
    }
    // The cast fails both when there is no application object and when it is not a QApplication,
    // which widgets cannot do without.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        logFailure(QStringLiteral("No QApplication to run in."));
        return nullptr;
    }
    return engine.release();
}

// Meant for an engine that was not given to a view controller; a controller deletes its own
// engine, and a second delete would be an error.
bool velmora_engine_destroy(VelmoraEngineRef engine) {
    if (engine == nullptr) {
        return false;
    }
    delete engine;
    return true;
}

// Takes over the engine on every path, even when the application does not start, so the host must
// not destroy it afterwards. Null comes back only for a null engine.
VelmoraViewControllerRef velmora_view_controller_create(int width, int height,
                                                        VelmoraEngineRef engine) {
    std::unique_ptr<VelmoraEngine> owned(engine);
    if (!owned) {
        return nullptr;
    }
    QWidget* root = nullptr;
    // The caller is on the far side of a C interface, so no exception may leave this function;
    // each one is logged and leaves root null.
    try {
        root = velmora::startApplication(owned->entrypointArguments);
    } catch (const std::exception& error) {
        logFailure(QStringLiteral("The application did not start: %1")
                       .arg(QString::fromUtf8(error.what())));
    } catch (...) {
        logFailure(QStringLiteral("The application did not start."));
    }
    // The controller is made even without a root widget. The host recognises a failed start by
    // velmora_view_controller_get_view returning null.
    auto controller = std::make_unique<VelmoraViewController>();
    if (root != nullptr) {
        auto* view = new velmora::engine::EngineView(root);
        view->resize(width, height);
        owned->view = view;
        controller->view = view;
    }
    // Moving the unique_ptr does not move the engine itself, so handles the host already holds to
    // it or to its registrars stay valid.
    controller->engine = std::move(owned);
    return controller.release();
}

void velmora_view_controller_destroy(VelmoraViewControllerRef controller) {
    if (controller == nullptr) {
        return;
    }
    // The host may already have deleted the view with its window.
    delete controller->view.data();
    // The engine and its registrars go with the controller, so handles taken from either must not
    // be used after this.
    delete controller;
}

// The handle is borrowed: the controller keeps the ownership.
VelmoraEngineRef velmora_view_controller_get_engine(VelmoraViewControllerRef controller) {
    return controller != nullptr ? controller->engine.get() : nullptr;
}

VelmoraViewRef velmora_view_controller_get_view(VelmoraViewControllerRef controller) {
    if (controller == nullptr || controller->view.isNull()) {
        return nullptr;
    }
    return reinterpret_cast<VelmoraViewRef>(controller->view.data());
}

// Only queues a frame; it is drawn later from the event loop, not before this returns.
void velmora_view_controller_force_redraw(VelmoraViewControllerRef controller) {
    if (controller != nullptr && !controller->view.isNull()) {
        controller->view->scheduleFrame();
    }
}

bool velmora_view_controller_handle_top_level_message(VelmoraViewControllerRef controller,
                                                      VelmoraWindowHandle window, uint32_t message,
                                                      uintptr_t wparam, intptr_t lparam,
                                                      intptr_t* result) {
    // Qt delivers the window's events to the view itself; the host handles the rest.
    (void)controller;
    (void)window;
    (void)message;
    (void)wparam;
    (void)lparam;
    (void)result;
    // False tells the host that the message was not handled here; the result value is left
    // untouched.
    return false;
}

VelmoraWindowHandle velmora_view_get_window(VelmoraViewRef view) {
    // The handle was made from an EngineView pointer, so it is turned back into that type before
    // the conversion to QWidget. A null handle passes through as null.
    return static_cast<QWidget*>(reinterpret_cast<velmora::engine::EngineView*>(view));
}

// Without a view the callback is neither stored nor called, so the host cannot count on it after a
// failed start.
void velmora_engine_set_next_frame_callback(VelmoraEngineRef engine,
                                            VelmoraNextFrameCallback callback, void* userData) {
    if (engine != nullptr && !engine->view.isNull()) {
        engine->view->setNextFrameCallback(callback, userData);
    }
}

void velmora_engine_reload_system_fonts(VelmoraEngineRef engine) {
    if (engine == nullptr) {
        return;
    }
    // Counted before the view is looked at, so a reload without a view is counted too.
    ++engine->fontReloads;
    if (engine->view.isNull()) {
        return;
    }
    // Lay the text out again with the fonts now installed.
    const QList<QWidget*> widgets = engine->view->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // updateGeometry() makes the parent's layout ask for the size hint again, since new fonts
        // can change the text's width; update() then queues the repaint.
        widget->updateGeometry();
        widget->update();
    }
    // findChildren() returns the descendants but not the view itself, which needs its own update.
    engine->view->update();
}

VelmoraPluginRegistrarRef velmora_engine_get_plugin_registrar(VelmoraEngineRef engine,
                                                              const char* pluginName) {
    if (engine == nullptr || pluginName == nullptr) {
        return nullptr;
    }
    // The lookup adds an empty slot for a new name, filled just below. Asking again with the same
    // name gives the same registrar, and its address holds until the engine is deleted because it
    // is allocated on its own.
    std::unique_ptr<VelmoraPluginRegistrar>& registrar = engine->registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<VelmoraPluginRegistrar>();
        registrar->engine = engine;
        registrar->pluginName = pluginName;
    }
    return registrar.get();
}

// Each call appends the name, so registering the same plugin twice lists it twice.
void velmora_plugin_registrar_register_plugin(VelmoraPluginRegistrarRef registrar) {
    if (registrar != nullptr) {
        registrar->engine->registeredPlugins.push_back(registrar->pluginName);
    }
}

// Scales the base of 96 by the screen's pixel ratio: 1.5 gives 144. A null monitor means the
// primary screen, which is asked for only once a QGuiApplication exists; with no screen at all the
// answer is the plain 96.
uint32_t velmora_get_dpi_for_monitor(VelmoraMonitorHandle monitor) {
    const QScreen* screen = static_cast<QScreen*>(monitor);
    if (screen == nullptr && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return 96;
    }
    return static_cast<uint32_t>(qRound(96.0 * screen->devicePixelRatio()));
}

// C stdio and the C++ streams can each hold buffered text of their own, so both are flushed.
void velmora_resync_output_streams(void) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
}

} // extern "C"
