#pragma once

#include "platform/common/app_error.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora::audio {

class AudioError : public AppError {
public:
    using AppError::AppError;
};

// What the player does when a sound reaches its end.
enum class ReleaseMode {
    stop, // play once and stop
    loop, // start again from the beginning
};

// How the player renders sounds. Only one mode exists on desktops; the setting is kept so callers
// can state what they want.
enum class PlayerMode {
    mediaPlayer,
    lowLatency,
};

// How a bell shares the speaker with other audio. Desktops honour mixing only; the other flags
// matter on platforms that have audio focus and usages, and are kept as given.
struct AudioContext {
    bool mixWithOthers = true;
    bool duckOthers = true;
    bool alarmUsage = false;
    bool sonificationContent = true;
    bool gainAudioFocus = true;
    bool stayAwake = false;
    bool speakerphoneOn = false;

    bool operator==(const AudioContext&) const = default;
};

// One player for short bell sounds shipped under the application's asset folder "assets/".
// Asset names are relative to that folder ("sounds/serve_bell.wav").
//
// Every operation may throw AudioError; callers of bells ignore audio failures.
// Threading: GUI thread only.
class BellPlayer {
public:
    virtual ~BellPlayer() = default;

    // True when the asset exists and can be read.
    virtual bool canLoadAsset(const QString& asset) = 0;
    // Starts playing the asset from its beginning with the current rate and release mode.
    virtual void play(const QString& asset) = 0;
    virtual void stop() = 0;
    virtual void setReleaseMode(ReleaseMode mode) = 0;
    // The rate of the sounds started by later play() calls (1.0: as recorded). A sound that is
    // already playing keeps the rate it was started with, so a caller may set the rate back
    // right after starting a slowed bell.
    virtual void setPlaybackRate(double rate) = 0;
    virtual void setPlayerMode(PlayerMode mode) = 0;
    virtual void setAudioContext(const AudioContext& context) = 0;

    // A new player of the kind the process uses (the Qt Multimedia player unless a test installed
    // another factory).
    static std::unique_ptr<BellPlayer> create();
    // Installs the factory create() uses; an empty function restores the default.
    static void setFactory(std::function<std::unique_ptr<BellPlayer>()> factory);
};

// Where the application's assets are found: the folder set with setRoot(), else the environment
// variable VELMORA_ASSETS_DIR, else the first existing of <program dir>/data/assets,
// <program dir>/assets and <program dir>/../bin/data/assets.
class AudioAssets {
public:
    static QString root();
    static void setRoot(const QString& folder);
    // Absolute path of an asset name relative to the root.
    static QString pathOf(const QString& asset);
};

} // namespace velmora::audio
