#pragma once

#include "platform/common/app_error.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velmora::speech {

class SpeechError : public AppError {
public:
    using AppError::AppError;
};

// One installed voice: its name and its locale as a language tag ("en-IN"); either may be empty.
struct SpeechVoice {
    QString name;
    QString locale;

    friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

// A text-to-speech engine. Rates, volumes and pitches are on the engine-neutral scales below;
// each engine maps them onto its own.
//
// Every operation may throw SpeechError (no engine, no such language or voice, a failed call).
// Threading: GUI thread only.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Throws SpeechError naming why when no engine can speak here (none installed, no daemon).
    virtual void ensureAvailable() = 0;

    // Whether the language (a tag such as "en-IN") can be spoken.
    virtual bool isLanguageAvailable(const QString& languageTag) = 0;
    virtual void setLanguage(const QString& languageTag) = 0;
    // Every installed voice, of every language.
    virtual QList<SpeechVoice> voices() = 0;
    // The installed voice of that name (and locale, when one is given).
    virtual void setVoice(const SpeechVoice& voice) = 0;
    // 0 slowest, 0.5 normal, 1 fastest.
    virtual void setRate(double rate) = 0;
    // 0 silent to 1 full.
    virtual void setVolume(double volume) = 0;
    // 0.5 low, 1 normal, 2 high.
    virtual void setPitch(double pitch) = 0;
    // Ends what is being spoken, if anything.
    virtual void stop() = 0;
    // Speaks the text; completes when it has been spoken (or was stopped).
    [[nodiscard]] virtual QCoro::Task<void> speak(QString text) = 0;
};

} // namespace velmora::speech
