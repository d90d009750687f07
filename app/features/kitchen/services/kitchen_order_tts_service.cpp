/*
 * Turns order lines into one English sentence and has the speech engine read it. A request builds
 * its text first, then runs the one-time set-up, applies the voice again, stops the current
 * read-out and speaks. Two flags carry the state: m_initialized says that set-up was tried,
 * m_ready that it succeeded. Standard exceptions from the engine are caught and logged here, so
 * callers see a task that simply completes.
 */
#include "app/features/kitchen/services/kitchen_order_tts_service.h"

#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "platform/common/debug_log.h"
#include "platform/speech/qt_speech_engine.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

void log(const QString& message) {
    debugLog(QLatin1String(KitchenOrderTtsService::kTag), message);
}

// "en_IN" is compared as "en-in", and further subtags may follow after a hyphen. The name is
// searched too, for voices whose locale is blank or says something else.
bool isIndianEnglish(const speech::SpeechVoice& voice) {
    const QString locale = voice.locale.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("en-in") || locale.startsWith(QLatin1String("en-in-"))) {
        return true;
    }
    const QString name = voice.name.toLower();
    return name.contains(QLatin1String("en-in")) || name.contains(QLatin1String("en_in")) ||
           name.contains(QLatin1String("india"));
}

} // namespace

namespace {
// Not owned: set it back to nullptr before the service it points to is destroyed.
KitchenOrderTtsService* g_testInstance = nullptr;
}

KitchenOrderTtsService& KitchenOrderTtsService::instance() {
    if (g_testInstance != nullptr) {
        return *g_testInstance;
    }
    // Built at the first call that finds no test instance, so tests that set theirs beforehand
    // never create the Qt engine.
    static KitchenOrderTtsService service(std::make_unique<speech::QtSpeechEngine>());
    return service;
}

void KitchenOrderTtsService::setInstanceForTesting(KitchenOrderTtsService* service) {
    g_testInstance = service;
}

// The engine must not be null. It is not called until the first request.
KitchenOrderTtsService::KitchenOrderTtsService(std::unique_ptr<speech::SpeechEngine> engine)
    : m_engine(std::move(engine)) {}

KitchenOrderTtsService::~KitchenOrderTtsService() = default;

// Language and voice are tried separately, so a failure of one does not skip the other. Neither
// failure leaves this method, which is why set-up can succeed without an Indian voice.
void KitchenOrderTtsService::applyIndianEnglishVoice() {
    try {
        const bool indian = m_engine->isLanguageAvailable(QStringLiteral("en-IN"));
        m_engine->setLanguage(indian ? QStringLiteral("en-IN") : QStringLiteral("en-US"));
    } catch (const std::exception& error) {
        log(QStringLiteral("setLanguage failed: ") + errorMessage(error));
        // Reached also when the availability query itself threw; a second failure leaves the
        // engine's language as it is.
        try {
            m_engine->setLanguage(QStringLiteral("en-US"));
        } catch (const std::exception&) {
        }
    }
    try {
        QList<speech::SpeechVoice> voices;
        for (const speech::SpeechVoice& voice : m_engine->voices()) {
            speech::SpeechVoice pair{voice.name.trimmed(), voice.locale.trimmed()};
            if (!pair.name.isEmpty() || !pair.locale.isEmpty()) {
                voices.append(pair);
            }
        }
        // The first match in the engine's order wins, even if the language set above is en-US.
        const auto picked = std::find_if(voices.begin(), voices.end(), isIndianEnglish);
        if (picked == voices.end() || picked->name.isEmpty()) {
            return;
        }
        // A voice known by name alone gets a locale: "English India" with a blank one is set as
        // "en-IN".
        m_engine->setVoice(speech::SpeechVoice{
            picked->name, picked->locale.isEmpty() ? QStringLiteral("en-IN") : picked->locale});
        log(QStringLiteral("using voice \"%1\" (%2)").arg(picked->name, picked->locale));
    } catch (const std::exception& error) {
        log(QStringLiteral("setVoice failed: ") + errorMessage(error));
    }
}

