// Character works and their display and animation pools: allocation and release, the per-frame
// position and pitch-area update, freezing, node-scale slots, node positions and the screen
// utilities.
#include "chara/pchr.h"

#include <cmath>
#include <cstring>

#include "app/file.h"
#include "app/debug.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "colli/OctTree.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klvAnimSound.h"
#include "library/klv_anm.h"
#include "library/klv_eff.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/klvScnMdl.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"

using namespace nw4r::g3d;

// A slot is free when its pchr is 0; the other fields may still hold values from the last use.
_PWORK pwk[96];
// Slot 0 is never taken as a character's own, because a cleared work has nscale_slot 0 and that
// has to mean none.
appScnMdlCallback gCBNodeScale[24];
PW_MIX pw_mix_tbl[8];
u32 pw_guid = 1;

namespace {
constexpr f32 PI = 3.14159265358979f;

// Returns the current serial and moves the counter on, stepping from 0xFFFFFFFF to 1 so that 0 is
// never handed out.
u32 next_guid() {
    if (pw_guid == 0) pw_guid = 1;
    const u32 g = pw_guid;
    pw_guid = pw_guid == 0xFFFFFFFFu ? 1 : pw_guid + 1;
    return g;
}

// The node-position table of a character and its entries named "null"; the table is the
// character's string definition, each string ended by a "null" row.
void find_nodepos(_PDISP* d, int pchr) {
    d->nodepos = nullptr;
    d->nodepos_null = 0;
    d->strings = nullptr;
    d->string_num = 0;
    // The pair list alternates character id and table index. The first pair for the character
    // decides, and without one the fields stay cleared as above.
    for (int i = 0; i < app_wk.nodepos_pair_num && app_wk.nodepos_pair; i++) {
        if (app_wk.nodepos_pair[2 * i] != pchr) continue;
        const s32 t = app_wk.nodepos_pair[2 * i + 1];
        if (t < 0 || t >= app_wk.nodepos_tbl_num) app_err_prt("node position table broken : character %d\n", pchr);
        d->nodepos = klvPtr<const u8>(app_wk.nodepos_tbl[t]);
        // Rows are 20 bytes, big-endian, and end at a zero name address. Each "null" row closes
        // one string, so the count doubles as the number of strings: bones a, b, null, c, null
        // give 2.
        for (const u8* e = d->nodepos; e && get_be32(e) != 0; e += 20)
            if (std::strcmp(klvPtr<const char>(get_be32(e)), "null") == 0) d->nodepos_null++;
        if (app_wk.nodepos_rows != nullptr) {
            d->strings = app_wk.nodepos_rows[t];
            d->string_num = d->nodepos_null;
        }
        return;
    }
}

// Entries are 12 bytes with the id at +0 and the value at +8. An entry whose value is 0 is passed
// over, so a later one for the same id can still match; 0 means nothing was found.
s32 find_mdl_ext(int pchr) {
    for (int i = 0; i < app_wk.chr_num && app_wk.chr_tbl; i++) {
        const u8* e = app_wk.chr_tbl + 12 * i;
        if ((s32)get_be32(e) == pchr && get_be32(e + 8) != 0) return (s32)get_be32(e + 8);
    }
    return 0;
}
}  // namespace

void appScnMdlCallback::ExecCallbackA(ChrAnmResult* r, ResMdl, FuncObjCalcWorld* f) {
    // The scale replaces the animated one instead of multiplying it, and only on the chosen node.
    if (f->nodeId == node) r->SetScale(Vec{scale[0], scale[1], scale[2]});
}

// The record comes back zeroed but not yet taken: the caller must set use, or the next call hands
// out the same one. Null when the pool is full or absent.
_PDISP* pd_aloc() {
    for (int i = 0; i < pdsp_num && pdsp; i++) {
        if (pdsp[i].use) continue;
        std::memset((void*)&pdsp[i], 0, sizeof(_PDISP));
        return &pdsp[i];
    }
    return nullptr;
}

