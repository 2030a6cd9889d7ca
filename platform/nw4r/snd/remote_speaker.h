// The sound library's Wii Remote speakers: set-up and shut-down succeed and report through the
// callback; no game sound is routed to them, so nothing plays there.
#pragma once
#include "platform/types.h"

namespace nw4r {
namespace snd {

class RemoteSpeaker {
public:
    typedef void (*SpeakerCallback)(s32 chan, s32 result);
    bool Setup(SpeakerCallback callback);
    void Shutdown(SpeakerCallback callback);
    bool IsAvailable() const { return available_; }

    s32 chan_ = 0;
    bool available_ = false;
};

class RemoteSpeakerManager {
public:
    static RemoteSpeakerManager& GetInstance();
    RemoteSpeaker& GetRemoteSpeaker(int chan);

private:
    RemoteSpeaker speaker_[4];
};

}  // namespace snd
}  // namespace nw4r
