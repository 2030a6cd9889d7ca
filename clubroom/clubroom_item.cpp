// The club room's placed objects and the lookups of their models.
#include "clubroom/clubroom_item.h"

#include <cmath>
#include <cstring>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "clubroom/clubroom_manager.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_scene.h"
#include "library/wii_debug.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/UtilityKit.h"

using namespace nw4r::g3d;

namespace {

// Turns room type, season and event state into model numbers through constant tables, and carries
// one placed object from model registration to release. regist records the model number, generate
// builds the work once that model is registered and binds its animations, and release undoes both
// and resets the object. The animation methods share one slot per kind, holding the bound handles,
// the entry now playing and its rate. Position, direction and visibility act on the work, so they
// have no visible result until generate has succeeded.
constexpr s32 s_jointItemKind[11] = {3933, 3934, 3935, 3936, 3937, 3938, 3939, 3940, 3941, 3942, 3943};
constexpr s32 s_calendarKindTbl[4] = {3958, 3959, 3960, 3961};
constexpr s32 s_iboxKind = 3997, s_uniformKind = 3999, s_emblemKind = 4000, s_signboardKind = 4001, s_notePCKind = 4002;
constexpr s32 s_tobrinKind = 3944;
constexpr s32 s_trophyKindTbl[9] = {3924, 3929, 3925, 3926, 3928, 3930, 3931, 3927, 3932};
// A model number with the number of its effect; -1 in either field means there is none.
struct Kind {
    s32 model, effect;
};
// Indexed by food type: type 2 gives model 4005 with effect 12, type 0 gives model 4003 with no
// effect.
constexpr Kind s_foodKind[9] = {{4003, -1}, {4004, -1}, {4005, 12}, {4006, 13}, {4007, 14},
                                {4008, 15}, {4009, 16}, {4010, -1}, {4011, 17}};
// Food types a season may draw, as indices into s_foodKind. Types 0 and 7 are in none of the lists
// because getFoodType returns them from its own branches.
constexpr s32 s_foodSpringType[] = {1, 4}, s_foodSummerType[] = {3, 4}, s_foodFallType[] = {1, 3, 5, 6},
              s_foodWinterType[] = {2, 5, 6, 8};
// n must equal the length of the array behind types, since getFoodType picks an index from 0 to n
// - 1.
struct FoodSeason {
    const s32* types;
    int n;
};
// Season 0 to 3 is the index, so the order of the entries matters.
constexpr FoodSeason s_foodSeasonType[4] = {{s_foodSpringType, 2}, {s_foodSummerType, 2}, {s_foodFallType, 4},
                                            {s_foodWinterType, 4}};
// 小物 / 弁当 / ケーキ / カレー / ハンバーグ / 家庭料理
const char* const s_foodName[10] = {"\x8F\xAC\x95\xA8",  "\x95\xD9\x93\x96", "\x83P\x81[\x83L", "\x83J\x83\x8C\x81[", "\x83n\x83\x93\x83o\x81[\x83O", "\x89\xC6\x92\xEB\x97\xBF\x97\x9D",
                                    // 定食 / おにぎり / 豆腐弁当 / 未指定
                                    "\x92\xE8\x90H", "\x82\xA8\x82\xC9\x82\xAC\x82\xE8", "\x93\xA4\x95\x85\x95\xD9\x93\x96", "\x96\xA2\x8Ew\x92\xE8"};

// Filler for a slot that holds nothing; both lookups then give -1.
constexpr Kind N = {-1, -1};
constexpr Kind K(s32 m, s32 e = -1) { return {m, e}; }
// The old club room's items [season][slot], without and with the event items.
constexpr Kind pItemBstOldTbl[4][21] = {
    {K(3993), N, N, N, N, N, N, N, N, N, K(3996), K(3962), K(3962), K(3962), K(3962), K(3945), K(3946), K(3969), K(3971), K(3972), N},
    {K(3993), N, N, N, K(3955), K(3995), K(3963), K(3988), K(3991), K(3967), K(3996), K(3962), K(3962), K(3962), K(3962), K(3947), K(3948), N, N, N, N},
    {K(3993), N, N, N, N, N, N, K(3996), K(3984), K(3985), N, K(3949), K(3950), K(3962), K(3962), K(3962), K(3962), N, N, N, N},
    {K(3968), K(3974), K(3975, 22), K(3996), K(3981), K(3951), K(3952), K(3989, 19), K(3953), K(3962), K(3962), K(3962), K(3962), N, N, N, N, N, N, N, N},
};
// Same shape as the table above, so one slot number works in both. In season 0 slot 1 is empty
// without the event and holds 3986 with it; in season 3 slots 0 to 2 empty out and 14 to 18 fill
// instead.
constexpr Kind pItemBstOldEveTbl[4][21] = {
    {K(3993), K(3986), N, N, K(3982), N, K(3964), N, N, N, K(3996), K(3962), K(3962), K(3962), K(3962), K(3945), K(3946), K(3969), K(3971), K(3972), N},
    {K(3993), K(3979), K(3990, 18), K(3956), K(3955), K(3995), K(3963), K(3988), K(3991), K(3967), K(3996), K(3962), K(3962), K(3962), K(3962), K(3947), K(3948), N, K(3992), K(3987), N},
    {K(3993), K(3965, 21), K(3970), N, N, N, N, K(3996), K(3984), K(3985), N, K(3949), K(3950), K(3962), K(3962), K(3962), K(3962), N, N, N, N},
    {N, N, N, K(3996), K(3981), K(3951), K(3952), K(3989, 19), K(3953), K(3962), K(3962), K(3962), K(3962), N, K(3994), K(3976, 20), K(3966), K(3983), K(3978), N, N},
};

// Null for any m but 0, any room type but 1, or a season or slot out of range. An empty slot gives
// a pointer to N instead, and callers end up with -1 in both cases.
const Kind* item_entry(int m, int roomType, int season, int slot, bool event) {
    if (m != 0 || roomType != 1 || season < 0 || season > 3 || slot < 0 || slot >= ClubroomItem::ROOM_ITEMS) return nullptr;
    return event ? &pItemBstOldEveTbl[season][slot] : &pItemBstOldTbl[season][slot];
}

// Indexed by the ANM_ enum of the header, so both must keep the same order.
constexpr AnmObjType kAnmType[ClubroomItem::ANM_KINDS] = {ANMOBJTYPE_CHR, ANMOBJTYPE_MATCLR, ANMOBJTYPE_TEXSRT,
                                                          ANMOBJTYPE_TEXPAT, ANMOBJTYPE_VIS};
// The interface takes degrees while the work and display store radians: 90 becomes about 1.5708.
constexpr f32 kDeg = float(M_PI) / 180.0f;

// A handle is an index into app_wk.resobj; a failed bind (-1) or anything past 4095 gives null.
AnmObj* anm_obj(int handle) {
    return handle >= 0 && handle < 4096 ? static_cast<AnmObj*>(app_wk.resobj[handle].obj) : nullptr;
}

// Frames and loop mode of entry e of a kind in the file (0 frames when there is none).
struct ResInfo {
    s32 frames;
    bool loop;
};
// One template serves all five resource types, since each offers the same three calls; an invalid
// resource reports 0 frames and no loop.
template <class Res>
ResInfo info_of(Res r) {
    return r.IsValid() ? ResInfo{s32(r.GetNumFrame()), r.GetAnmPolicy() == ANM_POLICY_LOOP} : ResInfo{0, false};
}
// The cast to u32 turns a negative entry into a huge number, so one comparison rejects both ends
// of the range. The default branch serves ANM_VIS.
ResInfo anm_info(ResFile f, int kind, int e) {
    switch (kind) {
    case ClubroomItem::ANM_CHR: return u32(e) < f.GetResAnmChrNumEntries() ? info_of(f.GetResAnmChr(e)) : ResInfo{0, false};
    case ClubroomItem::ANM_CLR: return u32(e) < f.GetResAnmClrNumEntries() ? info_of(f.GetResAnmClr(e)) : ResInfo{0, false};
    case ClubroomItem::ANM_SRT: return u32(e) < f.GetResAnmTexSrtNumEntries() ? info_of(f.GetResAnmTexSrt(e)) : ResInfo{0, false};
    case ClubroomItem::ANM_PAT: return u32(e) < f.GetResAnmTexPatNumEntries() ? info_of(f.GetResAnmTexPat(e)) : ResInfo{0, false};
    default: return u32(e) < f.GetResAnmVisNumEntries() ? info_of(f.GetResAnmVis(e)) : ResInfo{0, false};
    }
}
int anm_count(ResFile f, int kind) {
    switch (kind) {
    case ClubroomItem::ANM_CHR: return int(f.GetResAnmChrNumEntries());
    case ClubroomItem::ANM_CLR: return int(f.GetResAnmClrNumEntries());
    case ClubroomItem::ANM_SRT: return int(f.GetResAnmTexSrtNumEntries());
    case ClubroomItem::ANM_PAT: return int(f.GetResAnmTexPatNumEntries());
    default: return int(f.GetResAnmVisNumEntries());
    }
}
// Gives the handle of the bound animation, which generate takes as failed when negative. There is
// no range check here, so e must be below anm_count for the same kind.
int anm_bind(ResFile f, ResMdl mdl, KlvScnMdl* scn, int kind, int e) {
    switch (kind) {
    case ClubroomItem::ANM_CHR: {
        ResAnmChr r = f.GetResAnmChr(e);
        return MDLBind_rcha_sub(mdl, scn, r);
    }
    case ClubroomItem::ANM_CLR: {
        ResAnmClr r = f.GetResAnmClr(e);
        return MDLBind_rcla_sub(mdl, scn, r);
    }
    case ClubroomItem::ANM_SRT: {
        ResAnmTexSrt r = f.GetResAnmTexSrt(e);
        return MDLBind_rtsa_sub(mdl, scn, r);
    }
    case ClubroomItem::ANM_PAT: {
        ResAnmTexPat r = f.GetResAnmTexPat(e);
        return MDLBind_rtpa_sub(mdl, scn, r);
    }
    default: {
        ResAnmVis r = f.GetResAnmVis(e);
        return MDLBind_rvia_sub(mdl, scn, r);
    }
    }
}

// The work's flag too: the frame loop copies it onto the display of a work that stays out of the
// collisions, every frame.
void set_hidden(_PWORK* pw, bool hide) {
    pw->flag = hide ? (pw->flag | PW_HIDE) : (pw->flag & ~u32(PW_HIDE));
    int k = 0;
    // Bit 0x1 hides one display. At most the first four of the chain are touched.
    for (_PDISP* d = pw->disp; d != nullptr && k < 4; d = d->next, k++) d->flag = u16(hide ? (d->flag | 0x1) : (d->flag & ~0x1));
}

}  // namespace

