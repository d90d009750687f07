/*
 * The UI engine's plain function-call interface, as the host program drives it.
 *
 * The host creates an engine from a project description, wraps it in a view controller of a
 * given size, embeds the view's window in its own top-level window, offers that window's
 * messages to the engine first, and shows the window when the engine reports its first frame.
 *
 * One header serves every build:
 * - Windows: window handles are HWNDs, monitor handles HMONITORs, paths UTF-16, and the
 *   top-level message is a Windows message (message, WPARAM, LPARAM; the result an LRESULT).
 * - Linux (the application module data/app.so built on Qt): window handles are QWidget
 *   pointers, monitor handles QScreen pointers, paths UTF-8, and the top-level message is a
 *   QEvent type with the QEvent's address in lparam.
 *
 * Every call is made on the thread that runs the host's message loop. Texts are zero-terminated;
 * entry-point arguments are UTF-8 on every platform.
 */
#ifndef VELMORA_ENGINE_H
#define VELMORA_ENGINE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t VelmoraPathChar;
#else
typedef char VelmoraPathChar;
#endif

#if defined(VELMORA_ENGINE_STATIC)
#define VELMORA_ENGINE_EXPORT
#elif defined(_WIN32)
#if defined(VELMORA_ENGINE_IMPLEMENTATION)
#define VELMORA_ENGINE_EXPORT __declspec(dllexport)
#else
#define VELMORA_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define VELMORA_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VelmoraEngine* VelmoraEngineRef;
typedef struct VelmoraViewController* VelmoraViewControllerRef;
typedef struct VelmoraView* VelmoraViewRef;
typedef struct VelmoraPluginRegistrar* VelmoraPluginRegistrarRef;

/* A native window: HWND on Windows, QWidget* on Linux. */
typedef void* VelmoraWindowHandle;
/* A monitor: HMONITOR on Windows, QScreen* on Linux. */
typedef void* VelmoraMonitorHandle;

/* The project an engine runs: where its files are and what its entry point receives. */
typedef struct {
    /* Folder of the engine's assets. */
    const VelmoraPathChar* assets_path;
    /* The ICU data file (an engine that uses the system's ICU ignores it). */
    const VelmoraPathChar* icu_data_path;
    /* The compiled application module. */
    const VelmoraPathChar* module_path;
    /* Name of the module's entry point; NULL or empty for its default entry point. */
    const char* entrypoint;
    /* Arguments handed to the entry point, in order (UTF-8). */
    size_t entrypoint_argc;
    const char* const* entrypoint_argv;
} VelmoraEngineProperties;

typedef void (*VelmoraNextFrameCallback)(void* user_data);

/* Creates an engine for the project; NULL when it cannot. The properties are copied. */
VELMORA_ENGINE_EXPORT VelmoraEngineRef
velmora_engine_create(const VelmoraEngineProperties* properties);

/* Ends an engine that no view controller owns. True when it was running. */
VELMORA_ENGINE_EXPORT bool velmora_engine_destroy(VelmoraEngineRef engine);

/* Starts the engine and its application module and creates a view of width x height pixels
 * (physical pixels on Windows, device-independent pixels on Linux). Takes ownership of the
 * engine. NULL only for a NULL engine; otherwise the controller exists, but its view is missing
 * when the application did not start (see velmora_view_controller_get_view). */
VELMORA_ENGINE_EXPORT VelmoraViewControllerRef
velmora_view_controller_create(int width, int height, VelmoraEngineRef engine);

/* Ends the view, the engine and the application module in it. */
VELMORA_ENGINE_EXPORT void velmora_view_controller_destroy(VelmoraViewControllerRef controller);

/* The controller's engine and view; NULL when the engine or its view could not be made. */
VELMORA_ENGINE_EXPORT VelmoraEngineRef
velmora_view_controller_get_engine(VelmoraViewControllerRef controller);
VELMORA_ENGINE_EXPORT VelmoraViewRef
velmora_view_controller_get_view(VelmoraViewControllerRef controller);

/* Asks the engine to draw a new frame even though nothing changed. */
VELMORA_ENGINE_EXPORT void
velmora_view_controller_force_redraw(VelmoraViewControllerRef controller);

/* Offers a message of the host's top-level window to the engine before the host handles it.
 * True when the engine handled it; *result then holds the message's result. */
VELMORA_ENGINE_EXPORT bool velmora_view_controller_handle_top_level_message(
    VelmoraViewControllerRef controller, VelmoraWindowHandle window, uint32_t message,
    uintptr_t wparam, intptr_t lparam, intptr_t* result);

/* The view's native window, to be embedded in the host's window. */
VELMORA_ENGINE_EXPORT VelmoraWindowHandle velmora_view_get_window(VelmoraViewRef view);

/* Calls callback(user_data) once, after the engine has drawn its next frame. */
VELMORA_ENGINE_EXPORT void velmora_engine_set_next_frame_callback(VelmoraEngineRef engine,
                                                                  VelmoraNextFrameCallback callback,
                                                                  void* user_data);

/* The system's fonts changed: the engine reloads them. */
VELMORA_ENGINE_EXPORT void velmora_engine_reload_system_fonts(VelmoraEngineRef engine);

/* The registrar through which the named plugin registers with the engine; owned by the engine. */
VELMORA_ENGINE_EXPORT VelmoraPluginRegistrarRef
velmora_engine_get_plugin_registrar(VelmoraEngineRef engine, const char* plugin_name);

/* Registers the registrar's plugin with the engine (its channels become reachable). */
VELMORA_ENGINE_EXPORT void
velmora_plugin_registrar_register_plugin(VelmoraPluginRegistrarRef registrar);

/* Dots per inch of a monitor; 96 is 100 % scaling. */
VELMORA_ENGINE_EXPORT uint32_t velmora_get_dpi_for_monitor(VelmoraMonitorHandle monitor);

/* The process's standard output and error were redirected (a console was attached): the
 * engine points its own output at them again. */
VELMORA_ENGINE_EXPORT void velmora_resync_output_streams(void);

/* Every function above, by the name it has after the "velmora_" prefix. A host that loads the
 * engine at run time resolves these symbols; one linked to it takes their addresses. */
#define VELMORA_ENGINE_FUNCTIONS(X)                                                                \
    X(engine_create)                                                                               \
    X(engine_destroy)                                                                              \
    X(view_controller_create)                                                                      \
    X(view_controller_destroy)                                                                     \
    X(view_controller_get_engine)                                                                  \
    X(view_controller_get_view)                                                                    \
    X(view_controller_force_redraw)                                                                \
    X(view_controller_handle_top_level_message)                                                    \
    X(view_get_window)                                                                             \
    X(engine_set_next_frame_callback)                                                              \
    X(engine_reload_system_fonts)                                                                  \
    X(engine_get_plugin_registrar)                                                                 \
    X(plugin_registrar_register_plugin)                                                            \
    X(get_dpi_for_monitor)                                                                         \
    X(resync_output_streams)

/* The engine's functions as one table the host calls through. */
#ifdef __cplusplus
#define VELMORA_ENGINE_TYPE_OF(expression) decltype(expression)
#else
#define VELMORA_ENGINE_TYPE_OF(expression) __typeof__(expression)
#endif
typedef struct {
#define VELMORA_ENGINE_API_MEMBER(name) VELMORA_ENGINE_TYPE_OF(&velmora_##name) name;
    VELMORA_ENGINE_FUNCTIONS(VELMORA_ENGINE_API_MEMBER)
#undef VELMORA_ENGINE_API_MEMBER
} VelmoraEngineApi;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VELMORA_ENGINE_H */
