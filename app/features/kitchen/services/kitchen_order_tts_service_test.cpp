/*
 * Tests the sentence building as plain functions, and the speaking through a fake engine that
 * records its calls and can be told to fail at named steps. Each service owns its fake, while the
 * test keeps a reference to inspect it. Coroutines are run to their end with runTask, so the
 * recorded calls can be read right after it. Failure tests also compare the captured debug log.
 */
#include "app/features/kitchen/services/kitchen_order_tts_service.h"

#include "platform/speech/testing/fake_speech_engine.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using speech::FakeSpeechEngine;
using speech::SpeechVoice;

// Global because a Qt message handler is a plain function and cannot carry an object.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log.append(message);
}

// Captures the debug log while it lives.
class LogCapture {
public:
    // Starts from an empty log and remembers the handler it replaces, which the destructor puts
    // back for the tests that follow.
    LogCapture() {
        g_log.clear();
        m_previous = qInstallMessageHandler(captureLog);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // A copy's destructor would restore the old handler while the first capture is still in use.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    QtMessageHandler m_previous;
};

// Takes any stored value so that rows can pass whole numbers, fractions or text; a null one leaves
// the "qty" field out altogether.
OrderLine line(const QString& name, const docstore::Value& qty) {
    docstore::Map fields{{QStringLiteral("name"), name}};
    if (!qty.isNull()) {
        fields.insert(QStringLiteral("qty"), qty);
    }
    return OrderLine(fields);
}

TEST(KitchenOrderTtsServiceTest, BuildsTheSentenceWithClampedQuantitiesAndPlurals) {
    struct Case {
        QList<OrderLine> lines;
        QString expected;
    };
    // Quantities 0 and -3 are raised to 1 and 1500 is cut to 999; the text "3" counts as 3, while
    // 2.5 and a missing quantity give 1. Inner blanks collapse only when the name is pluralised,
    // so "Veg   Curry" keeps its three at quantity 1. Lines with a blank name vanish, and with no
    // line left there is not even a full stop.
    const Case cases[] = {
        {{line("Butter Naan", qint64(2)), line("Paneer Tikka", qint64(1))},
         "2 Butter Naans, 1 Paneer Tikka."},
        {{line("Paneer Tikka", qint64(0))}, "1 Paneer Tikka."},
        {{line("Paneer Tikka", qint64(-3))}, "1 Paneer Tikka."},
        {{line("Tandoori Roti", qint64(1500))}, "999 Tandoori Rotis."},
        {{line("Tandoori Roti", QStringLiteral("3"))}, "3 Tandoori Rotis."},
        {{line("Tandoori Roti", 2.5)}, "1 Tandoori Roti."},
        {{line("Dal Fry", {})}, "1 Dal Fry."},
        {{line("Veg Noodles", qint64(2))}, "2 Veg Noodles."},
        {{line("  Veg   Chicken  Curry ", qint64(2))}, "2 Veg Chicken Curries."},
        {{line("Veg   Curry", qint64(1))}, "1 Veg   Curry."},
        {{line("  ", qint64(2)), line("", qint64(1))}, ""},
        {{line("  ", qint64(2)), line("Lassi", qint64(2))}, "2 Lassis."},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KitchenOrderTtsService::buildSpeechText(c.lines), c.expected);
    }
}

TEST(KitchenOrderTtsServiceTest, PluralisesTheLastWord) {
    // The rows cover each ending rule and its exceptions: "y" alone has no letter before it and
    // just takes an "s", and "CURRY" shows that the stem keeps its case while the ending is lower
    // case.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Fries", "Fries"},
        {"Glass", "Glasses"},
        {"Hummus", "Hummuses"},
        {"Dish", "Dishes"},
        {"Sandwich", "Sandwiches"},
        {"Box", "Boxes"},
        {"Quiz", "Quizes"},
        {"Curry", "Curries"},
        {"CURRY", "CURRies"},
        {"Key", "Keys"},
        {"y", "ys"},
        {"Naan", "Naans"},
    };
    for (const auto& [word, plural] : cases) {
        EXPECT_EQ(KitchenOrderTtsService::pluralizeWord(word), QString::fromUtf8(plural)) << word;
    }
}