// ---- the object ----

void ClubroomItem::initialize(ClubroomManager* manager) {
    // reset leaves m_manager alone, so the manager set here also survives the reset at the end of
    // release.
    reset();
    m_manager = manager;
}

// Forgets the work, model and handles without freeing them; release frees them first and then
// comes here. m_info may keep old values because it is read only for entries with a valid handle.
void ClubroomItem::reset() {
    m_pw = nullptr;
    m_model = -1;
    m_paused = 0;
    m_shadow = 0;
    m_forceNoDraw = 0;
    m_effect.initialize();
    for (AnmSlot& a : m_anm) {
        for (s32& h : a.handle) h = -1;
        a.playing = -1;
        a.rate = 1.0f;
        a.frames = 0;
        a.loop = 0;
    }
}

// An object holds one model at a time, so a second call is refused until release. A negative model
// returns false and leaves the object free for another call.
bool ClubroomItem::regist(int model) {
    if (m_model >= 0) {
        cprintf("ClubroomItem already regist: [%d]\n", int(m_model));
        return false;
    }
    m_model = model;
    if (model < 0) return false;
    const PCHRDT* m = MDLGet(model);
    // A model that is already known and flagged resident is not registered a second time.
    if (m == nullptr || !(u32(m->flags) & MDLF_RESIDENT)) MDLRegist(model);
    return true;
}

