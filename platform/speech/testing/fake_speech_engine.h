#pragma once

#include "platform/speech/speech_engine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::speech {

// A speech engine that speaks nothing: it records every call as a line in calls() ("speak:2
// Naans.", "language:en-US", "voice:Name/en-IN", "rate:0.45", ...) and answers from the
// languages and voices it was given. A step named in failOn throws SpeechError("<step> failed")
// when it is called: "available" (ensureAvailable), "language", "languages", "voices", "voice",
// "rate", "volume", "pitch", "stop", "speak".
class FakeSpeechEngine : public SpeechEngine {
public:
    QStringList languages{QStringLiteral("en-US")};
    QList<SpeechVoice> installedVoices;
    QStringList failOn;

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

    const QStringList& calls() const { return m_calls; }
    // The texts spoken, in order.
    QStringList spoken() const;
    const QString& language() const { return m_language; }
    const std::optional<SpeechVoice>& voice() const { return m_voice; }
    void clearCalls() { m_calls.clear(); }

private:
    void step(const QString& name, const QString& call);

    QStringList m_calls;
    QString m_language;
    std::optional<SpeechVoice> m_voice;
};

} // namespace velmora::speech
