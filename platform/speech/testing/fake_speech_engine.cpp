/*
 * Stands in for a real engine in tests by logging calls as text. Nearly every operation passes
 * through step(), which logs first and then throws if the step is listed in failOn; only after
 * that are answers given or choices stored. Tests can thus check both the order of calls and how
 * callers handle a failure.
 */
#include "platform/speech/testing/fake_speech_engine.h"

namespace velmora::speech {

// The name is matched against failOn and can differ from the logged text: isLanguageAvailable()
// fails on "languages" but logs "available:en-US".
void FakeSpeechEngine::step(const QString& name, const QString& call) {
    m_calls.append(call);
    if (failOn.contains(name)) {
        throw SpeechError(name + QStringLiteral(" failed"));
    }
}

// Logs only when it fails; a successful check leaves no line.
void FakeSpeechEngine::ensureAvailable() {
    if (failOn.contains(QStringLiteral("available"))) {
        m_calls.append(QStringLiteral("unavailable"));
        throw SpeechError(QStringLiteral("no speech engine"));
    }
}

bool FakeSpeechEngine::isLanguageAvailable(const QString& languageTag) {
    step(QStringLiteral("languages"), QStringLiteral("available:") + languageTag);
    return languages.contains(languageTag);
}

void FakeSpeechEngine::setLanguage(const QString& languageTag) {
    step(QStringLiteral("language"), QStringLiteral("language:") + languageTag);
    // Reached only if step() did not throw, so a failed call keeps the previous language.
    m_language = languageTag;
}

QList<SpeechVoice> FakeSpeechEngine::voices() {
    step(QStringLiteral("voices"), QStringLiteral("voices"));
    return installedVoices;
}

void FakeSpeechEngine::setVoice(const SpeechVoice& voice) {
    step(QStringLiteral("voice"), QStringLiteral("voice:%1/%2").arg(voice.name, voice.locale));
    m_voice = voice;
}

void FakeSpeechEngine::setRate(double rate) {
    step(QStringLiteral("rate"), QStringLiteral("rate:") + QString::number(rate));
}

void FakeSpeechEngine::setVolume(double volume) {
    step(QStringLiteral("volume"), QStringLiteral("volume:") + QString::number(volume));
}

void FakeSpeechEngine::setPitch(double pitch) {
    step(QStringLiteral("pitch"), QStringLiteral("pitch:") + QString::number(pitch));
}

void FakeSpeechEngine::stop() {
    step(QStringLiteral("stop"), QStringLiteral("stop"));
}

QCoro::Task<void> FakeSpeechEngine::speak(QString text) {
    step(QStringLiteral("speak"), QStringLiteral("speak:") + text);
    co_return;
}

QStringList FakeSpeechEngine::spoken() const {
    QStringList texts;
    for (const QString& call : m_calls) {
        if (call.startsWith(QStringLiteral("speak:"))) {
            // Skips the six characters of "speak:". Texts whose speak() failed are included, as
            // they were logged before the throw.
            texts.append(call.mid(6));
        }
    }
    return texts;
}

} // namespace velmora::speech
