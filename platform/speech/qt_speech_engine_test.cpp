#include "platform/speech/qt_speech_engine.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace velmora::speech {
namespace {

// The speech-dispatcher that the test script starts listens on the default socket under
// XDG_RUNTIME_DIR; without one the client would start a daemon of its own that outlives the test.
bool speechDispatcherRunning() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() &&
           QFileInfo::exists(runtime + QStringLiteral("/speech-dispatcher/speechd.sock"));
}

TEST(QtSpeechEngineTest, SpeaksAPhraseThroughSpeechDispatcher) {
    if (!speechDispatcherRunning()) {
        GTEST_SKIP() << "no speech-dispatcher on $XDG_RUNTIME_DIR (scripts/test starts one)";
    }
    QtSpeechEngine engine;
    ASSERT_TRUE(engine.isLanguageAvailable(QStringLiteral("en-US")));
    engine.setLanguage(QStringLiteral("en-US"));
    engine.setRate(0.45);
    engine.setVolume(1.0);
    engine.setPitch(1.0);
    const QList<SpeechVoice> voices = engine.voices();
    ASSERT_FALSE(voices.isEmpty());
    EXPECT_EQ(engine.voices(), voices) << "listed once, the same every time";
    EXPECT_NO_THROW(engine.setVoice(voices.first()));

    testing::runTask(engine.speak(QStringLiteral("2 Butter Naans, 1 Paneer Tikka.")));
    EXPECT_TRUE(engine.lastTextWasSpoken());
    // A second text after the first has ended is spoken too.
    engine.stop();
    testing::runTask(engine.speak(QStringLiteral("3 Tandoori Rotis.")));
    EXPECT_TRUE(engine.lastTextWasSpoken());
}

TEST(QtSpeechEngineTest, UnknownLanguageAndVoiceAreRefused) {
    if (!speechDispatcherRunning()) {
        GTEST_SKIP() << "no speech-dispatcher on $XDG_RUNTIME_DIR (scripts/test starts one)";
    }
    QtSpeechEngine engine;
    EXPECT_FALSE(engine.isLanguageAvailable(QStringLiteral("xx-YY")));
    EXPECT_THROW(engine.setLanguage(QStringLiteral("xx-YY")), SpeechError);
    EXPECT_THROW(engine.setVoice(SpeechVoice{QStringLiteral("No Such Voice"), {}}), SpeechError);
}

} // namespace
} // namespace velmora::speech
