#pragma once

#include "platform/audio/bell_player.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace velmora::audio {

// BellPlayer over Qt Multimedia's QMediaPlayer (gstreamer backend; QSoundEffect has no playback
// rate). The Qt objects are made at the first play so that services which never ring cost
// nothing.
class MediaBellPlayer final : public BellPlayer {
public:
    MediaBellPlayer();
    ~MediaBellPlayer() override;

    bool canLoadAsset(const QString& asset) override;
    void play(const QString& asset) override;
    void stop() override;
    void setReleaseMode(ReleaseMode mode) override;
    void setPlaybackRate(double rate) override;
    void setPlayerMode(PlayerMode mode) override;
    void setAudioContext(const AudioContext& context) override;

    // The rate of the sound playing or last played (the set rate before the first play).
    double ringingRate() const;

private:
    void ensurePlayer();

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_output;
    ReleaseMode m_releaseMode = ReleaseMode::stop;
    double m_rate = 1.0;
    AudioContext m_context;
};

} // namespace velmora::audio
