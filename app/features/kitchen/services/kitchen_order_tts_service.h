#pragma once

#include "app/records/table_order.h"
#include "platform/speech/speech_engine.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace velmora {

// Reads an order, or one item with its quantity, aloud on request (the speak buttons of the
// kitchen's cards and preparation items). Prefers an Indian-English voice ("en-IN"), else
// "en-US"; rate 0.45, volume 1, pitch 1 on the engine-neutral scales of speech::SpeechEngine.
//
// The engine is set up once per process, on the first request or ensureInitialized(); a failed
// set-up is not retried, and the read-out stays silent until the application restarts. Nothing is
// shown to the user: failures go to the debug log under "[KitchenTTS]". Each request stops the
// read-out in progress.
//
// Threading: GUI thread only.
class KitchenOrderTtsService {
public:
    static constexpr auto kTag = "KitchenTTS";
    static constexpr double kRate = 0.45;

    // The process's instance, over Qt TextToSpeech on speech-dispatcher; created on first use.
    static KitchenOrderTtsService& instance();
    // Puts another instance in its place (nullptr: the process's own again); not owned. For
    // tests of the screens, with a fake engine.
    static void setInstanceForTesting(KitchenOrderTtsService* service);

    explicit KitchenOrderTtsService(std::unique_ptr<speech::SpeechEngine> engine);
    ~KitchenOrderTtsService();
    KitchenOrderTtsService(const KitchenOrderTtsService&) = delete;
    KitchenOrderTtsService& operator=(const KitchenOrderTtsService&) = delete;

    // Sets the engine up on the first call; later calls do nothing more.
    [[nodiscard]] QCoro::Task<void> ensureInitialized();
    // Speaks buildSpeechText(lines) and completes when it has been spoken; nothing to say: returns
    // at once without touching the engine.
    [[nodiscard]] QCoro::Task<void> speakOrder(QList<OrderLine> lines);
    [[nodiscard]] QCoro::Task<void> speakQtyAndName(QString name, qint64 qty);

    // "2 Butter Naans, 1 Paneer Tikka.": each line with a name as its quantity (clamped to 1..999)
    // and the name, the last word pluralised above 1; empty when no line has a name.
    static QString buildSpeechText(const QList<OrderLine>& lines);
    // The name's words joined by single blanks with the last one pluralised.
    static QString pluralizeName(const QString& name);
    static QString pluralizeWord(const QString& word);

    bool isReady() const { return m_ready; }
    bool initializationStarted() const { return m_initialized; }

private:
    void applyIndianEnglishVoice();

    std::unique_ptr<speech::SpeechEngine> m_engine;
    bool m_initialized = false;
    bool m_ready = false;
};

} // namespace velmora