// As with pd_aloc, the caller has to set use to claim the record.
_PANM* pa_aloc() {
    for (int i = 0; i < panm_num && panm; i++) {
        if (panm[i].use) continue;
        std::memset((void*)&panm[i], 0, sizeof(_PANM));
        return &panm[i];
    }
    return nullptr;
}

// Sets up a work with its display record and, when bit 0x01 of flags is set, an animation record.
// A null pw takes the first free slot; a given pw is wiped without releasing what it held, so call
// pw_free on it first if it is in use. Returns null when a pool or the slots run out.
_PWORK* pw_aloc(_PWORK* pw, short pchr, u8 flags) {
    // 1. Slot 95 is never updated by the frame hooks: the scan leaves it to explicit callers.
    if (pw == nullptr) {
        for (int i = 0; i < 95; i++)
            if (pwk[i].pchr == 0) {
                pw = &pwk[i];
                break;
            }
        if (pw == nullptr) return nullptr;
    }
    // 2-3.
    _PDISP* d = pd_aloc();
    if (d == nullptr) return nullptr;
    _PANM* a = nullptr;
    if (flags & 0x01) {
        a = pa_aloc();
        // Nothing has to be given back here, since d has not been marked in use yet.
        if (a == nullptr) return nullptr;
    }
    // 4.
    PCHRDT* chr = MDLGet(pchr);
    if (chr == nullptr || !(chr->flags & MDLF_LOADED)) sys_err_prt("NOT REGIST PCHR = %d", pchr);
    // 5.
    if (a != nullptr) {
        a->use = 1;
        klvAnmInit(a);
        d->anm = a;
        // A slot number is stored, so pw has to be an element of pwk.
        a->pw_no = (s32)(pw - pwk);
    }
    // 6.
    std::memset((void*)pw, 0, sizeof(_PWORK));
    pw->guid = next_guid();
    pw->pchr = pchr;
    pw->disp = d;
    pw->radius = chr->radius;
    pw->height = chr->height;
    pw->sub_id = -1;
    d->use = 1;
    d->radius = chr->radius;
    d->height = chr->height;
    for (int k = 0; k < 3; k++) d->scale[k] = chr->disp_size[k];
    d->scale2 = 1.3f * chr->radius;
    d->ang_x = d->ang_y = 0.0f;
    // 7-8.
    find_nodepos(d, pchr);
    d->mdl_ext = find_mdl_ext(pchr);
    // 9.
    create_mdl(d, nullptr, chr, flags);
    return pw;
}

// Releases what the record owns, scene objects before the resource files they were built from. The
// animation record is not touched, so callers release d->anm themselves. A second call does
// nothing, because use is already 0.
void pdsp_clr_sub(_PDISP* d) {
    if (d == nullptr || !d->use) return;
    // mdl and mdlx only name the model currently chosen, so the near and far pointers are the ones
    // destroyed and the current ones are just cleared.
    for (KlvScnMdl* m : {d->mdl_near, d->mdl_far})
        if (m) m->Destroy();
    for (ScnMdlExpand* x : {d->mdlx_near, d->mdlx_far})
        if (x) x->Destroy();
    d->mdl = d->mdl_near = d->mdl_far = nullptr;
    d->mdlx = d->mdlx_near = d->mdlx_far = nullptr;
    if (d->resfile) {
        ResFile(static_cast<ResFileData*>(d->resfile)).Release();
        d->resfile = nullptr;
    }
    for (void*& t : d->texres) {
        if (t) ResFile(static_cast<ResFileData*>(t)).Release();
        t = nullptr;
    }
    // Without this bit mdlfile belongs to the registry and must not be freed here.
    if (d->flag & 0x2000) {
        MEMFree(d->mdlfile);
        d->mdlfile = nullptr;
        d->flag &= ~0x2000;
    }
    for (ScnObj*& o : d->attach) {
        if (o == nullptr) continue;
        // Only a draw procedure has user data, so the type is checked before the cast. The
        // buffer's address is fetched while the object still exists.
        if (o->IsDerivedFrom(ScnProc::GetTypeObjStatic())) {
            void* buf = static_cast<ScnProc*>(o)->GetUserData();
            if (buf) MEMFree(buf);
        }
        o->Destroy();
        o = nullptr;
    }
    d->use = 0;
}