void ClubroomItem::generate(bool shadow) {
    // Does nothing before the model is registered or when a work already exists, so an early or
    // repeated call changes nothing.
    if (m_model < 0 || m_pw != nullptr || !MDLIsRegist(m_model)) return;
    // 1.
    m_pw = pw_aloc(nullptr, short(m_model), 0x11);
    if (m_pw == nullptr) return;
    m_pw->flag |= 0x2;
    pw_set_pos(m_pw, 0.0f, 0.0f, 0.0f);
    pw_set_dir(m_pw, 0.0f);
    pd_update_pos(m_pw);
    m_shadow = shadow ? 1 : 0;
    if (shadow) {
        Shadow_Init(pw_get_pdisp(m_pw), false, true, 0, false);
        // Without a manager the shadow still starts, but gets neither the room's height offset nor
        // its colour.
        if (m_manager != nullptr) {
            Shadow_SetOffset(m_pw, m_manager->getShadowHeightOffset());
            Shadow_SetRGBA(m_pw, m_manager->getShadowColorRGBA());
        }
    }
    // 2. every animation of the file bound; the first that binds of each kind plays
    _PDISP* d = m_pw->disp;
    // The work stays and isGenerate is true; the object merely has no animations, with its handles
    // left at -1.
    if (d == nullptr || d->mdl == nullptr || d->resfile == nullptr) return;
    ResFile f(static_cast<ResFileData*>(d->resfile));
    ResMdl mdl = d->mdl->GetResMdl();
    for (int kind = 0; kind < ANM_KINDS; kind++) {
        AnmSlot& a = m_anm[kind];
        const int n = anm_count(f, kind);
        // Entries past the fourth are ignored, and with fewer the remaining handles keep the -1
        // from reset.
        for (int e = 0; e < n && e < ANM_ENTRIES; e++) {
            a.handle[e] = anm_bind(f, mdl, d->mdl, kind, e);
            const ResInfo ri = a.handle[e] >= 0 ? anm_info(f, kind, e) : ResInfo{0, false};
            // Length and loop mode are kept beside the handle so that setAnm can switch entries
            // without going back to the file.
            m_info[kind][e] = {ri.frames, ri.loop};
        }
        d->mdl->RemoveAnmObj(kAnmType[kind]);
        // Starts the lowest entry that bound: with handles {-1, 5, 7, -1} entry 1 plays. If none
        // bound, the kind stays empty and playing stays -1.
        for (int e = 0; e < ANM_ENTRIES; e++) {
            if (a.handle[e] < 0) continue;
            d->mdl->SetAnmObj(anm_obj(a.handle[e]), kAnmType[kind]);
            a.playing = e;
            a.frames = m_info[kind][e].frames;
            a.loop = m_info[kind][e].loop ? 1 : 0;
            break;
        }
    }
}

