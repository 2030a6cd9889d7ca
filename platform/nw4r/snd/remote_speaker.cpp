// Wii Remote speakers: set-up and shut-down report like the real thing; no sound is routed to them.
#include "platform/nw4r/snd/remote_speaker.h"

#include "platform/os/os_host.h"

namespace nw4r {
namespace snd {

namespace {
// Setup and Shutdown change the availability flag at once and pass the caller's callback to post,
// which queues a host event for the current time. When that event fires, deliver makes the report,
// with result 0.
struct Pending {
    RemoteSpeaker::SpeakerCallback cb;
    s32 chan;
};
Pending g_pending[16];
int g_next = 0;

void deliver(void* arg) {
    Pending* p = static_cast<Pending*>(arg);
    if (p->cb) p->cb(p->chan, 0);
}

void post(RemoteSpeaker::SpeakerCallback cb, s32 chan) {
    if (!cb) return;
    // The event keeps a pointer to its slot, so the slot must stay untouched until delivery; the
    // ring comes back to it after 16 posts.
    Pending* p = &g_pending[g_next];
    g_next = (g_next + 1) % 16;
    *p = Pending{cb, chan};
    OSHostPostEvent(OSHostNow(), deliver, p);
}
}  // namespace

bool RemoteSpeaker::Setup(SpeakerCallback callback) {
    available_ = true;
    post(callback, chan_);
    return true;
}

void RemoteSpeaker::Shutdown(SpeakerCallback callback) {
    available_ = false;
    post(callback, chan_);
}

RemoteSpeakerManager& RemoteSpeakerManager::GetInstance() {
    static RemoteSpeakerManager m;
    return m;
}

RemoteSpeaker& RemoteSpeakerManager::GetRemoteSpeaker(int chan) {
    RemoteSpeaker& s = speaker_[(chan >= 0 && chan < 4) ? chan : 0];
    s.chan_ = (chan >= 0 && chan < 4) ? chan : 0;
    return s;
}

}  // namespace snd
}  // namespace nw4r
