#include "platform/audio/testing/fake_bell_player.h"

namespace velmora::audio::testing {

bool FakeBellPlayer::canLoadAsset(const QString& asset) {
    loadChecks.append(asset);
    return !missingAssets.contains(asset);
}

void FakeBellPlayer::play(const QString& asset) {
    if (failPlay || missingAssets.contains(asset)) {
        throw AudioError(QStringLiteral("Sound not found: %1").arg(asset));
    }
    played.append({asset, rate, releaseMode});
}

QStringList FakeBellPlayer::playedAssets() const {
    QStringList assets;
    for (const Played& p : played) {
        assets.append(p.asset);
    }
    return assets;
}

ScopedFakeBellPlayers::ScopedFakeBellPlayers() {
    BellPlayer::setFactory([this] {
        auto player = std::make_unique<FakeBellPlayer>();
        created.append(player.get());
        return player;
    });
}

ScopedFakeBellPlayers::~ScopedFakeBellPlayers() {
    BellPlayer::setFactory({});
}

} // namespace velmora::audio::testing