// The height offset is applied again on each call so that a change in the manager reaches the
// shadow; the colour is set once, in generate.
void ClubroomItem::update() {
    if (m_shadow && m_pw != nullptr && m_manager != nullptr) Shadow_SetOffset(m_pw, m_manager->getShadowHeightOffset());
}

// Each step is skipped when its part is absent, so an object that was registered but not
// generated, or is empty, can be released too. reset must come last, as it wipes the handles and
// pointers the steps above read.
void ClubroomItem::release() {
    m_effect.release();
    for (AnmSlot& a : m_anm)
        for (s32& h : a.handle) {
            if (h >= 0) RESObjReleaseSub(h);
            h = -1;
        }
    if (m_pw != nullptr) pw_free(m_pw);
    if (m_model >= 0) MDLReleaseForce(m_model);
    reset();
}

// Registration alone is not enough; the work must exist as well.
bool ClubroomItem::isGenerate() const { return m_model >= 0 && m_pw != nullptr; }
float ClubroomItem::getPosX() const { return m_pw != nullptr ? m_pw->pos[0] : 0.0f; }
float ClubroomItem::getPosY() const { return m_pw != nullptr ? m_pw->pos[1] : 0.0f; }
float ClubroomItem::getPosZ() const { return m_pw != nullptr ? m_pw->pos[2] : 0.0f; }

