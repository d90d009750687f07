#pragma once

#include "platform/speech/speech_engine.h"

#include <QLocale>
#include <QPointer>
#include <QVoice>

#include <optional>
#include <utility>

#include <chrono>

class QTextToSpeech;

namespace velmora::speech {

// SpeechEngine over Qt TextToSpeech with the speech-dispatcher engine ("speechd"). The Qt engine
// is created on first use; when it cannot be (no plugin, no daemon), every call throws
// SpeechError naming why.
//
// Scales: Qt's rate and pitch run from -1 to 1 with 0 normal, so rate r becomes (r - 0.5) * 2
// and pitch p becomes p - 1 (both clamped); the volume is used as it is.
//
// Threading: GUI thread only.
class QtSpeechEngine : public SpeechEngine {
public:
    static constexpr auto kEngineName = "speechd";

    QtSpeechEngine();
    ~QtSpeechEngine() override;
    QtSpeechEngine(const QtSpeechEngine&) = delete;
    QtSpeechEngine& operator=(const QtSpeechEngine&) = delete;

    void ensureAvailable() override;
    bool isLanguageAvailable(const QString& languageTag) override;
    void setLanguage(const QString& languageTag) override;
    QList<SpeechVoice> voices() override;
    void setVoice(const SpeechVoice& voice) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void setPitch(double pitch) override;
    void stop() override;
    [[nodiscard]] QCoro::Task<void> speak(QString text) override;

    // The longest a text may take to start being spoken; a daemon that never starts ends the
    // wait instead of blocking the caller for ever.
    static constexpr std::chrono::seconds kStartTimeout{10};
    // The longest one text may take to be spoken.
    static constexpr std::chrono::minutes kSpeakTimeout{2};

    // Whether the last speak() saw the engine go to Speaking and back to Ready.
    bool lastTextWasSpoken() const { return m_lastTextWasSpoken; }

private:
    QTextToSpeech& engine();
    // Every installed voice with its locale, listed once: Qt lists voices one locale at a time,
    // and walking all of them on every read-out would hold the screen for seconds.
    const QList<std::pair<QLocale, QVoice>>& installedVoices();

    std::optional<QList<std::pair<QLocale, QVoice>>> m_voices;

    bool m_lastTextWasSpoken = false;

    // Owned; a child of the application object as well, so that an engine that outlives it
    // (a process-wide one) is not deleted after the application is gone.
    QPointer<QTextToSpeech> m_engine;
};

} // namespace velmora::speech
