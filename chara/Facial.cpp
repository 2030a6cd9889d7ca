// Faces that blink and talk on their own: the blink driver of the tutorial and victory screens and
// the facial manager of the club room, the caravan and the mini-game select. A timeline is played
// without sound; its events carry face frames.
#include "chara/Facial.h"

#include <cstring>

#include "app/file.h"
#include "app/work.h"
#include "library/klvAnimSound.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"

using nw4r::snd::detail::klvAnimSoundImpl;
using nw4r::snd::detail::PLAY_DIRECTION_FORWARD;

namespace {

// Waits are counted down in klvwk.frame_step units, 32 to a frame here: 960 / 32 = 30.
constexpr int kFirstWaitMin = 960, kFirstWaitMax = 2880;     // 30 to 90 frames
constexpr int kNextWaitMin = 1920, kNextWaitMax = 19200;     // 60 to 600 frames
constexpr int kPly408 = 408;                                   // also blinks over base 60

klvAnimSoundImpl* player_of(void* p) { return static_cast<klvAnimSoundImpl*>(p); }

// A timeline player of the library's own kind (its triggers start no sound), its events to cb
// with arg.
void* new_player(void* data, klvAnimSoundImpl::EventCallback cb, void* arg) {
    // Null data gives a null player, which both step methods take as nothing to play.
    if (data == nullptr) return nullptr;
    void* p = klvAnmCreateSndAnm3(data, cb);
    // arg can only be bound after creation; it is the work for the blink driver and the channel's
    // value for the manager.
    if (p != nullptr) player_of(p)->SetEventCallback(cb, arg);
    return p;
}

// Works match by guid, not by address. Null matches nothing, so a search never returns an empty
// slot.
bool same_work(const _PWORK* a, const _PWORK* b) { return a != nullptr && b != nullptr && a->guid == b->guid; }

// An event's start carries the value; its end and range ends carry nothing new.
bool is_start(FacialEvent type) {
    return type == FacialEvent::EVENT_TYPE_TRIGGER_START || type == FacialEvent::EVENT_TYPE_RANGE_START;
}

// The length in frames, read through a player made only for that.
s32 timeline_length(void* data) {
    // -1 stands for no usable timeline. A run over it ends at once, since frame 0 is already >=
    // -1.
    if (data == nullptr) return -1;
    void* p = new_player(data, nullptr, nullptr);
    if (p == nullptr) return -1;
    const s32 n = player_of(p)->IsSetup() ? s32(player_of(p)->GetFrameSize()) : -1;
    klvAnmDestroySndAnm3(p);
    return n;
}

// Takes the pointer by reference and clears it, so a second call on the same player does nothing.
void destroy_player(void*& p) {
    if (p != nullptr) klvAnmDestroySndAnm3(p);
    p = nullptr;
}

}  // namespace

// The caller owns the returned block and hands it on to a RegistData, which frees it later. frames
// may be null, and then no length is read.
void* Facial_LoadTimeline(int label, s32* frames) {
    cFile f(1);
    f.Load(label, true);
    f.Unpack(nullptr);
    // The size is rounded up to whole 32-byte units: 100 bytes take (100 + 31) & ~31 = 128.
    void* blk = MEMAlloc((f.unpackedSize + 31) & ~31u, 32, MEMAREA_MEM2, 9);
    std::memcpy(blk, f.unpacked, f.unpackedSize);
    if (frames) *frames = timeline_length(blk);
    return blk;
}

// ---- callbacks ----

void facial_cb_snd_anim(FacialEvent type, long, const char*, unsigned long value, void* arg) {
    _PWORK* pw = static_cast<_PWORK*>(arg);
    if (pw == nullptr || !is_start(type)) return;
    // Value 0 means the work's own base face, so a timeline can reopen the eyes without knowing
    // the base.
    pw_change_face(pw, value != 0 ? int(value) : int(pw->face_base));
}

// Only stores the value. The face is set later in exec_slot, once both channels have been stepped
// and can be summed.
void facial_manager_cb_snd_anim(FacialEvent type, long, const char*, unsigned long value, void* arg) {
    if (arg != nullptr && is_start(type)) *static_cast<s32*>(arg) = s32(value);
}

// ---- the blink driver ----

cFacial::cFacial(int k) : data(nullptr), label(k == 0 ? FACIAL_LABEL_BLINK : FACIAL_LABEL_SECOND), length(-1), count(0), kind(k) {
    std::memset(slot, 0, sizeof slot);
}

cFacial::~cFacial() {
    // Players go before the block they were created from.
    for (Slot& s : slot) destroy_player(s.player);
    if (data) MEMFree(data);
}

void cFacial::Regist() {
    s32 n = -1;
    void* blk = Facial_LoadTimeline(label, &n);
    RegistData(blk);
}

// Call before Entry: a slot's player is created there from the block held at that moment, and a
// slot without a player is never stepped.
void cFacial::RegistData(void* blk) {
    if (data) MEMFree(data);
    data = blk;
    length = timeline_length(blk);
}

