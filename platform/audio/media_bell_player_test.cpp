/*
 * Checks the Qt Multimedia bell player against the sound files in the source tree, and the factory
 * switch behind BellPlayer::create(). The fixture points the process-wide asset root at the source
 * tree before each test and clears it afterwards. The playback tests look at exceptions and at the
 * reported rate, not at audible sound, so they do not wait for a bell to end.
 */
#include "platform/audio/media_bell_player.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

namespace velmora::audio {
namespace {

class MediaBellPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { AudioAssets::setRoot(QStringLiteral(VELMORA_SOURCE_DIR "/assets")); }
    // An empty root counts as unset, so later tests get the normal folder lookup again.
    void TearDown() override { AudioAssets::setRoot({}); }
};

// The shipped bells are short mono PCM WAV files that every backend can decode.
TEST_F(MediaBellPlayerTest, ShippedBellsAreShortPcmWaves) {
    MediaBellPlayer player;
    for (const char* name :
         {"serve_bell", "phone_bell", "complete_bell", "update_bell", "delete_bell"}) {
        const QString asset = QStringLiteral("sounds/%1.wav").arg(QLatin1String(name));
        SCOPED_TRACE(asset.toStdString());
        ASSERT_TRUE(player.canLoadAsset(asset));
        QFile file(AudioAssets::pathOf(asset));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // 44 bytes is the plain WAV header: format tag at offset 20, channel count at 22, bytes
        // per second at 28, all little-endian.
        const QByteArray header = file.read(44);
        ASSERT_EQ(header.size(), 44);
        EXPECT_EQ(header.mid(0, 4), "RIFF");
        EXPECT_EQ(header.mid(8, 4), "WAVE");
        const auto format = qFromLittleEndian<quint16>(header.constData() + 20);
        const auto channels = qFromLittleEndian<quint16>(header.constData() + 22);
        const auto byteRate = qFromLittleEndian<quint32>(header.constData() + 28);
        EXPECT_EQ(format, 1);
        EXPECT_EQ(channels, 1);
        // Everything after the header counts as sound: a file of 44,144 bytes at 88,200 bytes per
        // second gives 44,100 / 88,200 = 0.5 s.
        const double seconds = double(file.size() - 44) / byteRate;
        EXPECT_GT(seconds, 0.3);
        EXPECT_LT(seconds, 2.0);
    }
}

TEST_F(MediaBellPlayerTest, MissingAssetIsReportedAndNotPlayed) {
    MediaBellPlayer player;
    EXPECT_FALSE(player.canLoadAsset(QStringLiteral("sounds/no_such_bell.wav")));
    EXPECT_THROW(player.play(QStringLiteral("sounds/no_such_bell.wav")), AudioError);
}

TEST_F(MediaBellPlayerTest, PlaysAndStopsAShippedBell) {
    MediaBellPlayer player;
    player.setReleaseMode(ReleaseMode::stop);
    player.setPlaybackRate(0.82);
    EXPECT_NO_THROW(player.play(QStringLiteral("sounds/serve_bell.wav")));
    EXPECT_NO_THROW(player.stop());
    // A second play after stop() runs through the player and output kept from the first.
    EXPECT_NO_THROW(player.play(QStringLiteral("sounds/serve_bell.wav")));
}

// A slowed bell keeps its rate to the end when the rate is set back right after it started;
// the rate set back is the one of the next bell.
TEST_F(MediaBellPlayerTest, RateSetWhileRingingIsForTheNextBell) {
    MediaBellPlayer player;
    player.setReleaseMode(ReleaseMode::stop);
    player.setPlaybackRate(0.82);
    player.play(QStringLiteral("sounds/phone_bell.wav"));
    player.setPlaybackRate(1.0);
    // ringingRate() reads the rate from the media player, which play() alone updates, so the 1.0
    // set above does not show yet.
    EXPECT_DOUBLE_EQ(player.ringingRate(), 0.82);
    player.play(QStringLiteral("sounds/serve_bell.wav"));
    EXPECT_DOUBLE_EQ(player.ringingRate(), 1.0);
    player.stop();
}

TEST(BellPlayerFactoryTest, InstalledFactoryIsUsedUntilReset) {
    int made = 0;
    BellPlayer::setFactory([&made] {
        ++made;
        return std::make_unique<MediaBellPlayer>();
    });
    auto player = BellPlayer::create();
    EXPECT_EQ(made, 1);
    // The installed lambda refers to the local counter, so it must be removed before this test
    // returns.
    BellPlayer::setFactory({});
    auto other = BellPlayer::create();
    EXPECT_EQ(made, 1);
    EXPECT_NE(dynamic_cast<MediaBellPlayer*>(other.get()), nullptr);
}

} // namespace
} // namespace velmora::audio
