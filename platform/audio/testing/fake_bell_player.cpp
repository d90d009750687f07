#include "platform/audio/testing/fake_bell_player.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace velmora::audio::testing {

namespace {

// A bell the code asks for must be one the application ships: a misspelt or unshipped asset
// would ring nothing in use, so it fails the running test instead of passing silently. Assets a
// test takes away on purpose (missingAssets) are not checked.
void expectShipped(const QString& asset) {
    const QFileInfo file(QStringLiteral(VELMORA_SHIPPED_ASSETS "/") + asset);
    EXPECT_TRUE(file.isFile() && file.size() > 0)
        << "The sound asset " << asset.toStdString() << " is not shipped in assets/";
}

} // namespace

bool FakeBellPlayer::canLoadAsset(const QString& asset) {
    loadChecks.append(asset);
    if (missingAssets.contains(asset)) {
        return false;
    }
    expectShipped(asset);
    return true;
}

void FakeBellPlayer::play(const QString& asset) {
    if (failPlay || missingAssets.contains(asset)) {
        throw AudioError(QStringLiteral("Sound not found: %1").arg(asset));
    }
    expectShipped(asset);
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