cFacial::Slot* cFacial::find(_PWORK* pw) {
    for (Slot& s : slot)
        if (same_work(s.pw, pw)) return &s;
    return nullptr;
}

// Returns the count from before the call whether or not a slot was taken, so the result alone
// doesn't tell success. A work already registered keeps its slot as it is.
int cFacial::Entry(_PWORK* pw) {
    const int before = count;
    if (pw == nullptr || find(pw) != nullptr) return before;
    Slot* s = nullptr;
    for (Slot& e : slot)
        if (e.pw == nullptr) {
            s = &e;
            break;
        }
    if (s == nullptr) return before;
    s->pw = pw;
    s->player = new_player(data, facial_cb_snd_anim, pw);
    s->frame = -1;
    s->paused = 0;
    pw->face_base = 0;
    s->wait = kind == 1 ? 0 : klvRndi(kFirstWaitMin, kFirstWaitMax);
    count++;
    return before;
}

// Shows the base face but keeps frame and wait, so Play resumes where the run or the wait stopped.
void cFacial::Pause(_PWORK* pw) {
    Slot* s = find(pw);
    if (s == nullptr) return;
    pw_change_face(pw, pw->face_base);
    s->paused = 1;
}

void cFacial::Play(_PWORK* pw) {
    if (Slot* s = find(pw)) s->paused = 0;
}

// One call does one thing: count down, start a run, play a frame or end the run. With length 10,
// one call starts, ten play frames 0 to 9, and the next restores the base face.
void cFacial::step(Slot& s) {
    if (s.pw == nullptr || s.player == nullptr || s.paused) return;
    // 1. waiting, or starting a run
    if (s.frame < 0) {
        if (s.wait > 0) {
            s.wait -= klvwk.frame_step;
            return;
        }
        // The gap after this run is drawn now but only counts down once frame is back at -1. Kind
        // 1 keeps wait at 0 and so restarts on the call after its end.
        if (kind == 0) s.wait = klvRndi(kNextWaitMin, kNextWaitMax);
        s.frame = 0;
        player_of(s.player)->ResetFrame(0.0f, 0);
        return;
    }
    // 2. the run is over
    if (s.frame >= length) {
        pw_change_face(s.pw, s.pw->face_base);
        s.frame = -1;
        return;
    }
    // 3. on through the timeline; its events set the face
    player_of(s.player)->UpdateFrame(f32(s.frame), PLAY_DIRECTION_FORWARD);
    s.frame++;
}

void cFacial::Exec() {
    // Slots fill from the front and are never released, so the first count entries are the used
    // ones.
    for (int i = 0; i < count && i < FACIAL_SLOT_NUM; i++) step(slot[i]);
}

// ---- the facial manager ----

cFacialManager::cFacialManager() {
    data[0] = data[1] = nullptr;
    length[0] = length[1] = -1;
    std::memset(slot, 0, sizeof slot);
}

cFacialManager::~cFacialManager() {
    for (Slot& s : slot)
        for (Channel& c : s.ch) destroy_player(c.player);
    for (void* d : data)
        if (d) MEMFree(d);
}

void cFacialManager::Regist() {
    RegistData(0, Facial_LoadTimeline(FACIAL_LABEL_BLINK, nullptr));
    RegistData(1, Facial_LoadTimeline(FACIAL_LABEL_SECOND, nullptr));
}

// Takes ownership of blk, except for a channel out of range, where the block stays with the
// caller. Register before Entry, which creates the players from these blocks.
void cFacialManager::RegistData(int ch, void* blk) {
    if (ch < 0 || ch > 1) return;
    if (data[ch]) MEMFree(data[ch]);
    data[ch] = blk;
    length[ch] = timeline_length(blk);
}

cFacialManager::Slot* cFacialManager::find(_PWORK* pw) {
    for (Slot& s : slot)
        if (same_work(s.pw, pw)) return &s;
    return nullptr;
}

// Needs c.kind set beforehand, as it decides between no wait and a random one.
void cFacialManager::reset(Channel& c) {
    c.frame = -1;
    c.value = 0;
    c.wait = c.kind == 1 ? 0 : klvRndi(kFirstWaitMin, kFirstWaitMax);
}

namespace {
// Use 0, 1 and 2 become masks 1, 2 and 3. Any other use gives 0: both channels off and the base
// face held.
u32 use_mask(int use) { return use == 0 ? 1u : use == 1 ? 2u : use == 2 ? 3u : 0u; }
}  // namespace

void cFacialManager::change_use(Slot& s, u32 mask) {
    if (mask == s.use) return;
    // Only channels being switched on restart; one already running keeps its place. From mask 1 to
    // 3, just channel 1 is reset.
    for (int k = 0; k < 2; k++)
        if ((mask & (1u << k)) && !(s.use & (1u << k))) reset(s.ch[k]);
    s.use = mask;
}