// Takes the blend apart before the animation files under it are released. Null and unused records
// are ignored.
void panm_clr_sub(_PANM* a) {
    if (a == nullptr || !a->use) return;
    if (a->blend) {
        // The children are detached and destroyed one by one, with empty places skipped, before
        // the blend itself goes.
        for (int i = 0; i < a->blend->GetNumChild(); i++)
            if (AnmObjChrRes* c = a->blend->Detach(i)) c->Destroy();
        a->blend->Destroy();
        a->blend = nullptr;
    }
    if (a->snd) {
        // The players are destroyed through the record, so this has to come before the array that
        // holds them is freed.
        for (int i = 0; i < a->anm_num; i++) klvAnmDestroySndAnm(a, i);
        MEMFree(a->snd);
        a->snd = nullptr;
    }
    if (a->frames) {
        MEMFree(a->frames);
        a->frames = nullptr;
    }
    for (void*& r : a->res) {
        if (r) ResFile(static_cast<ResFileData*>(r)).Release();
        r = nullptr;
    }
    a->use = 0;
}

// Frees a work with all its display and animation records, and does nothing for null or an already
// free work.
void pw_free(_PWORK* pw) {
    if (pw == nullptr || pw->pchr <= 0) return;
    // 1. the record and each one reached through next
    for (_PDISP* d = pw->disp; d != nullptr && d->use;) {
        _PDISP* nx = d->next;
        colli::String_Cleanup(d);
        colli::Cloth_Cleanup(d);
        Shadow_ClrTexDrawOrtho(d);
        // Finds records that point at d without being on the chain being walked, such as an extra
        // part hanging from a body. For face to body with a part on the body, the face goes first,
        // then the part, then the body.
        for (int i = 0; i < pdsp_num; i++) {
            _PDISP* o = &pdsp[i];
            if (o != d && o->use && o->next == d) {
                colli::Cloth_Cleanup(o);
                colli::String_Cleanup(o);
                panm_clr_sub(o->anm);
                pdsp_clr_sub(o);
            }
        }
        panm_clr_sub(d->anm);
        d->anm = nullptr;
        pdsp_clr_sub(d);
        d = nx;
    }
    // 2.
    if ((pw->flag & PW_RESOBJ) && pw->res_obj >= 0 && pw->res_obj < 4096 && app_wk.resobj[pw->res_obj].tag == 3 &&
        app_wk.resobj[pw->res_obj].obj != nullptr) {
        RESObjReleaseSub(pw->res_obj);
    }
    // 3-4.
    if (pw->nscale_slot > 0 && pw->nscale_slot < 24) gCBNodeScale[(int)pw->nscale_slot].active = 0;
    // This alone makes the slot free again; the remaining fields are wiped at the next pw_aloc.
    pw->pchr = 0;
}

// Only marks the works free. Their display and animation records stay in use until pdsp_clr and
// panm_clr run.
void pwk_clr() {
    for (_PWORK& p : pwk) p.pchr = 0;
    for (appScnMdlCallback& c : gCBNodeScale) {
        c.scale[0] = c.scale[1] = c.scale[2] = 1.0f;
        c.active = 0;
    }
    std::memset(pw_mix_tbl, 0, sizeof pw_mix_tbl);
}
void panm_clr() {
    for (int i = 0; i < panm_num && panm; i++) panm_clr_sub(&panm[i]);
}
void pdsp_clr() {
    for (int i = 0; i < pdsp_num && pdsp; i++) pdsp_clr_sub(&pdsp[i]);
}

// Returns the first empty draw-procedure place, or -1 when all are taken. It reserves nothing: the
// place counts as free until the caller stores an object in it.
int scnproc_alloc(_PDISP* d) {
    if (d == nullptr) return -1;
    for (int i = 0; i < 4; i++)
        if (d->attach[i] == nullptr) return i;
    return -1;
}

