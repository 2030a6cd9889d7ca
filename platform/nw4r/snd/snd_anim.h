// The sound library's animation-sound player: trigger events start their sounds, range events
// hold theirs while the animation is inside them; every event is also reported to the callback.
#pragma once
#include "platform/nw4r/snd/snd.h"

namespace nw4r {
namespace snd {

template <int N>
struct BasicAnimSound {
    enum EventType { EVENT_TYPE_TRIGGER_START = 0, EVENT_TYPE_TRIGGER_END = 1, EVENT_TYPE_RANGE_START = 2, EVENT_TYPE_RANGE_END = 3 };
};

namespace detail {

class AnimEventPlayer {
public:
    typedef AnimSoundFileReader::Event Event;
    ~AnimEventPlayer() { handle_.DetachSound(); }
    bool IsPlaying(const Event* e) const { return event_ == e; }
    bool IsFree() const { return event_ == nullptr; }
    void ForceStop();  // stops the sound at once and frees the player
    int GetPriority() const { return handle_.GetPlayerPriority(); }

    SoundHandle handle_;
    const Event* event_ = nullptr;
    u8 stop_ = 0;
};

enum PlayDirection : int { PLAY_DIRECTION_FORWARD = 0, PLAY_DIRECTION_BACKWARD = 1 };

class AnimSoundImpl {
public:
    typedef void (*EventCallback)(BasicAnimSound<8>::EventType type, long frame, const char* label,
                                  unsigned long userParam, void* arg);
    typedef AnimSoundFileReader::EventRef EventRef;

    AnimSoundImpl(SoundStartable& starter, AnimEventPlayer* players, int count);
    ~AnimSoundImpl();
    static void operator delete(void* p) { ::operator delete(p); }

    bool Setup(const void* data);
    void Shutdown();
    void ResetFrame(float frame, int loopCount);
    void UpdateFrame(float frame, PlayDirection dir);
    void StopAllSound();
    void SetEventCallback(EventCallback cb, void* arg) {
        callback_ = cb;
        callbackArg_ = arg;
    }
    bool IsSetup() const { return setup_ != 0; }
    float GetCurrentFrame() const { return frame_; }
    int GetLoopCount() const { return loopCounter_; }
    AnimEventPlayer* GetEventPlayer(int i) { return &players_[i]; }
    u32 GetFrameSize() const { return reader_.GetFrameSize(); }

private:
    void walkForward(float frame);
    void walkBackward(float frame);
    void atFrame(s32 c, bool backward);
    bool loopActive(const EventRef& r) const;
    void trigger(const EventRef& r, s32 c, bool backward);
    void rangeForward(const EventRef& r, s32 c);
    void rangeBackward(const EventRef& r, s32 c);
    void call(int type, s32 c, const EventRef& r);
    void startEvent(const EventRef& r);
    void holdEvent(const EventRef& r);
    void releaseEvent(const EventRef& r);
    void stopEvent(const EventRef& r);
    AnimEventPlayer* lowestPriority();
    void stopHeld();

    SoundStartable* starter_;
    AnimSoundFileReader reader_;
    float frame_ = 0.0f;
    AnimEventPlayer* players_;
    s32 count_;
    u8 setup_ = 0;
    u8 restart_ = 0;
    u8 first_ = 0;
    s32 loopCounter_ = 0;
    EventCallback callback_ = nullptr;
    void* callbackArg_ = nullptr;
};

}  // namespace detail
}  // namespace snd
}  // namespace nw4r
