// The library's own animation-sound player: trigger events only report to the callback (the
// scene plays their sounds), range events hold their sounds; event players can change volume.
#pragma once
#include "platform/nw4r/snd/snd.h"
#include "platform/nw4r/snd/snd_anim.h"

template <int N>
struct klvBasicAnimSound {
    enum EventType { EVENT_TYPE_TRIGGER_START = 0, EVENT_TYPE_TRIGGER_END = 1, EVENT_TYPE_RANGE_START = 2, EVENT_TYPE_RANGE_END = 3 };
};

namespace nw4r {
namespace snd {
namespace detail {

class klvAnimEventPlayer {
public:
    typedef AnimSoundFileReader::Event Event;
    ~klvAnimEventPlayer() { handle_.DetachSound(); }
    bool IsPlaying(const Event* e) const { return event_ == e; }
    bool IsFree() const { return event_ == nullptr; }
    void ForceStop();  // stops the sound at once and frees the player
    void SetVolume(float volume, int frames);
    int GetPriority() const { return handle_.GetPlayerPriority(); }

    SoundHandle handle_;
    const Event* event_ = nullptr;
    u8 stop_ = 0;
};

class klvAnimSoundImpl {
public:
    typedef void (*EventCallback)(klvBasicAnimSound<8>::EventType type, long frame, const char* label,
                                  unsigned long userParam, void* arg);
    typedef AnimSoundFileReader::EventRef EventRef;

    klvAnimSoundImpl(SoundStartable& starter, klvAnimEventPlayer* players, int count);
    ~klvAnimSoundImpl();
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
    klvAnimEventPlayer* GetEventPlayer(int i) { return &players_[i]; }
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
    void startEvent();
    void holdEvent(const EventRef& r);
    void releaseEvent(const EventRef& r);
    void stopEvent(const EventRef& r);
    klvAnimEventPlayer* lowestPriority();
    void stopHeld();

    SoundStartable* starter_;
    AnimSoundFileReader reader_;
    float frame_ = 0.0f;
    klvAnimEventPlayer* players_;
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

// The animation layer's players (placeholders until they are made through the sound layer).
struct _PANM;

typedef void (*KLV_ANMSND_CB)(long id, const char* label, u32 param, void* user);

void klvAnmCreateSndAnm(_PANM* a, int anm, void* data);
void klvAnmDestroySndAnm(_PANM* a, int anm);
void* klvAnmCreateSndAnm2(void* data, KLV_ANMSND_CB cb, void* user);
void klvAnmDestroySndAnm2(void* player);
void* klvAnmCreateSndAnm3(void* data, KLV_ANMSND_CB cb);
void klvAnmDestroySndAnm3(void* player);