void pw_set_pos(_PWORK* pw, f32 x, f32 y, f32 z) {
    pw->pos[0] = x, pw->pos[1] = y, pw->pos[2] = z;
}
void pw_set_dir(_PWORK* pw, float rad) { pw->dir = rad; }
// Here n counts steps of 45 degrees, so 2 gives pi/2. The argument's type picks the overload: 1
// means 45 degrees, while 1.0f means one radian.
void pw_set_dir(_PWORK* pw, int n) { pw->dir = 2.0f * PI * (f32)(45 * n) / 360.0f; }

// A player's main record is the face, whose next is the body, so this yields the body for players
// and the single record for others.
_PDISP* pw_get_pdisp(_PWORK* pw) {
    if (pw == nullptr || pw->disp == nullptr) return nullptr;
    return pw->disp->next != nullptr ? pw->disp->next : pw->disp;
}

void pd_update_pos(_PWORK* pw) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return;
    std::memcpy(d->pos, pw->pos, sizeof d->pos);
    d->ang = pw->dir;
    const u16 hide = (pw->flag & PW_HIDE) ? 0x1 : 0x0;
    d->flag = (u16)((d->flag & ~0x1) | hide);
    // The face gets only the hide bit here; position and facing go to the body record alone.
    if (d != pw->disp) pw->disp->flag = (u16)((pw->disp->flag & ~0x1) | hide);
}

void pw_update_pos(_PWORK* pw) {
    if (pw->kind & (PW_KIND_AREA | PW_KIND_PLAYER)) {
        // 1.
        pw->area &= 0xF00F;
        // 2.
        if (pw->kind & (PW_KIND_AREA | PW_KIND_SIDE0)) {
            if (pw->pos[1] > 0.0f) pw->area |= PW_AREA_YPLUS;
            pw->area |= pw->pos[0] > 0.0f ? PW_AREA_XPLUS : PW_AREA_XMINUS;
        } else if (pw->pos[1] < 0.0f) {
            // The signs are reversed, as if the pitch were turned by half a circle: (5, -3) gives
            // YPLUS and XMINUS here, just as (-5, 3) does in the branch above.
            pw->area |= PW_AREA_YPLUS;
            pw->area |= pw->pos[0] < 0.0f ? PW_AREA_XPLUS : PW_AREA_XMINUS;
        }
        // 3.
        if (app_wk.colli_blk != nullptr) {
            colli::_ResultFloor f;
            if (colli::CheckFloor(app_wk.colli_blk, pw->pos[0], pw->pos[1], pw->pos[2] + 0.1f, &f)) {
                pw->floor_attr = f.attr;
                static const struct { u32 attr; u16 area; } bits[] = {
                    {0x80000000u, PW_AREA_ATTR_NEG}, {0x40000000u, PW_AREA_ATTR30}, {0x20000000u, PW_AREA_ATTR29},
                    {0x10000000u, PW_AREA_ATTR28}, {0x04000000u, PW_AREA_ATTR26}};
                // The bits are tested independently, so one floor can set several: attribute
                // 0x60000000 sets both ATTR30 and ATTR29.
                for (const auto& b : bits)
                    if (f.attr & b.attr) pw->area |= b.area;
            } else {
                pw->floor_attr = 0;
                pw->area |= PW_AREA_NOFLOOR;
                // Takes back this frame's step so the character does not leave the floor. This
                // relies on the caller having already added mvec to pos; the height is left alone.
                pw->pos[0] -= pw->mvec[0];
                pw->pos[1] -= pw->mvec[1];
            }
        }
    }
    // Comes last so that the display record receives the position after any step back. Works
    // without the area kinds get only this part.
    pd_update_pos(pw);
}

void pw_freeze_one(_PWORK* pw, bool on) {
    // PW_KIND_NOFREEZE blocks both directions, so a work given that kind while frozen is not
    // released by this call either.
    if (pw == nullptr || pw->pchr <= 0 || (pw->kind & PW_KIND_NOFREEZE)) return;
    _PDISP* d = pw_get_pdisp(pw);
    _PANM* a = d ? d->anm : nullptr;
    if (on) {
        pw->flag |= PW_FREEZE;
        if (a) a->flag |= 0x2000;
    } else {
        pw->flag &= ~PW_FREEZE;
        if (a) a->flag &= ~0x2000;
    }
}
void pw_freeze(bool on) {
    // Covers global player indices 0 to 21; the ball and other characters are not reached.
    for (int i = 0; i < 22; i++) pw_freeze_one(get_pw((u8)i), on);
}

