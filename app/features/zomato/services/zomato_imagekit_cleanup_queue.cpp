/*
 * Keeps pending screenshot deletions as a JSON array in the settings store and runs them through a
 * deleter that the caller supplies. A change loads the list with listAll, edits it and hands it to
 * save, so entries that listAll filters out leave the store at the next write. processAll walks a
 * snapshot and awaits processJob for each entry, and processJob turns the outcome into a removal,
 * a counted failure or no change. Two process-wide statics, the ids being tried and the flag of a
 * running pass, prevent doubled work while a coroutine waits.
 */
#include "app/features/zomato/services/zomato_imagekit_cleanup_queue.h"

#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("ZomatoImageKitCleanupQueue");

// An id stays in this set across the wait in processJob, so a second call for the same job sees
// that a try is under way.
QSet<QString>& jobsInFlight() {
    static QSet<QString> ids;
    return ids;
}

bool& processingAll() {
    static bool flag = false;
    return flag;
}

// A missing key and a null both give none; a value of another type is turned into text, so the
// number 7 reads as "7".
std::optional<QString> optionalText(const QJsonObject& json, const char* name) {
    const QJsonValue value = json.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// A fraction is cut toward zero, so 1.9 gives 1. A value of another type, even the string "2",
// throws, and listAll then gives up the whole list, not just that entry.
qint64 integerOf(const QJsonObject& json, const char* name, qint64 fallback) {
    const QJsonValue value = json.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull()) {
        return fallback;
    }
    if (!value.isDouble()) {
        throw AppError(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(name)));
    }
    return static_cast<qint64>(std::trunc(value.toDouble()));
}

} // namespace

bool ZomatoImageKitCleanupJob::hasScreenshotTarget() const {
    return !fileId.value_or(QString()).trimmed().isEmpty() ||
           !screenshotUrl.value_or(QString()).trimmed().isEmpty();
}

ZomatoImageKitCleanupJob ZomatoImageKitCleanupJob::copyWith(int newAttempts) const {
    ZomatoImageKitCleanupJob copy = *this;
    copy.attempts = newAttempts;
    return copy;
}

// Optional fields are written only when set, so fromJson reads them back as none. The time passes
// through a double, which is exact for whole numbers up to 2^53.
QJsonObject ZomatoImageKitCleanupJob::toJson() const {
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("createdAtMs"), static_cast<double>(createdAtMs)},
                     {QStringLiteral("attempts"), attempts}};
    if (fileId) {
        json.insert(QStringLiteral("fileId"), *fileId);
    }
    if (screenshotUrl) {
        json.insert(QStringLiteral("screenshotUrl"), *screenshotUrl);
    }
    if (restaurantId) {
        json.insert(QStringLiteral("restaurantId"), *restaurantId);
    }
    return json;
}

ZomatoImageKitCleanupJob ZomatoImageKitCleanupJob::fromJson(const QJsonObject& json, qint64 nowMs) {
    ZomatoImageKitCleanupJob job;
    job.id = optionalText(json, "id").value_or(QString());
    job.fileId = optionalText(json, "fileId");
    job.screenshotUrl = optionalText(json, "screenshotUrl");
    job.restaurantId = optionalText(json, "restaurantId");
    job.createdAtMs = integerOf(json, "createdAtMs", nowMs);
    job.attempts = static_cast<int>(integerOf(json, "attempts", 0));
    return job;
}

QList<ZomatoImageKitCleanupJob> ZomatoImageKitCleanupQueue::listAll() {
    const QString text =
        settings::SettingsStore::instance().getString(QLatin1String(kStorageKey)).trimmed();
    if (text.isEmpty()) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        return {};
    }
    QList<ZomatoImageKitCleanupJob> jobs;
    try {
        // One clock reading serves the whole list, so entries without a creation time all get the
        // same one.
        const qint64 now = Clock::instance().nowMs();
        for (const QJsonValue& entry : document.array()) {
            if (!entry.isObject()) {
                continue;
            }
            ZomatoImageKitCleanupJob job =
                ZomatoImageKitCleanupJob::fromJson(entry.toObject(), now);
            if (!job.id.isEmpty() && job.hasScreenshotTarget()) {
                jobs.append(std::move(job));
            }
        }
    } catch (const AppError& error) {
        debugLog(kTag, QStringLiteral("Unreadable queue: ") + error.message());
        return {};
    }
    return jobs;
}

