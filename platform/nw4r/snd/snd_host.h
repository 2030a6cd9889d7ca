// Host side of the sound library stand-in: the log of what was started, stopped, faded and panned,
// read by tests; and a reset for tests.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

namespace nw4r {
namespace snd {

enum SndLogOp : char {
    SNDLOG_START = 'S',    // a sound starts playing (StartSound, or StartPrepared of a prepared one)
    SNDLOG_PREPARE = 'P',  // a sound is prepared without starting
    SNDLOG_STOP = 'T',     // a stop request; frames = fade
    SNDLOG_END = 'E',      // the sound is gone (ended, faded out or evicted)
    SNDLOG_VOLUME = 'V',   // value = volume, frames = move time
    SNDLOG_PAN = 'N',      // value = pan
    SNDLOG_PITCH = 'I',
    SNDLOG_PAUSE = 'U',    // value 1 pause, 0 resume; frames = fade
    SNDLOG_MASTER = 'M',   // master volume; frames = fade
};

struct SndLogEntry {
    u64 tick;      // audio ticks (retraces) so far
    char op;
    u32 soundId;   // archive id (INVALID for the master volume)
    u32 id;        // the user id set by SetId (INVALID when none)
    f32 value;
    s32 frames;
    s32 player;    // archive player index in set-up order, -1 for the master volume
};

const std::vector<SndLogEntry>& SndHostLog();
void SndHostClearLog();
std::string SndHostFormat(const SndLogEntry& e);
u64 SndHostTicks();
int SndHostActiveSounds();

// Forgets every sound, the master volume and the log (tests).
void SndHostReset();

// From now on every start, stop and end is also written to `path` as it happens, one line each:
// "FRAME OP LABEL": the output's sample frame (32 kHz, as a recording of the output holds it), the
// op letter above, the sound's label or "#id". False when the file cannot be written. The file is
// closed by SndHostCloseLogFile or at exit.
bool SndHostOpenLogFile(const std::string& path, std::string* why = nullptr);
void SndHostCloseLogFile();

}  // namespace snd
}  // namespace nw4r
