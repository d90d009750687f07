#pragma once

#include <QString>

namespace velmora::audio::testing {

// What this process plays into the sound server, seen from the server's side (pactl): the
// streams of this process that are running now (not corked). Tests run against a PulseAudio null
// sink, so that a bell really goes through the backend and the server.
class SoundServerProbe {
public:
    // False when no sound server answers (the test then cannot tell what was played).
    static bool available();
    // The running streams of this process.
    static int playingStreams();
    // Waits until a stream of this process runs (true) or the time is up (false). The bound is
    // generous: on a loaded machine the player can take seconds to open its stream.
    static bool waitForPlaying(int timeoutMs = 10000);
    // Waits until no stream of this process runs (true) or the time is up (false). The server may
    // keep a finished sound's stream running for a while.
    static bool waitForSilence(int timeoutMs = 3000);
};

} // namespace velmora::audio::testing
