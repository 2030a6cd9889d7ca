// The library's own animation-sound player: trigger events only report to the callback (the
// scene plays their sounds), range events hold their sounds; event players can change volume.
// The frame walk is the sound library's (AnimSoundCore); this copy changes what a trigger does.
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

class klvAnimEventPlayer : public AnimEventPlayer {
public:
    void SetVolume(float volume, int frames);
};

class klvAnimSoundImpl final : public AnimSoundWith<klvAnimEventPlayer, klvBasicAnimSound<8>::EventType> {
public:
    using AnimSoundWith::AnimSoundWith;

private:
    void triggerStart(const EventRef& r) override;
};

}  // namespace detail
}  // namespace snd
}  // namespace nw4r

// The animation layer's players, made through the sound layer.
struct _PANM;

void klvAnmCreateSndAnm(_PANM* a, int anm, void* data);
void klvAnmDestroySndAnm(_PANM* a, int anm);
void* klvAnmCreateSndAnm2(void* data, nw4r::snd::detail::AnimSoundImpl::EventCallback cb, void* user);
void klvAnmDestroySndAnm2(void* player);
void* klvAnmCreateSndAnm3(void* data, nw4r::snd::detail::klvAnimSoundImpl::EventCallback cb);
void klvAnmDestroySndAnm3(void* player);