QCoro::Task<void> KitchenOrderTtsService::ensureInitialized() {
    if (m_initialized) {
        co_return;
    }
    // Set before the work, so a set-up that throws counts as done and is not repeated.
    m_initialized = true;
    try {
        m_engine->ensureAvailable();
        applyIndianEnglishVoice();
        m_engine->setRate(kRate);
        m_engine->setVolume(1.0);
        m_engine->setPitch(1.0);
        // Reached only if no engine call above threw out of the block.
        m_ready = true;
    } catch (const std::exception& error) {
        log(QStringLiteral("init failed: ") + errorMessage(error));
    }
}

QCoro::Task<void> KitchenOrderTtsService::speakOrder(QList<OrderLine> lines) {
    const QString text = buildSpeechText(lines);
    if (text.isEmpty()) {
        co_return;
    }
    auto init = ensureInitialized();
    co_await std::move(init);
    if (!m_ready) {
        co_return;
    }
    applyIndianEnglishVoice();
    try {
        // Must come before speak(), so that the new order replaces the old read-out.
        m_engine->stop();
        auto spoken = m_engine->speak(text);
        co_await std::move(spoken);
    } catch (const std::exception& error) {
        log(QStringLiteral("speak failed: ") + errorMessage(error));
    }
}

// Wraps the pair as an order line so that clamping and plurals are the same as for whole orders.
QCoro::Task<void> KitchenOrderTtsService::speakQtyAndName(QString name, qint64 qty) {
    docstore::Map fields;
    fields.insert(QStringLiteral("qty"), qty);
    fields.insert(QStringLiteral("name"), name);
    QList<OrderLine> lines{OrderLine(fields)};
    auto task = speakOrder(std::move(lines));
    co_await std::move(task);
}

QString KitchenOrderTtsService::buildSpeechText(const QList<OrderLine>& lines) {
    QStringList parts;
    for (const OrderLine& line : lines) {
        const QString name = line.name().trimmed();
        if (name.isEmpty()) {
            continue;
        }
        const int qty = KitchenCrossTablePendingIndex::lineQuantity(line);
        parts.append(QString::number(qty) + QLatin1Char(' ') +
                     (qty > 1 ? pluralizeName(name) : name));
    }
    // An empty result is what tells speakOrder() to leave the engine alone; a bare "." would not.
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString KitchenOrderTtsService::pluralizeName(const QString& name) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList words = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    // A blank name gives no words, and last() needs at least one.
    if (words.isEmpty()) {
        return name.trimmed();
    }
    words.last() = pluralizeWord(words.last());
    return words.join(QLatin1Char(' '));
}

QString KitchenOrderTtsService::pluralizeWord(const QString& word) {
    if (word.isEmpty()) {
        return word;
    }
    // Used for comparing only; the result is cut from the word itself, so "CURRY" becomes
    // "CURRies".
    const QString lower = word.toLower();
    const auto endsWith = [&lower](const char* ending) {
        return lower.endsWith(QLatin1String(ending));
    };
    // A final "s" is taken as already plural ("Fries"), except in "ss" and "us" words, which go on
    // to "es" ("Glasses").
    if (endsWith("s") && !endsWith("ss") && !endsWith("us")) {
        return word;
    }
    if (endsWith("ss") || endsWith("us") || endsWith("sh") || endsWith("ch") || endsWith("x") ||
        endsWith("z")) {
        return word + QStringLiteral("es");
    }
    // The length check keeps the index below from being negative for a lone "y". "Curry" has a
    // consonant before it and gives "Curries"; "Key" has a vowel and gives "Keys".
    if (lower.size() > 1 && endsWith("y")) {
        const QChar before = lower.at(lower.size() - 2);
        if (before.isLetter() && !QStringLiteral("aeiou").contains(before)) {
            return word.left(word.size() - 1) + QStringLiteral("ies");
        }
    }
    return word + QLatin1Char('s');
}

} // namespace velmora
