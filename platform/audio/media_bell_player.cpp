#include "platform/audio/media_bell_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace velmora::audio {

MediaBellPlayer::MediaBellPlayer() = default;

MediaBellPlayer::~MediaBellPlayer() {
    if (m_player) {
        m_player->stop();
    }
}

bool MediaBellPlayer::canLoadAsset(const QString& asset) {
    const QFileInfo info(AudioAssets::pathOf(asset));
    return info.isFile() && info.isReadable() && info.size() > 0;
}

void MediaBellPlayer::ensurePlayer() {
    if (m_player) {
        return;
    }
    m_player = std::make_unique<QMediaPlayer>();
    m_output = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_output.get());
}

void MediaBellPlayer::play(const QString& asset) {
    const QString path = AudioAssets::pathOf(asset);
    if (!QFileInfo(path).isFile()) {
        throw AudioError(QStringLiteral("Sound not found: %1").arg(asset));
    }
    ensurePlayer();
    // The output made with the player keeps the device that was the default then: a bell goes to
    // the default output of now (the sound server may have come up or changed since).
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device != m_output->device()) {
        m_output->setDevice(device);
    }
    m_player->stop();
    m_player->setLoops(m_releaseMode == ReleaseMode::loop ? QMediaPlayer::Infinite : 1);
    m_player->setPlaybackRate(m_rate);
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MediaBellPlayer::stop() {
    if (m_player) {
        m_player->stop();
    }
}

void MediaBellPlayer::setReleaseMode(ReleaseMode mode) {
    m_releaseMode = mode;
    if (m_player) {
        m_player->setLoops(mode == ReleaseMode::loop ? QMediaPlayer::Infinite : 1);
    }
}

void MediaBellPlayer::setPlaybackRate(double rate) {
    // Kept for the next play(): a bell that is ringing keeps the rate it was started with.
    m_rate = rate;
}

double MediaBellPlayer::ringingRate() const {
    return m_player ? m_player->playbackRate() : m_rate;
}

void MediaBellPlayer::setPlayerMode(PlayerMode) {}

void MediaBellPlayer::setAudioContext(const AudioContext& context) {
    m_context = context;
}

} // namespace velmora::audio
