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

// Room for the sound the callback plays: when every player is busy, the lowest-priority one stops.
void klvAnimSoundImpl::triggerStart(const EventRef&) {
    if (freePlayer()) return;
    if (AnimEventPlayer* p = lowestPriority()) p->ForceStop();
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

// A stand-alone player: set up on the data, its events to the callback with the user data, or
// with the player itself.
template <class Impl>
Impl* create_player(Impl* p, void* data, typename Impl::EventCallback cb, void* user, bool self) {
    if (p && p->Setup(data)) p->SetEventCallback(cb, self ? p : user);
    return p;
}

// Trigger sounds keep playing to their end unless stopAll; held sounds always stop.
template <class Impl>
void destroy_player(void* player, bool stopAll) {
    if (!player) return;
    Impl* p = static_cast<Impl*>(player);
    if (stopAll) p->StopAllSound();
    p->Shutdown();
    delete p;
}
}  // namespace

void klvAnmCreateSndAnm(_PANM* a, int anm, void* data) {
    if (anm < 0 || anm >= a->anm_num) {
        cprintf("* Failed klvAnmCreateSndAnm AnmNo Over %d < %d *\n", a->anm_num, anm);
        return;
    }
    if (!a->snd) {
        cprintf("* Failed klvAnmCreateSndAnm Not Allocate Buffer *\n");
        return;
    }
    a->snd[anm] = create_player(wiiSndCreateAnimSound(), data, anm_snd_forward, a, false);
}

void klvAnmDestroySndAnm(_PANM* a, int anm) {
    if (anm >= 0 && anm < a->anm_num && a->snd) destroy_player<AnimSoundImpl>(a->snd[anm], false);
}

void* klvAnmCreateSndAnm2(void* data, AnimSoundImpl::EventCallback cb, void* user) {
    return create_player(wiiSndCreateAnimSound(), data, cb, user, false);
}
void klvAnmDestroySndAnm2(void* player) { destroy_player<AnimSoundImpl>(player, true); }

void* klvAnmCreateSndAnm3(void* data, klvAnimSoundImpl::EventCallback cb) {
    return create_player(wiiSndCreateKlvAnimSound(), data, cb, nullptr, true);
}
void klvAnmDestroySndAnm3(void* player) { destroy_player<klvAnimSoundImpl>(player, true); }