// Ignored before generate, and the position is not remembered for later.
void ClubroomItem::setPos(float x, float y, float z) {
    if (m_pw == nullptr) return;
    pw_set_pos(m_pw, x, y, z);
    pd_update_pos(m_pw);
}

void ClubroomItem::initializePosition() {
    setPos(0.0f, 0.0f, 0.0f);
    setDirection(0.0f);
}

void ClubroomItem::setDirection(float degrees) {
    if (m_pw == nullptr) return;
    pw_set_dir(m_pw, degrees * kDeg);
    pd_update_pos(m_pw);
}

// z is the turn held by the work, and x and y exist only on the first display, so getDirection
// gives back z alone. The angles are written straight to the display, where the one-argument form
// calls pd_update_pos.
void ClubroomItem::setDirection(float x, float y, float z) {
    if (m_pw == nullptr) return;
    pw_set_dir(m_pw, z * kDeg);
    if (m_pw->disp != nullptr) {
        m_pw->disp->ang = z * kDeg;
        m_pw->disp->ang_x = x * kDeg;
        m_pw->disp->ang_y = y * kDeg;
    }
}

float ClubroomItem::getDirection() const { return m_pw != nullptr ? m_pw->dir / kDeg : 0.0f; }

// Switching on hides the object at once. Switching off clears the flag but shows nothing; the next
// setDraw(true) does that.
void ClubroomItem::setForceNoDraw(bool on) {
    m_forceNoDraw = on ? 1 : 0;
    if (on && m_pw != nullptr) set_hidden(m_pw, true);
}

void ClubroomItem::setDraw(bool on) {
    // The forced flag wins: setDraw(true) keeps the object hidden while it is set.
    if (m_pw != nullptr) set_hidden(m_pw, !on || m_forceNoDraw);
}

// Pausing sets each playing animation's rate to 0 and leaves the slot's own rate untouched, so
// resuming can put it back.
void ClubroomItem::setPause(bool on) {
    m_effect.setPause(on);
    for (int k = 0; k < ANM_KINDS; k++)
        if (AnmObj* o = getAnmObj(k)) o->SetUpdateRate(on ? 0.0f : m_anm[k].rate);
    m_paused = on ? 1 : 0;
}

// Null when nothing of this kind plays. kind indexes the slots unchecked, so it must lie between 0
// and ANM_KINDS - 1.
AnmObj* ClubroomItem::getAnmObj(int kind) const {
    if (m_pw == nullptr || m_pw->disp == nullptr || m_pw->disp->mdl == nullptr || m_anm[kind].playing < 0) return nullptr;
    return m_pw->disp->mdl->GetAnmObj(kAnmType[kind]);
}

void ClubroomItem::setAnm(int kind, int entry, float rate, float frame) {
    if (m_pw == nullptr || m_pw->disp == nullptr || m_pw->disp->mdl == nullptr) return;
    AnmSlot& a = m_anm[kind];
    // Asking for the entry already playing changes nothing, not even rate or frame;
    // setAnmUpdateRate and setAnmFrame are there for that.
    if (entry == a.playing) return;
    // The slot is marked empty before the attempt, so each early return below leaves it matching a
    // model with no animation of this kind.
    a.playing = -1;
    a.rate = rate;
    a.frames = 0;
    KlvScnMdl* mdl = m_pw->disp->mdl;
    mdl->RemoveAnmObj(kAnmType[kind]);
    // An entry outside 0 to 3, such as -1, therefore serves to stop the kind.
    if (entry < 0 || entry >= ANM_ENTRIES || a.handle[entry] < 0) return;
    AnmObj* o = anm_obj(a.handle[entry]);
    if (o == nullptr || !mdl->SetAnmObj(o, kAnmType[kind])) return;
    // Started during a pause, the animation stands still; a.rate already holds the speed that
    // setPause(false) will apply.
    o->SetUpdateRate(m_paused ? 0.0f : rate);
    o->SetFrame(frame);
    a.playing = entry;
    a.frames = m_info[kind][entry].frames;
    a.loop = m_info[kind][entry].loop ? 1 : 0;
}

