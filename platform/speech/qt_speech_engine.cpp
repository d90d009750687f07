/*
 * Speaks text through Qt TextToSpeech. Every operation goes through engine(), which creates the Qt
 * object on first use and throws if it is in the error state, so no method needs its own check.
 * Languages and voices are matched by tag against what Qt lists, with the voice list cached after
 * one walk. speak() is a coroutine that follows the engine's state changes until the text has
 * ended.
 */
#include "platform/speech/qt_speech_engine.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

namespace velmora::speech {

namespace {

// Qt names locales with an underscore: "en_US" becomes "en-US".
QString tagOf(const QLocale& locale) {
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// Ignores case, outer spaces and the kind of separator, so "en_us" equals "en-US". The whole tag
// must match: "en" does not equal "en-US".
bool sameTag(const QString& a, const QString& b) {
    QString left = a.trimmed();
    QString right = b.trimmed();
    left.replace(QLatin1Char('_'), QLatin1Char('-'));
    right.replace(QLatin1Char('_'), QLatin1Char('-'));
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

} // namespace

QtSpeechEngine::QtSpeechEngine() = default;

QtSpeechEngine::~QtSpeechEngine() {
    // The pointer is already null if the application object deleted the engine first, and deleting
    // null does nothing.
    delete m_engine.data();
}

QTextToSpeech& QtSpeechEngine::engine() {
    if (m_engine == nullptr) {
        if (!QTextToSpeech::availableEngines().contains(QLatin1String(kEngineName))) {
            throw SpeechError(QStringLiteral("The speech engine \"%1\" is not installed.")
                                  .arg(QLatin1String(kEngineName)));
        }
        m_engine = new QTextToSpeech(QLatin1String(kEngineName), QCoreApplication::instance());
    }
    // Checked on every call and not just after creation, since the engine can fail later.
    if (m_engine->state() == QTextToSpeech::Error) {
        const QString reason = m_engine->errorString();
        throw SpeechError(reason.isEmpty() ? QStringLiteral("The speech engine is not available.")
                                           : reason);
    }
    return *m_engine;
}

void QtSpeechEngine::ensureAvailable() {
    engine();
}

bool QtSpeechEngine::isLanguageAvailable(const QString& languageTag) {
    const QList<QLocale> locales = engine().availableLocales();
    return std::any_of(locales.begin(), locales.end(),
                       [&](const QLocale& locale) { return sameTag(tagOf(locale), languageTag); });
}

void QtSpeechEngine::setLanguage(const QString& languageTag) {
    QTextToSpeech& tts = engine();
    for (const QLocale& locale : tts.availableLocales()) {
        if (sameTag(tagOf(locale), languageTag)) {
            tts.setLocale(locale);
            return;
        }
    }
    throw SpeechError(QStringLiteral("The language %1 is not available.").arg(languageTag));
}

const QList<std::pair<QLocale, QVoice>>& QtSpeechEngine::installedVoices() {
    QTextToSpeech& tts = engine();
    if (!m_voices) {
        // Listing voices means switching the engine's locale, so the current choice is saved and
        // put back afterwards.
        const QLocale current = tts.locale();
        const QVoice currentVoice = tts.voice();
        QList<std::pair<QLocale, QVoice>> all;
        for (const QLocale& locale : tts.availableLocales()) {
            tts.setLocale(locale);
            for (const QVoice& voice : tts.availableVoices()) {
                all.append({locale, voice});
            }
        }
        tts.setLocale(current);
        // Restored after the locale, because changing the locale can change the voice.
        tts.setVoice(currentVoice);
        m_voices = std::move(all);
    }
    return *m_voices;
}

QList<SpeechVoice> QtSpeechEngine::voices() {
    QList<SpeechVoice> result;
    for (const auto& [locale, voice] : installedVoices()) {
        result.append(SpeechVoice{voice.name(), tagOf(voice.locale())});
    }
    return result;
}

void QtSpeechEngine::setVoice(const SpeechVoice& wanted) {
    QTextToSpeech& tts = engine();
    for (const auto& [locale, voice] : installedVoices()) {
        // Without a wanted locale, the first voice of that name is taken.
        if (voice.name() != wanted.name ||
            (!wanted.locale.isEmpty() && !sameTag(tagOf(locale), wanted.locale))) {
            continue;
        }
        // The locale has to be set before the voice, or switching it could replace the voice just
        // chosen.
        if (tts.locale() != locale) {
            tts.setLocale(locale);
        }
        tts.setVoice(voice);
        return;
    }
    throw SpeechError(QStringLiteral("The voice \"%1\" is not installed.").arg(wanted.name));
}

void QtSpeechEngine::setRate(double rate) {
    // For example, 0.45 becomes -0.1, and 1.2 becomes 1.4 and is clamped to 1.
    engine().setRate(std::clamp((rate - 0.5) * 2.0, -1.0, 1.0));
}

void QtSpeechEngine::setVolume(double volume) {
    engine().setVolume(std::clamp(volume, 0.0, 1.0));
}

void QtSpeechEngine::setPitch(double pitch) {
    // The documented low of 0.5 becomes -0.5; Qt's lowest pitch, -1, is reached only at 0 or
    // below.
    engine().setPitch(std::clamp(pitch - 1.0, -1.0, 1.0));
}

void QtSpeechEngine::stop() {
    engine().stop();
}

QCoro::Task<void> QtSpeechEngine::speak(QString text) {
    // A guarded pointer, as the engine may be deleted while the coroutine is suspended.
    QPointer<QTextToSpeech> tts = &engine();
    // Cleared first, so that a timeout or an error leaves it false.
    m_lastTextWasSpoken = false;
    tts->say(text);
    // Any change back to Ready after say() ends the text (the Speaking change may come first or
    // not at all when the text is very short).
    bool started = tts->state() == QTextToSpeech::Speaking;
    while (tts) {
        // The limit applies to each wait for a state change, not to the whole call: the short one
        // until speech has started, then the long one.
        const auto timeout = started ? std::chrono::milliseconds(kSpeakTimeout)
                                     : std::chrono::milliseconds(kStartTimeout);
        auto changed = qCoro(tts.data(), &QTextToSpeech::stateChanged, timeout);
        const auto next = co_await std::move(changed);
        // Must come before any use of members: the destructor deletes the engine, so this object
        // may be gone too.
        if (!tts) {
            co_return;
        }
        // An empty result means the wait timed out.
        if (!next) {
            throw SpeechError(started ? QStringLiteral("The speech did not end in time.")
                                      : QStringLiteral("The speech did not start."));
        }
        const QTextToSpeech::State state = tts->state();
        if (state == QTextToSpeech::Error) {
            throw SpeechError(tts->errorString());
        }
        if (state == QTextToSpeech::Ready) {
            // Speaking then Ready gives true; Ready as the first change gives false, though the
            // call still completes normally.
            m_lastTextWasSpoken = started;
            co_return;
        }
        started = true;
    }
}

} // namespace velmora::speech
