#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// One pending deletion of a served order's screenshot on the media service.
struct ZomatoImageKitCleanupJob {
    QString id; // the served order's document id; identifies the job
    std::optional<QString> fileId;
    std::optional<QString> screenshotUrl;
    // The restaurant the order was served in ("restaurantId", written when known): its
    // screenshot is deleted with that restaurant's configuration only.
    std::optional<QString> restaurantId;
    qint64 createdAtMs = 0;
    int attempts = 0; // failed deletions so far

    // A file id or a screenshot URL that is not blank.
    bool hasScreenshotTarget() const;
    ZomatoImageKitCleanupJob copyWith(int newAttempts) const;

    QJsonObject toJson() const;
    // Throws AppError when "createdAtMs" or "attempts" is present but not a number.
    static ZomatoImageKitCleanupJob fromJson(const QJsonObject& json, qint64 nowMs);

    friend bool operator==(const ZomatoImageKitCleanupJob&,
                           const ZomatoImageKitCleanupJob&) = default;
};

// How one try to delete a screenshot ended.
enum class ScreenshotDeletion {
    done,          // the file is gone, was never there, or cannot be named: the job ends
    retryLater,    // the service failed or could not be reached: one failed attempt
    notConfigured, // the media service is not configured yet: the job waits, no attempt counted
};

using ScreenshotDeleter =
    std::function<QCoro::Task<ScreenshotDeletion>(ZomatoImageKitCleanupJob job)>;

// The device's queue of screenshot deletions, a JSON array under one key of the local settings
// store, in queue order. Every operation reads, changes and writes the whole list in one step
// with no wait in between, so operations never interleave and no job or count is lost.
// A job is dropped after its fifth failed deletion. Threading: GUI thread only.
class ZomatoImageKitCleanupQueue {
public:
    static constexpr auto kStorageKey = "zomato_imagekit_cleanup_queue";
    static constexpr int kMaxAttempts = 5;

    // The stored jobs with an id and a screenshot target; an unreadable queue reads as empty.
    static QList<ZomatoImageKitCleanupJob> listAll();
    // Replaces the job with the same id or appends it; a job without a target is dropped.
    static void enqueue(const ZomatoImageKitCleanupJob& job);
    static void remove(const QString& id);
    // One more failed attempt; the job goes at the fifth.
    static void recordFailedAttempt(const QString& id);

    // Tries one job: below the attempt limit it deletes the screenshot and removes the job or
    // counts the failure (a not-configured service leaves it as it is); at the limit it is
    // removed without a try. A job already being tried elsewhere in the process is skipped.
    [[nodiscard]] static QCoro::Task<void> processJob(ZomatoImageKitCleanupJob job,
                                                      ScreenshotDeleter deleter);
    // Works through the queue once, job after job; a second call while one runs returns at
    // once.
    [[nodiscard]] static QCoro::Task<void> processAll(ScreenshotDeleter deleter);

private:
    static void save(const QList<ZomatoImageKitCleanupJob>& jobs);
};

} // namespace velmora