void cFacialManager::Entry(_PWORK* pw, int use, int base) {
    if (pw == nullptr) return;
    // A second Entry for a work keeps its players and changes only use and base.
    if (Slot* s = find(pw)) {
        change_use(*s, use_mask(use));
        SetFaceBase(pw, base);
        return;
    }
    Slot* s = nullptr;
    for (Slot& e : slot)
        if (e.pw == nullptr) {
            s = &e;
            break;
        }
    if (s == nullptr) return;
    for (int k = 0; k < 2; k++) {
        Channel& c = s->ch[k];
        c.kind = k;
        // The player holds the address of this channel's value, so a slot must stay where it is
        // while its players live.
        c.player = new_player(data[k], facial_manager_cb_snd_anim, &c.value);
        reset(c);
    }
    s->pw = pw;
    s->use = use_mask(use);
    // The base is split so that the mouth can replace the units alone: 23 is kept as 20 and 3.
    s->tens = u8((base / 10) * 10);
    s->units = u8(base % 10);
    s->paused = 0;
    pw->face_base = 0;
}

bool cFacialManager::isEntry(_PWORK* pw) { return find(pw) != nullptr; }

void cFacialManager::Release(_PWORK* pw) {
    Slot* s = find(pw);
    if (s == nullptr) return;
    for (Channel& c : s->ch) destroy_player(c.player);
    // Clearing pw frees the slot for the next Entry; the face then goes back to the work's own
    // base, not the slot's.
    std::memset(s, 0, sizeof *s);
    SetFaceFrame(pw, f32(pw->face_base));
}

void cFacialManager::SetUse(_PWORK* pw, int use) {
    if (Slot* s = find(pw)) change_use(*s, use_mask(use));
}

void cFacialManager::SetFaceBase(_PWORK* pw, int base) {
    if (Slot* s = find(pw)) {
        s->tens = u8((base / 10) * 10);
        s->units = u8(base % 10);
    }
}

void cFacialManager::SetFaceFrame(_PWORK* pw, float frame) {
    if (pw == nullptr || !(pw->kind & PW_KIND_HEAD)) return;
    // Ply 408 has a second disp record to keep in step; for others the second entry is null and
    // skipped.
    for (_PDISP* d : {pw->disp, pw->ply_id == kPly408 ? pw_get_pdisp(pw) : nullptr}) {
        if (d == nullptr || d->mdl == nullptr) continue;
        auto* o = static_cast<nw4r::g3d::AnmObjTexSrtRes*>(d->mdl->GetAnmObj(nw4r::g3d::ANMOBJTYPE_TEXSRT));
        if (o == nullptr) continue;
        o->SetFrame(frame);
        // Rate 0 holds the frame until the next call sets another.
        o->SetUpdateRate(0.0f);
    }
}

// A channel as the driver's slot, on its own timeline: at the end its value drops to 0, and at 30
// frames per second it moves two frames a step. Returns the channel's value.
s32 cFacialManager::step(Channel& c, int ch) {
    if (c.player == nullptr) return c.value;
    if (c.frame < 0) {
        if (c.wait > 0) {
            c.wait -= klvwk.frame_step;
            return c.value;
        }
        if (c.kind == 0) c.wait = klvRndi(kNextWaitMin, kNextWaitMax);
        c.frame = 0;
        player_of(c.player)->ResetFrame(0.0f, 0);
        return c.value;
    }
    if (c.frame >= length[ch]) {
        // Cleared here so that the last event's face doesn't linger through the wait.
        c.value = 0;
        c.frame = -1;
        return c.value;
    }
    player_of(c.player)->UpdateFrame(f32(c.frame), PLAY_DIRECTION_FORWARD);
    // At 30 frames per second a length of 10 is played as 0, 2, 4, 6, 8, taking the same time as
    // ten single steps at 60.
    c.frame += (klvwk.flag & KLV_FLAG_30FPS) ? 2 : 1;
    return c.value;
}

void cFacialManager::exec_slot(Slot& s) {
    if (s.pw == nullptr || s.paused || (s.pw->flag & PW_FACE_ANM)) return;
    // 1.
    s32 v[2];
    // -1 marks a channel that is off, as distinct from one that is on but idle at 0. The blink is
    // stepped even over a base that won't show it, so its timing runs on.
    for (int k = 0; k < 2; k++) v[k] = (s.use & (1u << k)) ? step(s.ch[k], k) : -1;
    // 2. the mouth, else the base's own; the blink only over the open-eyed bases
    const s32 m = v[1] < 0 ? s32(s.units) : v[1];
    s32 e = v[0];
    const bool blinks = s.tens == 0 || s.tens == 20 || (s.tens == 60 && s.pw->ply_id == kPly408);
    if (e < 0 || !blinks) e = 0;
    // 3.
    SetFaceFrame(s.pw, f32(s.tens + e + m));
}

void cFacialManager::Exec() {
    // Goes over the whole array, because Release can leave gaps between used slots.
    for (Slot& s : slot) exec_slot(s);
}

// Steps a single work's face. Calling it in the same frame as the full Exec would advance that
// face twice.
void cFacialManager::Exec(_PWORK* pw) {
    if (Slot* s = find(pw)) exec_slot(*s);
}
