// The sound library's animation-sound player: trigger events start their sounds, range events
// hold theirs while the animation is inside them; every event is also reported to the callback.
// The frame walk lives in AnimSoundCore so that a player with other trigger rules (the game
// library's own copy) shares it.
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
    u8 stop_ = 0;  // the sound is held: Setup and Shutdown stop it
};

enum PlayDirection : int { PLAY_DIRECTION_FORWARD = 0, PLAY_DIRECTION_BACKWARD = 1 };

// Frames walked one by one from the current frame to the new one (through the wrap, counting
// loops), each event reference applied at every frame it passes; range events held and released.
// The subclass owns the event players, says what a trigger's start frame does and reports events.
class AnimSoundCore {
public:
    typedef AnimSoundFileReader::EventRef EventRef;
    enum { EVENT_TRIGGER_START = 0, EVENT_TRIGGER_END = 1, EVENT_RANGE_START = 2, EVENT_RANGE_END = 3 };

    bool Setup(const void* data);
    void Shutdown();
    void ResetFrame(float frame, int loopCount);
    void UpdateFrame(float frame, PlayDirection dir);
    void StopAllSound();
    bool IsSetup() const { return setup_ != 0; }
    float GetCurrentFrame() const { return frame_; }
    int GetLoopCount() const { return loopCounter_; }
    u32 GetFrameSize() const { return reader_.GetFrameSize(); }

protected:
    AnimSoundCore(SoundStartable& starter, int count) : starter_(&starter), count_(count) {}
    ~AnimSoundCore() = default;  // the subclass shuts down while its players still exist

    virtual AnimEventPlayer& player(int i) = 0;
    virtual void triggerStart(const EventRef& r) = 0;  // after the type 0 report at the start frame
    virtual void report(int type, s32 frame, const EventRef& r) = 0;

    AnimEventPlayer* freePlayer();
    AnimEventPlayer* lowestPriority();
    // The sound of an event on a free player, or on the lowest-priority one stopped for it.
    void startOnPlayer(const EventRef& r, bool hold);

    SoundStartable* starter_;
    AnimSoundFileReader reader_;
    float frame_ = 0.0f;
    s32 count_;
    u8 setup_ = 0;
    u8 restart_ = 0;
    u8 first_ = 0;
    s32 loopCounter_ = 0;

private:
    void walkForward(float frame);
    void walkBackward(float frame);
    void atFrame(s32 c, bool backward);
    bool loopActive(const EventRef& r) const;
    void trigger(const EventRef& r, s32 c, bool backward);
    void rangeForward(const EventRef& r, s32 c);
    void rangeBackward(const EventRef& r, s32 c);
    void holdEvent(const EventRef& r);
    void stopEvent(const EventRef& r);
    void stopHeld();
};

// A player over its own event players (of type P, built with it in one block) and a callback
// taking the event type E; the subclass says what a trigger's start frame does.
template <class P, class E>
class AnimSoundWith : public AnimSoundCore {
public:
    typedef void (*EventCallback)(E type, long frame, const char* label, unsigned long userParam, void* arg);

    AnimSoundWith(SoundStartable& starter, P* players, int count) : AnimSoundCore(starter, count), players_(players) {}
    ~AnimSoundWith() {
        Shutdown();
        for (int i = 0; i < count_; i++) players_[i].~P();
    }
    static void operator delete(void* p) { ::operator delete(p); }

    void SetEventCallback(EventCallback cb, void* arg) {
        callback_ = cb;
        callbackArg_ = arg;
    }
    P* GetEventPlayer(int i) { return &players_[i]; }

protected:
    AnimEventPlayer& player(int i) override { return players_[i]; }
    void report(int type, s32 frame, const EventRef& r) override {
        if (callback_) callback_(E(type), long(frame), r.event->label, (unsigned long)r.event->userParam, callbackArg_);
    }

    P* players_;
    EventCallback callback_ = nullptr;
    void* callbackArg_ = nullptr;
};

class AnimSoundImpl final : public AnimSoundWith<AnimEventPlayer, BasicAnimSound<8>::EventType> {
public:
    using AnimSoundWith::AnimSoundWith;

private:
    void triggerStart(const EventRef& r) override { startOnPlayer(r, false); }
};

}  // namespace detail
}  // namespace snd
}  // namespace nw4r