void ZomatoImageKitCleanupQueue::save(const QList<ZomatoImageKitCleanupJob>& jobs) {
    QJsonArray array;
    for (const ZomatoImageKitCleanupJob& job : jobs) {
        array.append(job.toJson());
    }
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!settings::SettingsStore::instance().setString(QLatin1String(kStorageKey), text)) {
        throw AppError(QStringLiteral("Could not store the screenshot clean-up queue."));
    }
}

void ZomatoImageKitCleanupQueue::enqueue(const ZomatoImageKitCleanupJob& job) {
    if (!job.hasScreenshotTarget()) {
        return;
    }
    QList<ZomatoImageKitCleanupJob> jobs = listAll();
    bool replaced = false;
    for (ZomatoImageKitCleanupJob& existing : jobs) {
        if (existing.id == job.id) {
            // The new job takes the old one's place in the order, and its attempt count replaces
            // the stored one.
            existing = job;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        jobs.append(job);
    }
    save(jobs);
}

void ZomatoImageKitCleanupQueue::remove(const QString& id) {
    QList<ZomatoImageKitCleanupJob> jobs = listAll();
    jobs.removeIf([&](const ZomatoImageKitCleanupJob& job) { return job.id == id; });
    save(jobs);
}

void ZomatoImageKitCleanupQueue::recordFailedAttempt(const QString& id) {
    QList<ZomatoImageKitCleanupJob> jobs = listAll();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (jobs[i].id != id) {
            continue;
        }
        // With a limit of 5, a stored count of 3 becomes 4 and stays, while a count of 4 would
        // reach 5 and the job is removed instead.
        const int attempts = jobs[i].attempts + 1;
        if (attempts < kMaxAttempts) {
            jobs[i] = jobs[i].copyWith(attempts);
        } else {
            jobs.removeAt(i);
        }
        save(jobs);
        return;
    }
}

QCoro::Task<void> ZomatoImageKitCleanupQueue::processJob(ZomatoImageKitCleanupJob job,
                                                         ScreenshotDeleter deleter) {
    if (job.attempts >= kMaxAttempts) {
        remove(job.id);
        co_return;
    }
    if (jobsInFlight().contains(job.id) || !deleter) {
        co_return;
    }
    jobsInFlight().insert(job.id);
    const QString id = job.id;
    ScreenshotDeletion outcome = ScreenshotDeletion::retryLater;
    try {
        QCoro::Task<ScreenshotDeletion> deletion = deleter(job);
        outcome = co_await std::move(deletion);
    } catch (...) {
        // The id has to leave the set on a throw as well, or the job would be skipped until the
        // process ends. The stored attempt count stays as it was.
        jobsInFlight().remove(id);
        throw;
    }
    jobsInFlight().remove(id);
    switch (outcome) {
    case ScreenshotDeletion::done:
        // The change goes by id against a freshly read list, so jobs queued during the wait are
        // kept.
        remove(id);
        break;
    case ScreenshotDeletion::retryLater:
        recordFailedAttempt(id);
        break;
    case ScreenshotDeletion::notConfigured:
        break;
    }
}

QCoro::Task<void> ZomatoImageKitCleanupQueue::processAll(ScreenshotDeleter deleter) {
    if (processingAll()) {
        co_return;
    }
    processingAll() = true;
    try {
        // The loop runs over its own copy, because processJob rewrites the stored list; jobs
        // queued during the pass wait for the next one.
        const QList<ZomatoImageKitCleanupJob> jobs = listAll();
        for (const ZomatoImageKitCleanupJob& job : jobs) {
            QCoro::Task<void> step = processJob(job, deleter);
            co_await std::move(step);
        }
    } catch (...) {
        // A throw ends the pass and leaves the remaining jobs stored; with the flag still set,
        // later calls would return without doing anything.
        processingAll() = false;
        throw;
    }
    processingAll() = false;
}

} // namespace velmora