// Keeps the slot's last rate, which is 1.0 after a reset.
void ClubroomItem::setAnm(int kind, int entry, float frame) { setAnm(kind, entry, m_anm[kind].rate, frame); }

void ClubroomItem::setAnmUpdateRate(int kind, float rate) {
    // Stored even when nothing plays, so a later setAnm without a rate picks it up.
    m_anm[kind].rate = rate;
    if (AnmObj* o = getAnmObj(kind)) o->SetUpdateRate(m_paused ? 0.0f : rate);
}

void ClubroomItem::setAnmFrame(int kind, float frame) {
    if (AnmObj* o = getAnmObj(kind)) o->SetFrame(frame);
}

float ClubroomItem::getAnmFrame(int kind) const {
    const AnmObj* o = getAnmObj(kind);
    return o != nullptr ? o->GetFrame() : 0.0f;
}

bool ClubroomItem::isAnmEnd(int kind) const {
    const AnmSlot& a = m_anm[kind];
    // An empty slot and a looping animation both count as ended, so waiting on either does not
    // hang.
    if (a.playing < 0 || a.loop) return true;
    // Frames count from 0: an animation of 30 frames has ended at frame 29.
    return getAnmFrame(kind) >= float(a.frames - 1);
}

void ClubroomItem::get2DPos(colli::_Vec2D* out, const colli::_Vec3D* offset) const {
    // The result is (0, 0) when there is no scene root. The offset is added along the world axes,
    // without the object's direction.
    out->x = out->y = 0.0f;
    ScnRoot* root = klvGetScnRoot();
    if (root == nullptr) return;
    f32 p[3] = {getPosX(), getPosY(), getPosZ()};
    if (offset != nullptr) p[0] += offset->x, p[1] += offset->y, p[2] += offset->z;
    Camera cam = root->GetCamera(0);
    f32 s[3];
    CnvScreenMenu(&cam, p, s);
    out->x = s[0];
    out->y = s[1];
}

// Gives the distance in pixels from the point to the centre of the projected rectangle, or -1 for
// a miss, so hits on several objects can be compared.
float ClubroomItem::chkHit2D(const colli::_Vec2D* point, float dx, float dz, float w, float h) const {
    if (m_pw == nullptr) return -1.0f;
    // A negative size is turned round without moving the area: dx 10 with w -4 becomes dx 6 with w
    // 4, still 6 to 10.
    if (w < 0.0f) dx += w, w = -w;
    if (h < 0.0f) dz += h, h = -h;
    // The offsets are negated: dx 1, dz 2, w 3, h 4 covers x -1 to -4 and z -2 to -6. Corners 0
    // and 2 are opposite each other.
    const colli::_Vec3D corner[4] = {{-dx, 0.0f, -dz}, {-dx, 0.0f, -dz - h}, {-dx - w, 0.0f, -dz - h}, {-dx - w, 0.0f, -dz}};
    colli::_Vec2D s[4];
    int off = 0;
    const float sw = float(UtilityKit::getScreenSizeX()), sh = float(UtilityKit::getScreenSizeY());
    for (int k = 0; k < 4; k++) {
        get2DPos(&s[k], &corner[k]);
        if (s[k].x < 0.0f || s[k].x > sw || s[k].y < 0.0f || s[k].y > sh) off++;
    }
    // Rejected only when all four corners are off the screen, so a partly visible object can still
    // be hit.
    if (off == 4) return -1.0f;
    // Only the opposite corners 0 and 2 shape the tested rectangle, which is upright on the screen
    // whatever the perspective.
    const int rw = int(s[2].x - s[0].x), rh = int(s[2].y - s[0].y);
    if (!UtilityKit::isInnerRect(int(point->x), int(point->y), int(s[0].x), int(s[0].y), rw, rh)) return -1.0f;
    const float cx = s[0].x + float(rw) * 0.5f, cy = s[0].y + float(rh) * 0.5f;
    return std::sqrt((point->x - cx) * (point->x - cx) + (point->y - cy) * (point->y - cy));
}

