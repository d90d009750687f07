#pragma once

#include "platform/audio/bell_player.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::audio::testing {

// A BellPlayer that records what it was asked to do. Assets count as loadable unless listed in
// missingAssets; play() of a missing asset throws like the real player. Asking for an asset that
// the application does not ship (and that is not in missingAssets) fails the running test.
class FakeBellPlayer final : public BellPlayer {
public:
    struct Played {
        QString asset;
        double rate = 1.0;
        ReleaseMode releaseMode = ReleaseMode::stop;
    };

    bool canLoadAsset(const QString& asset) override;
    void play(const QString& asset) override;
    void stop() override { ++stopCount; }
    void setReleaseMode(ReleaseMode mode) override { releaseMode = mode; }
    void setPlaybackRate(double value) override { rate = value; }
    void setPlayerMode(PlayerMode mode) override { playerMode = mode; }
    void setAudioContext(const AudioContext& value) override {
        context = value;
        ++contextCount;
    }

    QStringList playedAssets() const;

    QSet<QString> missingAssets;
    bool failPlay = false; // play() throws AudioError
    QList<Played> played;
    QStringList loadChecks;
    int stopCount = 0;
    int contextCount = 0;
    double rate = 1.0;
    ReleaseMode releaseMode = ReleaseMode::stop;
    PlayerMode playerMode = PlayerMode::mediaPlayer;
    AudioContext context;
};

// Makes BellPlayer::create() hand out FakeBellPlayers while it lives; keeps pointers to them
// (valid while their owners keep them).
class ScopedFakeBellPlayers {
public:
    ScopedFakeBellPlayers();
    ~ScopedFakeBellPlayers();

    QList<FakeBellPlayer*> created;
};

} // namespace velmora::audio::testing
