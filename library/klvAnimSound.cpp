// Animation sounds of the special-move scenes (the library's player: a trigger makes room and
// reports, the scene plays the sound), and the animation layer's players made through the sound
// layer.
#include "library/klvAnimSound.h"

#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_sound.h"

namespace nw4r {
namespace snd {
namespace detail {

void klvAnimEventPlayer::SetVolume(float volume, int frames) {
    if (handle_.IsAttachedSound()) handle_.SetVolume(volume, frames);
}

klvAnimSoundImpl::~klvAnimSoundImpl() {
    Shutdown();
    for (int i = 0; i < count_; i++) players_[i].~klvAnimEventPlayer();
}

// Room for the sound the callback plays: when every player is busy, the lowest-priority one stops.
void klvAnimSoundImpl::triggerStart(const EventRef&) {
    if (freePlayer()) return;
    if (AnimEventPlayer* p = lowestPriority()) p->ForceStop();
}

void klvAnimSoundImpl::report(int type, s32 frame, const EventRef& r) {
    if (callback_)
        callback_(klvBasicAnimSound<8>::EventType(type), long(frame), r.event->label, (unsigned long)r.event->userParam, callbackArg_);
}

}  // namespace detail
}  // namespace snd
}  // namespace nw4r

using nw4r::snd::detail::AnimSoundImpl;
using nw4r::snd::detail::klvAnimSoundImpl;

namespace {
// Events of a record's players go to the global animation sound callback with the record.
void anm_snd_forward(nw4r::snd::BasicAnimSound<8>::EventType type, long, const char* label, unsigned long param,
                     void* panm) {
    if (klvsys.anm_snd_cb) klvsys.anm_snd_cb(long(type), label, u32(param), panm);
}
}  // namespace

void klvAnmCreateSndAnm(_PANM* a, int anm, void* data) {
    if (anm >= a->anm_num) {
        cprintf("* Failed klvAnmCreateSndAnm AnmNo Over %d < %d *\n", a->anm_num, anm);
        return;
    }
    if (!a->snd) {
        cprintf("* Failed klvAnmCreateSndAnm Not Allocate Buffer *\n");
        return;
    }
    AnimSoundImpl* p = wiiSndCreateAnimSound();
    if (p && p->Setup(data)) p->SetEventCallback(anm_snd_forward, a);
    a->snd[anm] = p;
}

void klvAnmDestroySndAnm(_PANM* a, int anm) {
    if (anm >= a->anm_num || !a->snd || !a->snd[anm]) return;
    AnimSoundImpl* p = static_cast<AnimSoundImpl*>(a->snd[anm]);
    p->Shutdown();
    delete p;
}

void* klvAnmCreateSndAnm2(void* data, AnimSoundImpl::EventCallback cb, void* user) {
    AnimSoundImpl* p = wiiSndCreateAnimSound();
    if (p && p->Setup(data)) p->SetEventCallback(cb, user);
    return p;
}

void klvAnmDestroySndAnm2(void* player) {
    if (!player) return;
    AnimSoundImpl* p = static_cast<AnimSoundImpl*>(player);
    p->StopAllSound();
    p->Shutdown();
    delete p;
}

void* klvAnmCreateSndAnm3(void* data, klvAnimSoundImpl::EventCallback cb) {
    klvAnimSoundImpl* p = wiiSndCreateKlvAnimSound();
    if (p && p->Setup(data)) p->SetEventCallback(cb, p);
    return p;
}

void klvAnmDestroySndAnm3(void* player) {
    if (!player) return;
    klvAnimSoundImpl* p = static_cast<klvAnimSoundImpl*>(player);
    p->StopAllSound();
    p->Shutdown();
    delete p;
}