// ---- lookups ----

int ClubroomItem::getJointItemKind(int kind) { return kind >= 0 && kind < 11 ? s_jointItemKind[kind] : -1; }
int ClubroomItem::getItemKind(int m, int roomType, int season, int slot, bool event) {
    const Kind* k = item_entry(m, roomType, season, slot, event);
    return k != nullptr ? k->model : -1;
}
int ClubroomItem::getItemEffKind(int m, int roomType, int season, int slot, bool event) {
    const Kind* k = item_entry(m, roomType, season, slot, event);
    return k != nullptr ? k->effect : -1;
}
int ClubroomItem::getCalendarKind(int m, int season) { return m == 0 && season >= 0 && season < 4 ? s_calendarKindTbl[season] : -1; }
int ClubroomItem::getIBoxKind(int m) { return m == 0 ? s_iboxKind : -1; }
int ClubroomItem::getUniformKind(int m) { return m == 0 ? s_uniformKind : -1; }
int ClubroomItem::getEmblemKind(int m) { return m == 0 ? s_emblemKind : -1; }
int ClubroomItem::getSignboardKind(int m) { return m == 0 ? s_signboardKind : -1; }
int ClubroomItem::getNotePCKind(int m) { return m == 0 ? s_notePCKind : -1; }
// The one lookup here that needs m to be 1 rather than 0.
int ClubroomItem::getTobrinKind(int m) { return m == 1 ? s_tobrinKind : -1; }
// The table holds a single class of nine: class 0, trophy 4 gives 3928, while class 1, trophy 0
// reaches index 9 and gives -1.
int ClubroomItem::getTrophyKind(int m, int trophyClass, int trophy) {
    if (m != 0 || trophyClass < 0 || trophy < 0 || 9 * trophyClass + trophy >= 9) return -1;
    return s_trophyKindTbl[9 * trophyClass + trophy];
}

// -1 where the room has no food, 0 when it is asked for without food, otherwise a type for
// s_foodKind.
int ClubroomItem::getFoodType(int m, int roomType, int season, bool withFood) {
    if (m != 0 || roomType != 0) return -1;
    if (!withFood) return 0;
    bool a = false, b = false;
    for (const SV_TEAM_MEMBER& mb : g_Savedata_Usr.team.member) {
        a = a || mb.player.get() == 219u;
        b = b || mb.player.get() == 402u;
    }
    // With players 219 and 402 both in the team, type 7 replaces the random choice in every
    // season.
    if (a && b) return 7;
    // An unknown season falls back to the list of season 0.
    const FoodSeason& s = s_foodSeasonType[season >= 0 && season < 4 ? season : 0];
    return s.types[klvRndi(0, s.n - 1)];
}

int ClubroomItem::getFoodKind(int type) { return type >= 0 && type < FOOD_TYPES ? s_foodKind[type].model : -1; }
// -1 for a type out of range and also for a food that has no effect, such as type 1.
int ClubroomItem::getFoodEffKind(int type) { return type >= 0 && type < FOOD_TYPES ? s_foodKind[type].effect : -1; }
// A type outside 0 to 8 takes index 9, the name for "unspecified", so the result is never null.
const char* ClubroomItem::getFoodName(int type) { return s_foodName[type >= 0 && type < FOOD_TYPES ? type : FOOD_TYPES]; }
