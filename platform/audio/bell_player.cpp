/*
 * Holds two process-wide settings for bells: the factory that makes players and the folder sounds
 * are read from. Both sit in function-local statics without a lock. Each create(), root() or
 * pathOf() call reads them afresh, so a change counts from the next call, while players already
 * handed out stay as they are.
 */
#include "platform/audio/bell_player.h"

#include "platform/audio/media_bell_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora::audio {

namespace {

std::function<std::unique_ptr<BellPlayer>()>& factorySlot() {
    static std::function<std::unique_ptr<BellPlayer>()> factory;
    return factory;
}

QString& rootSlot() {
    static QString root;
    return root;
}

} // namespace

std::unique_ptr<BellPlayer> BellPlayer::create() {
    // An empty std::function tests false, so setFactory({}) brings the default player back.
    if (const auto& factory = factorySlot()) {
        return factory();
    }
    return std::make_unique<MediaBellPlayer>();
}

void BellPlayer::setFactory(std::function<std::unique_ptr<BellPlayer>()> factory) {
    factorySlot() = std::move(factory);
}

QString AudioAssets::root() {
    if (!rootSlot().isEmpty()) {
        return rootSlot();
    }
    const QString fromEnv = qEnvironmentVariable("VELMORA_ASSETS_DIR");
    if (!fromEnv.isEmpty()) {
        return fromEnv;
    }
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {programDir + "/data/assets", programDir + "/assets",
                                    programDir + "/../bin/data/assets"};
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir()) {
            return QDir::cleanPath(candidate);
        }
    }
    // With no candidate present the first is still returned, so the failure surfaces at the file
    // lookup, as when play() throws AudioError.
    return QDir::cleanPath(candidates.first());
}

void AudioAssets::setRoot(const QString& folder) {
    rootSlot() = folder;
}

QString AudioAssets::pathOf(const QString& asset) {
    return QDir(root()).filePath(asset);
}

} // namespace velmora::audio
