/*
 * Holds the state that the engine's C functions work on: a controller owns its engine and an
 * engine owns its registrars. Both merely watch the view, so their pointers turn null when it is
 * deleted.
 */
#pragma once

#include "app/engine/engine_view.h"
#include "platform/engine/velmora_engine.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The engine's objects behind the opaque handles of velmora_engine.h.

struct VelmoraPluginRegistrar {
    // Not owned; the engine owns this registrar and so outlives it.
    VelmoraEngine* engine = nullptr;
    std::string pluginName;
};

struct VelmoraEngine {
    QString assetsPath;
    QString icuDataPath;
    QString modulePath;
    QString entrypoint;
    QStringList entrypointArguments;
    std::map<std::string, std::unique_ptr<VelmoraPluginRegistrar>> registrars;
    std::vector<std::string> registeredPlugins; // in registration order
    QPointer<velmora::engine::EngineView> view;
    int fontReloads = 0;
};

struct VelmoraViewController {
    std::unique_ptr<VelmoraEngine> engine;
    QPointer<velmora::engine::EngineView> view;
};