void pchr_node_set_scale(int slot, float x, float y, float z) {
    // Bad or inactive slots are ignored, so the -1 from pw_get_node_scale_idx can be passed
    // straight in.
    if (slot < 0 || slot >= 24 || !gCBNodeScale[slot].active) return;
    gCBNodeScale[slot].scale[0] = x, gCBNodeScale[slot].scale[1] = y, gCBNodeScale[slot].scale[2] = z;
}
int pw_get_node_scale_idx(const _PWORK* pw) { return pw && pw->nscale_slot > 0 ? pw->nscale_slot : -1; }
int pchr_get_cape_tex(int, int) { return -1; }  // placeholder: no cape textures registered yet

// The pointer leads into the live slot, so its values change with the next pchr_node_set_scale.
// Null for a slot that is out of range or inactive.
const f32* get_node_scale(int slot) {
    if (slot < 0 || slot >= 24 || !gCBNodeScale[slot].active) return nullptr;
    return gCBNodeScale[slot].scale;
}

// The contact data of an animation: the body's animation set's entry (36 bytes: two key words,
// then at +20 the frame as an integer and at +24 angle, reach and height).
int pw_get_nodepos(_PWORK* pw, int index, float* out) {
    // out needs room for four floats. They are zeroed first, so a caller that ignores the return
    // value of 0 still reads defined numbers.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (pw == nullptr || pw->side > 1 || app_wk.plydef_list[pw->side] == nullptr || pw->member < 0 ||
        pw->member >= SIDE_LIST_LEN)
        return 0;
    const PLAYER_DEF* def = reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[pw->side]) + pw->member;
    // The side's list may hold another player at this index by now, so the id is compared before
    // the entry is used.
    if (def->ply_id != pw->ply_id || def->body_mdl <= 0) return 0;
    ANMDT* set = ANMGet(pchr_get_anmid_to_pchr(MDLGet(def->body_mdl)));
    if (set == nullptr || set->entry == 0 || index < 0 || index >= set->entry_num) return 0;
    const u8* e = klvPtr<const u8>(set->entry) + 36 * index;
    if (get_be32(e) == 0 || get_be32(e + 4) == 0) return 0;
    out[0] = (f32)(s32)get_be32(e + 20);
    for (int k = 0; k < 3; k++) {
        // These three words hold the bits of big-endian floats. They are swapped as integers and
        // then copied bit for bit, because a cast would convert the number instead.
        const u32 w = get_be32(e + 24 + 4 * k);
        std::memcpy(&out[1 + k], &w, 4);
    }
    return 1;
}

Camera* SetCameraObj(const float* eye, const float* target) {
    // One block holds the camera and its data behind it, so the single MEMFree in DeleteCameraObj
    // releases both. The caller owns the result and must hand it back there.
    void* blk = MEMAlloc(sizeof(Camera) + sizeof(CameraData), 32, MEMAREA_MEM1_2, 10);
    if (blk == nullptr) return nullptr;
    CameraData* cd = reinterpret_cast<CameraData*>(static_cast<u8*>(blk) + sizeof(Camera));
    std::memset((void*)cd, 0, sizeof *cd);
    Camera* cam = new (blk) Camera(cd);
    cam->Init((u16)klvwk.scr_w, (u16)klvwk.scr_h);
    // The library frame has z up and the 3D library has y up, so coordinates rotate by one place:
    // (1, 2, 3) becomes (2, 3, 1). The projections and effects below use the same order.
    const Vec e{eye[1], eye[2], eye[0]}, t{target[1], target[2], target[0]};
    cam->SetPosition(e);
    // cam_roll is in radians and the posture takes degrees, so 0.5 becomes about 28.6.
    cam->SetPosture(PostureInfo{0, Vec{0, 1, 0}, t, klvwk.cam_roll * 180.0f / PI});
    cam->UpdateCameraMtx(true);
    cam->SetPerspective((f32)klvwk.cam_fov, klvwk.aspect > 0.0f ? klvwk.aspect : 4.0f / 3.0f, klvwk.cam_near, klvwk.cam_far);
    cam->SetViewport(0.0f, 0.0f, 640.0f, 480.0f);
    return cam;
}
void DeleteCameraObj(Camera* cam) {
    if (cam) MEMFree(cam);
}

