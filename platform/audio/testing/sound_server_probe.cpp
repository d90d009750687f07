/*
 * Asks the sound server, through the pactl command, whether this process is really playing
 * something. The two wait functions poll the stream count until it fits or the time is up, running
 * the Qt event loop in between so that playback in the same thread can progress.
 */
#include "platform/audio/testing/sound_server_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <functional>

namespace velmora::audio::testing {

namespace {

QByteArray pactl(const QStringList& arguments, bool* ok = nullptr) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool finished = process.waitForFinished(3000);
    if (ok) {
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    return process.readAllStandardOutput();
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Tested before the clock, so even a timeout of 0 gives the condition one try.
        if (condition()) {
            return true;
        }
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(20);
    }
}

} // namespace

bool SoundServerProbe::available() {
    bool ok = false;
    pactl({QStringLiteral("info")}, &ok);
    return ok;
}

int SoundServerProbe::playingStreams() {
    // The closing quote ends the number: process 12 does not match a stream of process 123.
    const QByteArray mine = QByteArrayLiteral("application.process.id = \"") +
                            QByteArray::number(QCoreApplication::applicationPid()) + '"';
    int count = 0;
    for (const QByteArray& stream :
         pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split('#')) {
        // A corked stream is paused: it exists on the server but makes no sound, so it is not
        // counted.
        if (stream.contains(mine) && stream.contains("Corked: no")) {
            ++count;
        }
    }
    return count;
}

bool SoundServerProbe::waitForPlaying(int timeoutMs) {
    return waitFor([] { return playingStreams() > 0; }, timeoutMs);
}

bool SoundServerProbe::waitForSilence(int timeoutMs) {
    return waitFor([] { return playingStreams() == 0; }, timeoutMs);
}

} // namespace velmora::audio::testing