TEST(KitchenOrderTtsServiceTest, PrefersAnIndianEnglishVoiceAndFallsBackToUsEnglish) {
    struct Case {
        const char* what;
        QStringList languages;
        QList<SpeechVoice> voices;
        QString language;
        std::optional<SpeechVoice> voice;
    };
    const SpeechVoice us{"english-us", "en-US"};
    // Language and voice are expected separately because they are chosen separately. In the second
    // row en-IN is not available, so the language is en-US, yet the voice is found by "India" in
    // its name and its blank locale is filled in as "en-IN". Where no voice matches, none is set.
    const Case cases[] = {
        {"Indian voice by locale",
         {"en-IN", "en-US"},
         {us, {"Aditi", "en_IN"}},
         "en-IN",
         SpeechVoice{"Aditi", "en_IN"}},
        {"Indian voice by name, no locale",
         {"en-US"},
         {us, {"English India", ""}},
         "en-US",
         SpeechVoice{"English India", "en-IN"}},
        {"en-IN without its own voice", {"en-IN", "en-US"}, {us}, "en-IN", std::nullopt},
        {"no en-IN at all", {"en-US"}, {us}, "en-US", std::nullopt},
    };
    for (const Case& c : cases) {
        auto engine = std::make_unique<FakeSpeechEngine>();
        engine->languages = c.languages;
        engine->installedVoices = c.voices;
        // Taken before the move: afterwards the service owns the engine, and the reference is
        // valid as long as the service lives.
        FakeSpeechEngine& fake = *engine;
        KitchenOrderTtsService service(std::move(engine));
        testing::runTask(service.ensureInitialized());
        EXPECT_TRUE(service.isReady()) << c.what;
        EXPECT_EQ(fake.language(), c.language) << c.what;
        EXPECT_EQ(fake.voice(), c.voice) << c.what;
        EXPECT_TRUE(fake.calls().contains("rate:0.45")) << c.what;
        EXPECT_TRUE(fake.calls().contains("volume:1")) << c.what;
        EXPECT_TRUE(fake.calls().contains("pitch:1")) << c.what;

        // Initialised once: a second call changes nothing.
        fake.clearCalls();
        // Not even the voice step is repeated here; only speakOrder() applies it again.
        testing::runTask(service.ensureInitialized());
        EXPECT_TRUE(fake.calls().isEmpty()) << c.what;
    }
}

TEST(KitchenOrderTtsServiceTest, SpeaksAfterStoppingTheReadOutInProgress) {
    auto engine = std::make_unique<FakeSpeechEngine>();
    FakeSpeechEngine& fake = *engine;
    KitchenOrderTtsService service(std::move(engine));

    // Nothing to say: the engine is not even set up.
    testing::runTask(service.speakOrder({line("  ", qint64(2))}));
    // The text is built before set-up, so a blank order leaves the one set-up attempt unused.
    EXPECT_FALSE(service.initializationStarted());
    EXPECT_TRUE(fake.calls().isEmpty());

    testing::runTask(service.speakQtyAndName(QStringLiteral("Paneer Tikka"), 3));
    EXPECT_EQ(fake.spoken(), QStringList{"3 Paneer Tikkas."});
    const qsizetype stop = fake.calls().indexOf("stop");
    // Stops the test here if "stop" was never called, as the positions below would then be out of
    // range.
    ASSERT_GE(stop, 0);
    EXPECT_EQ(fake.calls().at(stop + 1), "speak:3 Paneer Tikkas.");
    // Set-up ends with rate, volume and pitch, so a voice listing directly before "stop" must come
    // from the request itself.
    EXPECT_TRUE(fake.calls().at(stop - 1).startsWith("voices")) << "the voice is applied again";
}

TEST(KitchenOrderTtsServiceTest, StaysSilentAndLogsOneLineWithoutAnEngine) {
    LogCapture capture;
    auto engine = std::make_unique<FakeSpeechEngine>();
    // Makes the very first set-up step fail, before any voice or rate is applied.
    engine->failOn = {"available"};
    FakeSpeechEngine& fake = *engine;
    KitchenOrderTtsService service(std::move(engine));

    testing::runTask(service.speakOrder({line("Dal Fry", qint64(2))}));
    // The second request finds set-up already tried and not ready, so it returns without a word;
    // the log must therefore still hold a single line.
    testing::runTask(service.speakOrder({line("Dal Fry", qint64(2))}));
    EXPECT_FALSE(service.isReady());
    EXPECT_TRUE(fake.spoken().isEmpty());
    EXPECT_EQ(g_log, QStringList{"[KitchenTTS] init failed: no speech engine"});
}

TEST(KitchenOrderTtsServiceTest, FailuresOfSingleStepsAreLoggedAndSkipped) {
    LogCapture capture;
    auto engine = std::make_unique<FakeSpeechEngine>();
    // Three failures at different points of one request: the language query, which falls back to
    // en-US, the voice listing, which is skipped, and the speaking itself.
    engine->failOn = {"languages", "voices", "speak"};
    FakeSpeechEngine& fake = *engine;
    KitchenOrderTtsService service(std::move(engine));

    testing::runTask(service.speakOrder({line("Dal Fry", qint64(1))}));
    EXPECT_TRUE(service.isReady()) << "a missing voice is no failure of the set-up";
    EXPECT_EQ(fake.language(), "en-US");
    EXPECT_TRUE(g_log.contains("[KitchenTTS] setLanguage failed: languages failed"));
    EXPECT_TRUE(g_log.contains("[KitchenTTS] setVoice failed: voices failed"));
    EXPECT_TRUE(g_log.contains("[KitchenTTS] speak failed: speak failed"));

    // A failed rate step fails the set-up, which is not retried.
    g_log.clear();
    auto second = std::make_unique<FakeSpeechEngine>();
    // The rate is set after the voice step but outside its own error handling, so this failure
    // ends the set-up before the service becomes ready.
    second->failOn = {"rate"};
    FakeSpeechEngine& secondFake = *second;
    KitchenOrderTtsService failing(std::move(second));
    testing::runTask(failing.speakOrder({line("Dal Fry", qint64(1))}));
    testing::runTask(failing.speakOrder({line("Dal Fry", qint64(1))}));
    EXPECT_FALSE(failing.isReady());
    EXPECT_TRUE(secondFake.spoken().isEmpty());
    EXPECT_EQ(g_log, QStringList{"[KitchenTTS] init failed: rate failed"});
}

} // namespace
} // namespace velmora