// True only when every tested point falls inside the 640 x 480 viewport, so a model partly off
// screen gives false. It also returns true when there is no record or no memory for the camera.
// Without both eye and target, the current scene camera's values are used.
bool pw_check_inner(_PWORK* pw, const float* eye, const float* target, float scale, bool point) {
    _PDISP* d = pw_get_pdisp(pw);
    if (d == nullptr) return true;
    const f32 e[3] = {klvwk.cam_eye[0], klvwk.cam_eye[1], klvwk.cam_eye[2]};
    const f32 t[3] = {klvwk.cam_trg[0], klvwk.cam_trg[1], klvwk.cam_trg[2]};
    Camera* cam = (eye && target) ? SetCameraObj(eye, target) : SetCameraObj(e, t);
    if (cam == nullptr) return true;
    // the model's extent: its radius across, its height up, from the record's sizes
    const f32 hx = 0.5f * 2.0f * d->radius * scale, hy = hx, h = d->height;
    bool in = true;
    // The bits of i choose a corner of the box: 1 for the x side, 2 for the y side, 4 for the top.
    // For i = 5 that is +hx, -hy and the full height. With point set, every round tests the bare
    // position.
    for (int i = 0; i < 8 && in; i++) {
        Vec p{d->pos[0], d->pos[1], d->pos[2]};
        if (!point) {
            p.x += (i & 1) ? hx : -hx;
            p.y += (i & 2) ? hy : -hy;
            if (i & 4) p.z += h;
        }
        Vec s;
        cam->Project(&s, Vec{p.y, p.z, p.x});
        if (s.x < 0.0f || s.x >= 640.0f || s.y < 0.0f || s.y >= 480.0f) in = false;
    }
    DeleteCameraObj(cam);
    return in;
}

void CnvScreenMenu(void* camera, const float* pos, float* out) {
    Vec s;
    static_cast<Camera*>(camera)->Project(&s, Vec{pos[1], pos[2], pos[0]});
    const f32 w = klvwk.scr_w > 0 ? (f32)klvwk.scr_w : 640.0f;
    // menu coordinates are the 852-wide layout's: a 4:3 screen shows its middle 640
    const f32 centring = klvwk.wide ? 0.0f : (852.0f - 640.0f) * 0.5f;
    // On a 4:3 screen with scr_w and w2d both 640, x = 320 becomes 320 + 106 = 426, the middle of
    // the 852 layout.
    out[0] = s.x * ((f32)klvwk.w2d / w) + centring;
    out[1] = s.y;
    out[2] = s.z;
}

void appEffSetPos(u32 effect, const float* pos, float a, float b, float c) {
    Mtx t, ry, rx, rz, m;
    PSMTXTrans(t, pos[1], pos[2], pos[0]);
    PSMTXRotRad(ry, 'y', c);
    PSMTXRotRad(rx, 'x', b);
    PSMTXRotRad(rz, 'z', a);
    // The product is translation, y, x, z, so a point is turned by a about z first, then by b
    // about x and c about y, and moved last. The axes are the 3D library's.
    PSMTXConcat(ry, rx, m);
    PSMTXConcat(m, rz, m);
    PSMTXConcat(t, m, m);
    klvEffSetPos(effect, reinterpret_cast<nw4r::math::MTX34*>(m));
}

// The resident name table's node names; before it is loaded, the sample models' own names.
const char* getNodeNameHead() { return *pchr_name(2628) ? pchr_name(2628) : "head"; }
// An absent name comes back as an empty string, not null, so its first character decides which
// name is used.
const char* getNodeNameMant() { return *pchr_name(2629) ? pchr_name(2629) : "mant"; }

