// The special-move scene player: a registered scene is set up (participants, their animations, the
// scene camera, props, effects and the sound-animation track), placed on the pitch by side and
// period, played frame by frame as a chain of task steps, faded out, released and handed back.
// The track's events are handled in waza_event.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/appli.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/Shadow.h"
#include "chara/WazaNodeCalcWorldCallback.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/ScnObjCallback.h"
#include "library/klvAnimSound.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/camera.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/waza.h"
#include "match/waza_work.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/nw4r/lyt/lyt.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/os/os.h"
#include "wifi/wifi.h"

using namespace nw4r::g3d;
using SndAnm = nw4r::snd::detail::klvAnimSoundImpl;

namespace {
// Application flags (first word) the scene player sets and clears.
constexpr u32 APPF_WAZ_LOADED = 0x4;
constexpr u32 APPF_WAZ_SCENE = 0x8;
constexpr u32 APPF_WAZ_CLOSE = 0x10;      // normal play may resume
constexpr u32 APPF_STADIUM_ANM = 0x40;
constexpr u32 APPF_STADIUM_ANM_OFF = 0x80;
constexpr u32 APPF_STADIUM_HIDE = 0x400;
constexpr u32 APPF_SCENE_DRAW = 0x800;
constexpr u32 APPF_SCENE_MODE = 0x40000;
constexpr u32 APPF_SCENE_CAM = 0x100000;
constexpr u32 APPF_SCENE_MODE2 = 0x20000000;
constexpr u32 APPF_PROGRAM_CHANGE = 0x80000000;
constexpr u32 APPF2_AWAKE_PROMPT = 0x400;
constexpr u32 APPF3_REPLAY_SKIP = 0x80000;
constexpr u32 WIFI_SCENE = 0x20;
constexpr u32 WIFI_SYNC_CHECK = 0x200;
constexpr u32 WIFI_AVATAR_DONE = 0x800;
constexpr u32 WIFI_SYNC_ADJUST = 0x01000000;
constexpr int COMMAND_AVATAR_MASH = 1015;
constexpr int PROGRAM_MATCH = 3;
constexpr int PROGRAM_TRAINING = 5;
constexpr int PROGRAM_PREVIEW = 488;
constexpr int GROUP_CHILDREN = 24;
constexpr int KEEPER_CATEGORY = 3;
constexpr f32 PI = 3.14159265358979f;
constexpr f32 STADIUM_SHRINK = 0.86958f;
constexpr int LYT_LAYER = 0x1001;
constexpr f32 LYT_WIDE = 106.0f;      // the 852-wide layout space's margin beside a 640-wide screen
constexpr u32 KLV_PAUSE_LYT = 0x2;    // the library's pause bit that holds the layouts
constexpr int AWAKE_CUT_BASE = 31, AWAKE_CUT_BASE2 = 16;
constexpr int AWAKE_TEX_SLOT = 5;
// Resource kinds of the release list.
enum { RES_MODEL = 0, RES_BODY = 1, RES_HEAD = 2, RES_ANIM = 3, RES_SCENE_ANIM = 5, RES_GROUP = 6 };

// Dereferences the shared work block without a test, so it may only be called while g_pWaza is
// set. Entry points that can run with no block, such as WAZExec, WAZCamCustm, WAZRelease and
// wazaDrawLyt, test the pointer before they call it.
WAZA_WORK& W() { return *g_pWaza; }

bool enemy_kind(int kind) { return WAZIsGroupEnemySide(kind) != 0; }

// Scene records are 100 bytes each, so move 3 starts at byte 300. Move 0 is accepted here, while
// move_def rejects it. The result is null for a missing table or an index out of range, and
// callers have to test for that.
const u8* scene_rec(long move) {
    if (app_wk.waza_tbl == nullptr || move < 0 || move >= app_wk.waza_num) return nullptr;
    return app_wk.waza_tbl + 100 * size_t(move);
}
const u8* move_def(long move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + 140 * size_t(move);
}
// A missing record reads as 0, which is not negative. Tests of the form "index >= 0" therefore
// still pass without a record, and the callers that need one test the pointer or a list address as
// well.
s32 kind_word(const u8* k, int at) { return k != nullptr ? s32(get_be32(k + at)) : 0; }

// A name of the move tables by index, null for a negative or unknown index.
const char* waz_name(s32 index) {
    if (index < 0 || index >= app_wk.waza_sec_num[0] || app_wk.waza_sec[0] == nullptr) return nullptr;
    return klvPtr<const char>(get_be32(app_wk.waza_sec[0] + 4 * index));
}

bool in_match() { return cur_maph == PROGRAM_MATCH; }

// The flag is read under mutex 0. Start polls it and does nothing else in its exec phase until it
// is set, so the set-up does not touch files that are still being loaded.
bool is_loaded() {
    klvLockMutex(0);
    const bool v = g_pWaza->loaded != 0;
    klvUnlockMutex(0);
    return v;
}

SndAnm* track() { return static_cast<SndAnm*>(W().snd_anm); }

// The animations the scene's step rate drives: every listed animation but the faces it bound.
template <class F>
void for_scene_anims(F f) {
    // Only list entries tagged RES_ANIM are visited. The scene animation is listed under
    // RES_SCENE_ANIM and so does not come through here, which is why set_rates has to handle it
    // separately. Faces are recognised by comparing pointers with head_anm.
    WAZA_WORK& w = W();
    for (int i = 0; i < app_wk.resobj_listnum; i++) {
        const RESOBJ_SLOT& s = app_wk.resobj[app_wk.resobj_list[i]];
        if (s.obj == nullptr || s.tag != RES_ANIM) continue;
        auto* a = static_cast<AnmObj*>(s.obj);
        bool face = false;
        for (int k = 0; k < w.head_anm_num; k++) face = face || w.head_anm[k] == a;
        if (!face) f(a);
    }
}

// The rate is the product of a run/hold switch (speed, 1 or 0) and the scene's own pace
// (base_speed). A base of 0.5 gives 0.5 while playing and 0 while held. It has to be called after
// either factor changes, because the animations keep the rate they were last given.
void set_rates() {
    WAZA_WORK& w = W();
    const f32 r = w.speed * w.base_speed;
    for_scene_anims([r](AnmObj* a) { a->SetUpdateRate(r); });
    if (w.scene_anim != nullptr) w.scene_anim->SetUpdateRate(r);
}

bool library_paused() { return klvwk.pause_a != 0 || klvwk.pause_b != 0; }

// ---- Placement ----

f32 keeper_pos() { return f32(GameParam(22)) / 1000.0f; }

// In a match, side 0 in periods 0 and 2 plays mirrored, side 1 in periods 1 and 3.
bool mirrored(int side) {
    // Outside a match nothing is mirrored. Inside one, any period other than 1 and 3 counts as
    // even, and any side other than 1 is treated like side 0. For example, side 0 in period 2 is
    // mirrored, side 1 in period 2 is not, and side 1 in period 3 is.
    if (!in_match()) return false;
    const bool odd = match_mgr.period == 1 || match_mgr.period == 3;
    bool m = !odd;
    if (side == 1) m = !m;
    return m;
}

// The group moves in pitch coordinates, so its signs flip with the mirroring, but cam_ofs changes
// the same way in both branches. WAZCamCustm applies cam_ofs in the scene's own turned axes, where
// the two cases look alike. An offset of x 2, z 1 moves pos by +2, +1 or by -2, -1, and cam_ofs by
// z +2, x -1 either way. Changing one part without the other makes the camera drift off the scene.
void apply_offset(bool mirror, f32 ox, f32 oz) {
    WAZA_WORK& w = W();
    if (mirror) {
        w.pos[0] -= ox;
        w.cam_ofs[2] += ox;
        w.pos[2] -= oz;
        w.cam_ofs[0] -= oz;
    } else {
        w.pos[0] += ox;
        w.cam_ofs[2] += ox;
        w.pos[2] += oz;
        w.cam_ofs[0] -= oz;
    }
}

// The product is translation times rotation, so the group turns about its own origin and is then
// moved to w.pos. Swapping the two would swing the scene round the centre of the pitch.
void group_matrix(ScnGroup* g, f32 angle) {
    if (g == nullptr) return;
    WAZA_WORK& w = W();
    Mtx t, r;
    PSMTXTrans(t, w.pos[0], w.pos[1], w.pos[2]);
    PSMTXRotRad(r, 'y', angle);
    PSMTXConcat(t, r, t);
    g->SetMtx(ScnObj::MTX_LOCAL, t);
}

// ---- Drawing ----

void draw_disp(ScnGroup* g, _PDISP& d) {
    // The expanded model is preferred over the plain body. A model that already has a parent is
    // left alone, so calling this on each draw does not insert it twice.
    if (!d.use) return;
    ScnObj* o = d.mdlx ? static_cast<ScnObj*>(d.mdlx) : static_cast<ScnObj*>(d.mdl);
    if (o != nullptr && o->GetParent() == nullptr) g->PushBack(o);
}

// The awakened prompt: both sprites zoomed and turned about the record's position.
void draw_prompt() {
    WAZA_WORK& w = W();
    if (w.prompt_state != 1 || w.prompt_num == 0 || w.awake_def == nullptr) return;
    const f32 cx = f32(s16(get_be16(w.awake_def + 4))), cy = f32(s16(get_be16(w.awake_def + 6)));
    Mtx m;
    PSMTXConcat(w.prompt_rot, w.prompt_zoom, m);
    for (int i = 0; i < w.prompt_num; i++) {
        // The corners are written into a copy. The stored sprite keeps its width and height in
        // pos[0], and overwriting them would leave the next draw without a size.
        PRIM_SPR p = w.prompt[i];
        // The sprite's rectangle (pixels) about the centre, as four corners in 1/16 pixel.
        const f32 hw = f32(w.prompt[i].pos[0][0]) / 2, hh = f32(w.prompt[i].pos[0][1]) / 2;
        const f32 cx0[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        for (int k = 0; k < 4; k++) {
            Vec v{cx0[k][0], cx0[k][1], 0.0f}, o;
            PSMTXMultVec(m, &v, &o);
            // Positions are 1/16 pixel in 16 bits: a centre of 320 with a corner at -16 gives 304
            // * 16 = 4864. Values from 2048 pixels upward no longer fit.
            p.pos[k][0] = s16(std::lround((cx + o.x) * 16.0f));
            p.pos[k][1] = s16(std::lround((cy + o.y) * 16.0f));
        }
        klvSetSprt(&p);
    }
}

// Each call also advances time: it steps the sound-animation track and the lip track besides
// queuing the layouts, the prompt and the group. It should therefore run once per frame. wazSetup
// calls it once for the first picture, then Exec and FadeOut take over. With speed 0 the track's
// step is 0, so a held scene is still drawn.
void wazaDrawResource() {
    WAZA_WORK& w = W();
    for (int i = 0; i < 2; i++) {
        if (!w.lyt_created[i] || !w.lyt_shown[i]) continue;
        // The layout index itself travels in the pointer argument, so there is no object that must
        // stay alive until wazaDrawLyt runs from the ordering table.
        OT_FUNC f{wazaDrawLyt, reinterpret_cast<void*>(intptr_t(i))};
        klvSetOTFunc(LYT_LAYER, &f);
    }
    draw_prompt();
    const f32 step = w.speed * w.base_speed;
    if (SndAnm* t = track(); t != nullptr && w.snd_frame < f32(w.snd_frames)) {
        const f32 vol = f32(klvwk.volume[1]) / 1000.0f;
        // The volume setting is in thousandths and is applied again on each step, so a change made
        // while the scene plays is heard at once.
        for (int i = 0; i < 8; i++) t->GetEventPlayer(i)->SetVolume(vol, 0);
        // The track takes frames below its count only: its last step stops on the last frame.
        const f32 last = f32(w.snd_frames - 1);
        // With 100 frames and a step of 1, a position of 98 gives 99, which is not below the last
        // frame, so the track is updated at 99 and snd_frame becomes 100. That value fails the
        // test above, so the last frame's events are not run again on later draws.
        const f32 next = w.snd_frame + step < last ? w.snd_frame + step : last;
        t->UpdateFrame(next, nw4r::snd::detail::PLAY_DIRECTION_FORWARD);
        w.snd_frame = next < last ? next : f32(w.snd_frames);
    }
    const f32 fstep = klvwk.frames_f / 60.0f;
    for (int i = 0; i < app_wk.resobj_listnum; i++) {
        const RESOBJ_SLOT& s = app_wk.resobj[app_wk.resobj_list[i]];
        if (s.obj == nullptr || (s.tag != RES_BODY && s.tag != RES_HEAD)) continue;
        auto* m = static_cast<KlvScnMdl*>(s.obj);
        m->SetAlphaID(0);
        m->UpdateFalloff(fstep);
    }
    if (w.group == nullptr) return;
    for (WAZA_PARTICIPANT& p : w.part)
        for (WAZA_MODEL_ENTRY& e : p.mdl) draw_disp(w.group, e.disp);
    klvScenePushBack(w.group);
    // Lip-sync: every talking participant's own head shows the mouth of the lip track.
    if (w.lip_on && w.speed > 0.0f && w.lip_anm != nullptr && w.lip_frames > 0) {
        w.lip_frame += klvwk.frames_f;
        // The lip track loops: it starts over at 0 when its end is reached, for as long as lip_on
        // stays set.
        if (w.lip_frame >= f32(w.lip_frames)) w.lip_frame = 0.0f;
        static_cast<nw4r::snd::detail::AnimSoundImpl*>(w.lip_anm)
            ->UpdateFrame(w.lip_frame, nw4r::snd::detail::PLAY_DIRECTION_FORWARD);
        for (WAZA_PARTICIPANT& p : w.part) {
            if (!p.talk) continue;
            for (WAZA_MODEL_ENTRY& e : p.mdl)
                if (e.own && e.head != nullptr)
                    if (AnmObj* a = e.head->GetAnmObj(ANMOBJTYPE_TEXSRT)) {
                        // The mouth pictures start at frame 50 of the face's texture animation, so
                        // a lip value of 2 shows frame 52. The rate is set to 0 so that the chosen
                        // mouth stays until the next draw picks another.
                        a->SetFrame(f32(w.lip_value + 50));
                        a->SetUpdateRate(0.0f);
                    }
        }
    }
}

// ---- Participant order and voice track ----

bool voice_exists(const char* name) {
    // The name is tested with "_0" added, so callers pass it without the suffix. name_voice adds
    // the same suffix to its result only at the very end.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s_0", name);
    return wiiSndGetNameToID(buf) >= 0;
}

void sort_ids(int* ids, int n) {
    // Ascending order makes the voice name independent of the order in which the players were
    // chosen.
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && ids[j - 1] > ids[j]; j--) std::swap(ids[j - 1], ids[j]);
}

// The list id a player belongs to (its representative), or the player himself.
int list_rep(int id) {
    const int l = GetPLYIDToListID(id, 0);
    return l > 0 ? l : id;
}

// Builds the name of the scene's voice in w.vce_name and leaves it empty when the record has no
// base name. Later steps replace the result of earlier ones: a combination row ends the search at
// once, otherwise the name is put together from the sorted ids, then a fallback and the
// alternative pairs may change it. It compares players[0] with the row's first player, so it has
// to see the list before reorder changes it.
void name_voice(long move, int side) {
    WAZA_WORK& w = W();
    w.vce_name[0] = 0;
    const u8* rec = scene_rec(move);
    const u32 base_at = rec != nullptr ? get_be32(rec + 96) : 0;
    if (base_at == 0) return;
    const char* base = klvPtr<const char>(base_at);
    const be<s32>* kinds = WAZGetMdlType(move);
    // a.
    int ids[WAZA_PLAYERS] = {};
    int n = 0;
    for (int i = 0; i < WAZA_PLAYERS && w.players[i] != 0; i++) {
        const int kind = kinds != nullptr ? s32(kinds[i]) : 0;
        if (enemy_kind(kind)) continue;
        const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(w.players[i], side);
        // A linked player speaks under the id he is linked to. Ids are then compared through
        // list_rep, so two variants of one player add only one number to the name.
        int id = d != nullptr && s32(d->link_ply_id) > 0 ? s32(d->link_ply_id) : w.players[i];
        if (move == 155 && id == 209 && d != nullptr && s16(d->corv_ply_id) > 0) id = s16(d->corv_ply_id);
        bool seen = false;
        for (int k = 0; k < n; k++) seen = seen || list_rep(ids[k]) == list_rep(id);
        if (!seen) ids[n++] = id;
    }
    sort_ids(ids, n);
    char name[128];
    // b. A combination row {move, first player, name index, excluded players..., 0}.
    if (w.player_num >= 2 && app_wk.waza_vce_combi != nullptr) {
        // Rows vary in length: three words, the excluded ids, then a zero. With two excluded ids,
        // x stops at byte 20 and the next row begins at byte 24. A row whose first word is 0 ends
        // the table.
        for (const u8* r = app_wk.waza_vce_combi; s32(get_be32(r)) != 0;) {
            const s32 rmove = s32(get_be32(r)), first = s32(get_be32(r + 4)), ni = s32(get_be32(r + 8));
            const u8* x = r + 12;
            bool excluded = false;
            for (; s32(get_be32(x)) != 0; x += 4) {
                const s32 p = s32(get_be32(x));
                for (int k = 1; k <= 2 && k < WAZA_PLAYERS; k++)
                    if (w.players[k] == p && kinds != nullptr && !enemy_kind(s32(kinds[k]))) excluded = true;
            }
            // The step to the next row has to come before the tests below, because they leave
            // through continue and would otherwise read the same row for ever.
            r = x + 4;
            if (rmove != move || first != w.players[0] || excluded) continue;
            const char* cn = waz_name(ni);
            if (cn == nullptr || !voice_exists(cn)) continue;
            std::snprintf(w.vce_name, sizeof w.vce_name, "%s_0", cn);
            return;
        }
    }
    // c.
    if (move == 407) {
        // For this move a fused player is named by the base id that IsCorvalenPlayer hands back.
        // The replaced ids can break the ascending order, so the list is sorted again.
        for (int k = 0; k < n; k++)
            if (int base = 0; IsCorvalenPlayer(ids[k], &base) && base > 0) ids[k] = base;
        sort_ids(ids, n);
    }
    int len = std::snprintf(name, sizeof name, "%s_A0", base);
    // Ids are added with at least three digits: players 12 and 7 were sorted to 7 and 12, which
    // adds "_007_012". The limit leaves room for an underscore, three digits and the terminator. A
    // base name that already fills the buffer gets no ids, since snprintf returns the length it
    // would have needed.
    for (int k = 0; k < n && len < int(sizeof name) - 5; k++) len += std::snprintf(name + len, sizeof name - len, "_%03d", ids[k]);
    // d.
    const u8* def = move_def(move);
    const bool fusion = (def != nullptr && (get_be16(def + 134) & 0x4) != 0) || move == 219;
    // Only a lone player whose own recording is missing gets here. The ids of his list are tried
    // in table order and the first one with a recording is taken. If none has one, the name stays
    // as built.
    if (fusion && n == 1 && !voice_exists(name)) {
        s32 t[5] = {};
        GetPLYIDToListIDTbl(t, ids[0], 0);
        {
            for (int k = 0; k < 5 && t[k] > 0; k++) {
                char alt[128];
                std::snprintf(alt, sizeof alt, "%s_A0_%03d", base, int(t[k]));
                if (voice_exists(alt)) {
                    std::snprintf(name, sizeof name, "%s", alt);
                    break;
                }
            }
        }
    }
    // e. Alternative pairs.
    if (app_wk.waza_vce_alt != nullptr) {
        // The list ends at the first pair with an empty half. A pair is looked up by its first
        // name only, and both recordings must exist, otherwise the name is kept.
        for (const be<u32>* a = app_wk.waza_vce_alt; u32(a[0]) != 0 && u32(a[1]) != 0; a++) {
            const char* first = klvPtr<const char>(u32(a[0]));
            if (std::strcmp(first, name) != 0) continue;
            const char* second = klvPtr<const char>(u32(a[1]));
            if (!voice_exists(first) || !voice_exists(second)) break;
            bool take_second;
            if (cur_maph == 2 && cur_mapl == 33) take_second = klvRndi(0, 1) == 1;
            else {
                const u32 p = match_mgr.period;
                // In periods 0 to 3 this is the same side and period rule as in mirrored(), but
                // without its test for the match program.
                take_second = (side == 0 && (p == 0 || p == 2)) || (side == 1 && (p == 1 || p == 3));
            }
            std::snprintf(name, sizeof name, "%s", take_second ? second : first);
            break;
        }
    }
    // f. (a name too long for the field is cut before its suffix)
    const size_t keep = std::min(std::strlen(name), sizeof w.vce_name - 3);
    std::memcpy(w.vce_name, name, keep);
    // Three bytes are copied so that the terminator comes along, which is why three were kept free
    // above.
    std::memcpy(w.vce_name + keep, "_0", 3);
}

// Puts the players into the slots the scene prefers, in three passes: a lead for slot 0, the
// preferred id of each slot, then the rest in the given order. Given 10, 20, 30 with lead 20 and
// 30 preferred in slot 1, the result is 20, 30, 10. Scenes that fail the test on category and
// definition keep the given order.
void reorder(long move) {
    WAZA_WORK& w = W();
    const u8* def = move_def(move);
    const u8* rec = scene_rec(move);
    if (def == nullptr || rec == nullptr) return;
    const int category = WAZGetCategory(move);
    if (!((category == 0 || move == 167) && move != 407 && s16(get_be16(def + 20)) >= 2 && get_be16(def + 24) == 0))
        return;
    int given[WAZA_PLAYERS + 1] = {};
    std::memcpy(given, w.players, sizeof given);
    bool used[WAZA_PLAYERS] = {};
    int out[WAZA_PLAYERS + 1] = {};
    // Fills a slot from the players not yet used and reports whether it found one. A player
    // matches by his own id or through his list representative, so a variant can take a place
    // meant for the base player. The used marks keep one player from filling two slots.
    auto take = [&](int slot, int id) {
        for (int k = 0; k < WAZA_PLAYERS && given[k] != 0; k++) {
            if (used[k] || !(given[k] == id || list_rep(given[k]) == list_rep(id))) continue;
            used[k] = true;
            out[slot] = given[k];
            return true;
        }
        return false;
    };
    for (int k = 0; k < 4; k++) {
        const s16 lead = s16(get_be16(def + 66 + 2 * k));
        // Up to four leads are tried in order of preference, and the first one who takes part gets
        // slot 0.
        if (lead > 0 && take(0, lead)) break;
    }
    for (int j = 0; j < WAZA_PLAYERS; j++) {
        if (out[j] != 0) continue;
        const s16 pref = s16(get_be16(rec + 84 + 2 * j));
        if (pref > 0) take(j, pref);
    }
    for (int j = 0; j < WAZA_PLAYERS; j++) {
        if (out[j] != 0) continue;
        for (int k = 0; k < WAZA_PLAYERS && given[k] != 0; k++)
            if (!used[k]) {
                used[k] = true;
                out[j] = given[k];
                break;
            }
    }
    std::memcpy(w.players, out, sizeof w.players);
}

// The caller's array needs room for eight ints, and it receives the players as they were chosen,
// because the copy is made before reorder. The voice name is also built before it. The zero
// written after the last slot ends the list for loops that stop at an empty id.
void WAZSetup(long move, int* players, int side, signed char) {
    WAZA_WORK& w = W();
    // 1.
    if (players != nullptr) {
        std::memset(players, 0, sizeof(int) * 8);
        for (int k = 0; k < WAZA_PLAYERS; k++) players[k] = w.players[k];
    }
    w.voice_num = 0;
    // 2.
    name_voice(move, side);
    // 3.
    reorder(move);
    // 4.
    w.players[WAZA_PLAYERS] = 0;
    cprintf("WAZSetup move=%d players=%d,%d,%d,%d voice=%s\n", int(move), w.players[0], w.players[1], w.players[2], w.players[3],
            w.vce_name);
}

// ---- Scene set-up ----

const PLAYER_DEF* fused_def(const PLAYER_DEF* def, int side) {
    // Fusing needs the partner's id from the player's own definition. When the side has no fused
    // definition for the pair, the plain one is returned, so callers always get a usable pointer.
    const int partner = s16(def->corv_ply_id);
    if (partner <= 0) app_err_prt("NO SETTING CORVALEN ID");
    PLAYER_DEF* f = MatchSetting_GetIDToCorvalenPlyDef(side, def->ply_id, partner);
    return f != nullptr ? f : def;
}

// Builds one of a participant's two models. Entry 0 is the player himself. Entry 1 is the
// definition left by the loader in special scenes, or the armed form for kinds 5 to 7. The group
// must exist beforehand so that the model can be attached to it.
void setup_entry(ResFile& file, const u8* kind, int slot, int side, int e) {
    WAZA_WORK& w = W();
    WAZA_MODEL_ENTRY& m = w.part[slot].mdl[e];
    const int id = w.players[slot];
    const PLAYER_DEF* def = nullptr;
    if (e == 0) {
        def = GetPLYIDToPlayerEntryTeam(id, side);
        m.ply_id = id;
    } else if (w.special != 0) {
        def = m.def;  // stored by the loader
    } else {
        const int kd = kind_word(kind, 48 + 4 * slot);
        if (kd >= 5 && kd <= 7) {
            const int a = GetArmedPlyID(id);
            if (a > 0) def = GetPlayerDefMaster(a), m.ply_id = a;
        }
    }
    // No definition means no model for this entry. The null left in def is what release_models
    // tests before it compares the two entries.
    if (def == nullptr) {
        m.def = nullptr;
        return;
    }
    m.face = 50.0f;
    if (m.cb == nullptr) m.cb = new WazaNodeCalcWorldCallback;
    // The definition's scale is in thousandths, so 1050 becomes 1.05. Entry 1 is given 0 instead
    // of a scale of its own.
    m.cb->SetScale(e == 0 ? f32(s32(def->scale)) / 1000.0f : 0.0f);
    m.own = e == 0 ? 1 : 0;
    if (e == 0 && ((w.special == 0 && (u32(def->flags) & 0xA00000u) != 0) || w.start_id == 407)) def = fused_def(def, side);
    else if (e == 1 && w.start_id == 407) def = fused_def(def, side);
    m.def = def;
    // The list's length has to be taken before WAZCreateMdl adds to it. WAZAddedModels uses it to
    // find the body and head among the entries added since.
    const int from = app_wk.resobj_listnum;
    ScnMdlExpand* x = WAZCreateMdl(def, file, slot, side, 1, m.cb);
    if (x == nullptr) return;
    WAZAddedModels(from, &m.body, &m.head);
    m.expand = x;
    std::memset(&m.disp, 0, sizeof m.disp);
    // A failed insertion is only reported. The model then has no parent, so draw_disp tries to
    // attach it again on the next draw.
    if (w.group != nullptr && !w.group->PushBack(x)) eprintf("* Failed PushBack player %d *\n", id);
    m.disp.use = 1;
    m.disp.mdl = m.body;
    m.disp.mdlx = x;
    const f32 sc = f32(s32(def->scale)) / 1000.0f;
    m.disp.scale[0] = m.disp.scale[1] = m.disp.scale[2] = sc;
    Shadow_SetTexDrawOrtho(0x40, &m.disp, nullptr, nullptr, nullptr);
    Shadow_DisableTexDrawOrtho(&m.disp);
    char name[16];
    // The body's animation is looked up under a name made of the body code and the slot: code 2 in
    // slot 1 gives "P21". The scene file has to use the same naming.
    std::snprintf(name, sizeof name, "P%d%d", WAZBodyCode(s32(def->body_type)), slot);
    if (m.body != nullptr) {
        ResMdl mdl = m.body->GetResMdl();
        MDLBind_rcha(file, mdl, m.body, name);
    }
}

void setup_heads(ResFile& file, const u8* kind, int slot) {
    WAZA_WORK& w = W();
    xchg_facical(540 + 10 * slot, 0);
    const int id = w.players[slot];
    const char* own = nullptr;
    // The kind record pairs four player ids with four name indexes 16 bytes further on, so an id
    // at byte 84 uses the name at byte 100. An id of 0 ends the list.
    for (int k = 0; k < 4; k++) {
        const s32 pid = kind_word(kind, 80 + 4 * k);
        if (pid == 0) break;
        if (pid == id) own = waz_name(kind_word(kind, 96 + 4 * k));
    }
    char name[16];
    std::snprintf(name, sizeof name, "P%d_head", slot);
    const PLAYER_DEF* d0 = w.part[slot].mdl[0].def;
    // Without a name of his own, a player gets the slot's shared head animation only if his
    // definition sets waz_head.
    if (own == nullptr && (d0 == nullptr || s32(d0->waz_head) == 0)) return;
    for (WAZA_MODEL_ENTRY& m : w.part[slot].mdl) {
        if (m.head == nullptr) continue;
        ResMdl mdl = m.head->GetResMdl();
        const int bound = MDLBind_rcha(file, mdl, m.head, own != nullptr ? own : name);
        cprintf("wazSetup head %s player %d slot %d bound %d\n", own != nullptr ? own : name, m.ply_id, slot, bound);
    }
}

// Each prop is a run of name indexes: first the model, then its animations, closed by a negative
// index. A prop that cannot be made leaves an entry with no model, and WAZCamCustm checks for that
// before it lets an effect follow it.
void setup_props(ResFile& file, const u8* kind) {
    WAZA_WORK& w = W();
    const u32 list = kind != nullptr ? get_be32(kind + 144) : 0;
    for (int k = 0; k < WAZA_PROPS; k++) {
        WAZA_PROP& p = w.prop[k];
        p = WAZA_PROP{};
        const s32 at = kind_word(kind, 148 + 4 * k);
        if (at < 0 || list == 0) continue;
        const u8* names = klvPtr<const u8>(list) + 4 * size_t(at);
        const char* first = waz_name(s32(get_be32(names)));
        const size_t len = first != nullptr ? std::strlen(first) : 0;
        if (len < 5 || std::strcmp(first + len - 5, ".rmdl") != 0 || len - 5 >= sizeof p.name) {
            eprintf("* Failed not mdl_file %s *\n", first != nullptr ? first : "");
            continue;
        }
        // Resources are looked up without their extension, so "ball.rmdl" is stored as "ball".
        std::memcpy(p.name, first, len - 5);
        p.name[len - 5] = 0;
        ResMdl res = file.GetResMdl(p.name);
        if (!res.IsValid()) continue;
        u32 size = 0;
        KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), &size, res, 0x180, 1, nullptr);
        // Heap 1 is the second choice when heap 0 has no room. If both fail, the prop is left out
        // and the scene goes on.
        if (m == nullptr) m = KlvScnMdl::Construct(klvGetAllocator(1), &size, res, 0x180, 1, nullptr);
        if (m == nullptr) continue;
        m->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_A);
        m->EnableScnObjCallbackExecOp(ScnObj::EXECOP_DRAW_OPA);
        m->SetScnObjCallback(&MdlCB);
        m->DisableFalloff();
        if (!w.group->PushBack(m)) eprintf("* Failed PushBack %s *\n", p.name);
        // Being on the release list is what frees the model: WAZRelease only clears the pointer in
        // w.prop and leaves the object to RESObjReleaseAddList.
        RESObjAdd(m, RES_MODEL);
        p.mdl = m;
        for (int j = 1;; j++) {
            const s32 ni = s32(get_be32(names + 4 * j));
            if (ni < 0) break;
            const char* an = waz_name(ni);
            // An unknown name skips just this animation. Only a negative index ends the run.
            if (an == nullptr) continue;
            const size_t n = std::strlen(an);
            if (n <= 5 || n - 5 >= 64) continue;
            char base[64];
            std::snprintf(base, sizeof base, "%.*s", int(n - 5), an);
            const char* ext = an + n - 5;
            int slot = -1;
            if (std::strcmp(ext, ".rcha") == 0) slot = MDLBind_rcha(file, res, m, base);
            else if (std::strcmp(ext, ".rcla") == 0) slot = MDLBind_rcla(file, res, m, base);
            else if (std::strcmp(ext, ".rtpa") == 0) slot = MDLBind_rtpa(file, res, m, base);
            else if (std::strcmp(ext, ".rtsa") == 0) slot = MDLBind_rtsa(file, res, m, base);
            else if (std::strcmp(ext, ".rvia") == 0) slot = MDLBind_rvia(file, res, m, base);
            // The node animation plays from its start; the others follow the scene's rate.
            if (AnmObj* a = WAZSlotAnm(slot); a != nullptr && std::strcmp(ext, ".rcha") == 0) a->SetFrame(0.0f);
        }
    }
}

void setup_track(const u8*) {
    WAZA_WORK& w = W();
    // A failed move plays its own track, or the normal one if none was loaded. With neither,
    // snd_anm stays null and wazaDrawResource leaves the track out.
    void* data = w.failmode ? w.file[WAZA_FILE_FAIL] : w.file[WAZA_FILE_SND];
    if (data == nullptr && w.failmode) data = w.file[WAZA_FILE_SND];
    w.snd_anm = nullptr;
    w.snd_ready = 0;
    if (data == nullptr) return;
    // This reader only checks the data before the player is built on it, and is shut down again
    // straight away.
    nw4r::snd::AnimSoundFileReader probe;
    if (!probe.Setup(data)) app_err_prt("wazSetup %d: sound-animation track broken\n", int(w.start_id));
    probe.Shutdown();
    auto* t = static_cast<SndAnm*>(klvAnmCreateSndAnm3(data, reinterpret_cast<SndAnm::EventCallback>(waz_cb_snd_anim)));
    if (t == nullptr) return;
    t->ResetFrame(0.0f, 0);
    const f32 vol = f32(klvwk.volume[1]) / 1000.0f;
    for (int i = 0; i < 8; i++) t->GetEventPlayer(i)->SetVolume(vol, 0);
    w.snd_anm = t;
    w.snd_frame = 0.0f;
    w.snd_frames = s32(t->GetFrameSize());
    w.snd_ready = 1;
}

void setup_effects(const u8* kind) {
    WAZA_WORK& w = W();
    // A prop index of -1 marks a free slot, which WAZCamCustm passes over.
    for (WAZA_EFFECT& e : w.eff) e = WAZA_EFFECT{-1, nullptr, 0};
    for (u32& h : w.eff_row) h = 0;
    w.eff_tbl = nullptr;
    if (w.file[WAZA_FILE_EFF_PRJ] == nullptr || w.file[WAZA_FILE_EFF_TEX] == nullptr || !klvEffIsInit()) return;
    klvEffAddPrj(w.file[WAZA_FILE_EFF_PRJ], w.file_size[WAZA_FILE_EFF_PRJ], w.file[WAZA_FILE_EFF_TEX],
                 w.file_size[WAZA_FILE_EFF_TEX]);
    klvEffRelocate();
    // Remembers that the project was handed to the effect library, so that WAZRelease takes it out
    // again before the files it lies in are freed.
    w.eff_added = 1;
    const u32 tbl = kind != nullptr ? get_be32(kind + 228) : 0;
    w.eff_tbl = tbl != 0 ? klvPtr<const u8>(tbl) : nullptr;
}

void delete_layout(WAZA_LAYOUT& l) {
    delete l.lyt;  // its animations go with it
    delete l.acc;
    // Deleting a null pointer does nothing, so with these cleared the function can run again on
    // the same entry, as it does when setup_layout fails and WAZRelease follows.
    l.lyt = nullptr;
    l.anm = nullptr;
    l.acc = nullptr;
}

// Layout 0 names its archive in the kind record (the awakened names when awakened and set),
// layout 1 through the layout table's row.
void setup_layout(const u8* kind, int i) {
    WAZA_WORK& w = W();
    WAZA_LAYOUT& l = w.layout[i];
    w.lyt_created[i] = 0;
    if (l.arc == nullptr || kind == nullptr) return;
    s32 names[3] = {-1, -1, -1};
    bool awake = false;
    if (i == 0) {
        // The awakened names are the words at bytes 184, 188 and 192, the normal ones those at
        // 172, 176 and 180. The three are the archive's root, the layout and its animation.
        awake = w.awake && kind_word(kind, 168) > 0 && kind_word(kind, 184) >= 0;
        for (int k = 0; k < 3; k++) names[k] = kind_word(kind, (awake ? 184 : 172) + 4 * k);
    } else {
        const s32 row = kind_word(kind, 196);
        if (row <= 0 || row >= app_wk.waza_sec_num[4]) return;
        for (int k = 0; k < 3; k++) names[k] = s32(get_be32(app_wk.waza_sec[4] + 16 * size_t(row) + 4 + 4 * k));
    }
    const char* root = waz_name(names[0]);
    const char* lname = waz_name(names[1]);
    const char* aname = waz_name(names[2]);
    if (root == nullptr) root = "";
    delete_layout(l);
    l.acc = new nw4r::lyt::ArcResourceAccessor;
    // A damaged archive stops the game naming it; a missing layout or animation is only reported.
    if (!l.acc->Attach(l.arc, l.arc_size, root))
        app_err_prt("layout archive %d: %s\n", int(l.label), l.acc->LastError());
    u32 lsize = 0, asize = 0;
    void* lres = lname != nullptr ? l.acc->GetResource(nw4r::lyt::RES_TYPE_LAYOUT, lname, &lsize) : nullptr;
    void* ares = aname != nullptr ? l.acc->GetResource(nw4r::lyt::RES_TYPE_ANIMATION, aname, &asize) : nullptr;
    // On this way out lyt_created is still 0, so the layout is simply not drawn.
    if (lres == nullptr || ares == nullptr) {
        eprintf("* Error Layout GetResource(%s) *\n", root);
        delete_layout(l);
        return;
    }
    l.lyt = new nw4r::lyt::Layout;
    if (!l.lyt->Build(lres, lsize, l.acc)) app_err_prt("layout archive %d: %s: %s\n", int(l.label), lname, l.lyt->LastError());
    l.anm = l.lyt->CreateAnimTransform(ares, asize, l.acc);
    if (l.anm == nullptr) app_err_prt("layout archive %d: %s: %s\n", int(l.label), aname, l.lyt->LastError());
    l.lyt->BindAnimation(l.anm);
    l.rect = l.lyt->GetLayoutRect();
    // On a wide screen the view grows by 106 units on each side, from 640 to 852, so the layout
    // keeps its proportions instead of being stretched.
    const f32 wide = klvwk.wide ? LYT_WIDE : 0.0f;
    C_MTXOrtho(l.proj, l.rect.top, l.rect.bottom, l.rect.left - wide, l.rect.right + wide, -1000.0f, 1000.0f);
    PSMTXIdentity(l.view);
    // The layout sits at the same point as the prompt. The vertical value is negated because the
    // layout's y axis points up, while draw_prompt counts the same number downward.
    if (i == 0 && awake && w.awake_def != nullptr)
        PSMTXTrans(l.view, f32(s16(get_be16(w.awake_def + 4))), -f32(s16(get_be16(w.awake_def + 6))), 0.0f);
    l.frame = 0.0f;
    l.anm->SetFrame(0.0f);
    l.frame_num = l.anm->GetFrameSize();
    // Set only once everything is built. wazaDrawLyt uses the layout and its animation without
    // further tests and relies on this mark.
    w.lyt_created[i] = 1;
}

// The awakened prompt's two sprites from the awakened cuts of the match GUI.
void setup_prompt() {
    WAZA_WORK& w = W();
    w.prompt_num = 0;
    if (!w.awake || w.awake_def == nullptr) return;
    const s16 style = s16(get_be16(w.awake_def));
    // Two blocks of eight styles share the second cut's numbering: style 3 takes cuts 31 and 4,
    // style 12 takes cuts 16 and 5. Any other style leaves prompt_num at 0 and nothing is drawn.
    int cut0, cut1;
    if (style >= 1 && style <= 8) cut0 = AWAKE_CUT_BASE, cut1 = style + 1;
    else if (style >= 9 && style <= 16) cut0 = AWAKE_CUT_BASE2, cut1 = style - 7;
    else return;
    const s16 layer = s16(get_be16(w.awake_def + 16));
    const int cuts[2] = {cut0, cut1};
    for (int k = 0; k < 2; k++) {
        const KLV_TEXCUT* c = match_gui_get_tcut_waza_awake(cuts[k]);
        if (c == nullptr) return;
        PRIM_SPR& p = w.prompt[k];
        // Size in pos[0] until drawing places the corners; the texture rectangle by corner.
        const s16 u = c->u, v = c->v, cw = c->w, ch = c->h;
        p.pos[0][0] = cw;
        p.pos[0][1] = ch;
        const s16 uv[4][2] = {{u, v}, {s16(u + cw), v}, {s16(u + cw), s16(v + ch)}, {u, s16(v + ch)}};
        // Texture coordinates are in 1/16 texel as well: a cut at u 32 with a width of 64 runs
        // from 512 to 1536.
        for (int q = 0; q < 4; q++) p.uv[q][0] = s16(uv[q][0] * 16), p.uv[q][1] = s16(uv[q][1] * 16);
        p.tex = AWAKE_TEX_SLOT;
        p.layer = layer;
        w.prompt_num = k + 1;
    }
    const f32 zoom = f32(s16(get_be16(w.awake_def + 12))) / 1000.0f;
    PSMTXScale(w.prompt_zoom, zoom, zoom, 1.0f);
    // Taking the angle from 360 reverses the turn: 90 in the table becomes 270 degrees, about 4.71
    // radians.
    PSMTXRotRad(w.prompt_rot, 'z', (360.0f - f32(s16(get_be16(w.awake_def + 14)))) * PI / 180.0f);
}

// Builds the scene from the loaded files. The group comes first because models and props are
// attached to it. base_speed has to be set before the closing draw, which multiplies by it.
// Missing files do not stop the set-up: without a scene file there are no participants or props,
// and without a scene animation Exec ends on its first step.
void wazSetup(long move, int*) {
    WAZA_WORK& w = W();
    // 1.
    const u8* kind = WAZGetSceneKind(move);
    RESObjSetUseAddList(true);
    // 2.
    if (w.file[WAZA_FILE_SCENE] == nullptr) eprintf("wazSetup %d Bind Failed\n", int(move));
    char fname[24];
    std::snprintf(fname, sizeof fname, "waza scene %d", int(move));
    ResFile file;
    if (w.file[WAZA_FILE_SCENE] != nullptr) file = ResFile::Open(w.file[WAZA_FILE_SCENE], w.file_size[WAZA_FILE_SCENE], fname);
    // Kept so that WAZRelease can give the file back after the objects made from it are gone.
    w.resfile = file.p;
    u32 size = 0;
    w.group = ScnGroup::Construct(klvGetAllocator(1), &size, GROUP_CHILDREN);
    if (w.group == nullptr) app_err_prt("wazSetup %d: no memory for the scene group\n", int(move));
    RESObjAdd(w.group, RES_GROUP);
    w.head_anm_num = 0;
    w.scene_anim = nullptr;
    w.stored = nullptr;
    // 3.
    const char* sname = waz_name(kind_word(kind, 8));
    ResAnmScn anm = file.p != nullptr && sname != nullptr ? file.GetResAnmScn(sname) : ResAnmScn();
    if (anm.IsValid()) {
        AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, anm);
        if (a == nullptr) a = AnmScnRes::Construct(klvGetAllocator(1), &size, anm);
        if (a != nullptr) {
            a->SetPlayPolicy(PlayPolicy_Onetime);
            w.end_frame = s32(anm.GetNumFrame());
            // The white fade starts ten frames before the end, so a scene of 120 frames begins
            // fading at 110. FadeOut then waits for the rest of the fade.
            w.fade_frame = w.end_frame - 10;
            app_wk.flag |= APPF_SCENE_CAM;
            RESObjAdd(a, RES_SCENE_ANIM);
            w.scene_anim = a;
        }
    }
    if (w.scene_anim == nullptr) eprintf("***** FAILED SCNName=%s *****\n", sname != nullptr ? sname : "");
    // 4.
    WAZMdlClearHeadOffsets();
    // 5.
    for (int i = 0; i < WAZA_PLAYERS && kind_word(kind, 16 + 4 * i) >= 0 && w.players[i] != 0 && file.p != nullptr; i++) {
        // Enemy kinds are looked up on the other side: with w.side 0 they belong to side 1. The
        // side is stored in the participant because the release needs it to find the same
        // definition again.
        const int side = enemy_kind(kind_word(kind, 48 + 4 * i)) ? 1 - w.side : w.side;
        w.part[i].side = side;
        w.part[i].talk = 0;
        for (int e = 0; e < 2; e++) setup_entry(file, kind, i, side, e);
        setup_heads(file, kind, i);
    }
    // 6.
    for (int i = 0; i < 2; i++) setup_layout(kind, i);
    // 7.
    setup_prompt();
    // 8.
    setup_track(kind);
    // 9.
    if (file.p != nullptr) setup_props(file, kind);
    // 10.
    setup_effects(kind);
    // 11.
    const s32 stadium = kind_word(kind, 200);
    // Multiples of ten hide the stadium, and any value from 10 up hides the centre line. So 20
    // hides both, 13 only the line, and 5 neither.
    if (stadium % 10 == 0 && stadium != 0) app_wk.flag |= APPF_STADIUM_HIDE;
    if (stadium >= 10) MAPHideCenterLineNode(true);
    app_wk.flag |= APPF_SCENE_DRAW;
    // The pace is stored in thousandths, so 1500 plays at 1.5 times the speed. Zero, a negative
    // value or a missing record gives the normal pace.
    w.base_speed = kind != nullptr && kind_word(kind, 280) > 0 ? f32(kind_word(kind, 280)) / 1000.0f : 1.0f;
    w.lyt_shown[0] = w.lyt_shown[1] = 0;
    // 0 waits, 1 shows the prompt and -1 is finished. Exec moves it only in that direction, so the
    // prompt appears once per scene.
    w.prompt_state = 0;
    w.effline_on = u8(kind_word(kind, 208) != 0);
    w.effline_mode = 1;
    // 12.
    app_wk.flag |= APPF_SCENE_MODE2 | APPF_SCENE_MODE;
    ScnRoot* root = klvGetScnRoot();
    // The scene root's current animation makes way for the scene's own. The second flag notes that
    // it was taken off, and Finish clears that flag when the scene is over.
    if (app_wk.flag & APPF_STADIUM_ANM) {
        root->RemoveAnmScn();
        app_wk.flag = (app_wk.flag & ~APPF_STADIUM_ANM) | APPF_STADIUM_ANM_OFF;
    }
    if (w.scene_anim != nullptr) {
        root->SetAnmScn(w.scene_anim);
        w.scene_anim->SetFrame(0.0f);
    }
    // 13.
    klvwk.outline_width[0] = klvwk.outline_width[1] = GameParam(108);
    klvwk.outline_col[0] = klvwk.outline_col[1] = u32(GameParam(109));
    // 14.
    const u8* rec = scene_rec(move);
    const s32 cut = rec != nullptr ? s32(get_be32(rec + 24)) : 0, target = rec != nullptr ? s32(get_be32(rec + 28)) : 0;
    w.skipping = 1;
    w.setup_skip = 1;
    // A failed move whose cut comes at frame 0 or 1 jumps to its target frame right here, and
    // clearing failmode keeps Exec from jumping again. With a later cut the flag stays set and
    // Exec jumps when that frame is reached. setup_track has already picked its track by then, so
    // the reset does not affect it.
    if (w.failmode && cut <= 1) {
        wazSkipFrame(target);
        w.failmode = 0;
    } else {
        wazSkipFrame(2);
    }
    w.setup_skip = 0;
    // 15.
    w.ofs_x = f32(kind_word(kind, 284)) / 1000.0f;
    w.ofs_z = f32(kind_word(kind, 288)) / 1000.0f;
    // The scene's own offset is added to the placement from WAZStart, so it has to come before the
    // group's matrix is built below.
    apply_offset(mirrored(w.side), w.ofs_x, w.ofs_z);
    // 16.
    group_matrix(w.group, w.dir);
    w.speed = 1.0f;
    MAPHideNode(false);
    wazaDrawResource();
}

// ---- Release pieces ----

void release_models() {
    // Needs the definitions still set in the entries, so WAZRelease calls it first and clears them
    // later. It gives back only models that the player's normal definition or his other entry does
    // not use.
    WAZA_WORK& w = W();
    for (WAZA_PARTICIPANT& p : w.part) {
        WAZA_MODEL_ENTRY& a = p.mdl[0];
        WAZA_MODEL_ENTRY& b = p.mdl[1];
        for (WAZA_MODEL_ENTRY* e : {&a, &b}) {
            delete e->cb;
            e->cb = nullptr;
        }
        // The fused model goes unless the player keeps his fused form after the scene.
        const PLAYER_DEF* base = a.ply_id > 0 ? GetPLYIDToPlayerEntryTeam(a.ply_id, p.side) : nullptr;
        // A definition other than the player's own means he was shown fused.
        if (base != nullptr && a.def != nullptr && a.def != base && s16(base->corv_ply_id) > 0) {
            const u32 f = u32(base->flags);
            // The match's after-scene may fuse the player whatever his bits say (models are not
            // counted: a release here would pull the model from under it), so only a fusion that
            // has ended lets the fused model go.
            const bool drop = (f & PLYDEF_CORV_OFF) != 0;
            if (drop && base->face_mdl[0] != a.def->face_mdl[0]) WAZReleaseMDL(a.def, a.def->face_mdl[0]);
        }
        if (b.def != nullptr && a.def != nullptr && b.def != a.def) {
            if (w.special != 0) {
                // The special kinds' partner is the fused form: kept as above.
                if (base != nullptr && (u32(base->flags) & PLYDEF_CORV_OFF) != 0) WAZReleaseMDL(b.def, b.def->face_mdl[0]);
            }
            else {
                // a model another player on the pitch shows stays
                if (b.def->face_mdl[0] != a.def->face_mdl[0]) WAZReleaseMDL(b.def, b.def->face_mdl[0]);
                if (b.def->body_mdl != a.def->body_mdl) WAZReleaseMDL(b.def, b.def->body_mdl);
            }
        }
    }
}

}  // namespace

// The pace Exec last worked out, 0 while paused. WAZGetFrameRate returns it to other code, and it
// keeps its last value after the scene ends.
f32 bef_frame_rate = 1.0f;

// ---- The task chain ----

namespace WAZA {

// First step of the chain. It registers the scene itself when nothing was preloaded, when another
// move was, or in the preview program, and then waits for the loader. Allocation from the heaps'
// far end is switched on for exactly this step, which is why the end phase has to clear the flag.
void Start(int phase, void*) {
    WAZA_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        klvwk.flag |= KLV_FLAG_MEM_TAIL;
        if ((app_wk.flag & (APPF_WAZ_REGIST | APPF_WAZ_LOADED)) == 0 || w.start_id != w.regist_id ||
            cur_maph == PROGRAM_PREVIEW) {
            int list[WAZA_PLAYERS + 1] = {};
            std::memcpy(list, w.players, sizeof list);
            WAZRegist(w.start_id, w.side, w.awake != 0, list);
        }
        return;
    }
    if (phase == TASK_PHASE_EXEC) {
        if (!is_loaded()) return;
        task.Pop(false);
        // stream_state is 0 for none, 1 for the normal track's stream and 2 for the failed one's.
        // If the preload already started the right one, the set-up runs at once through the end
        // phase. Otherwise the state is cleared and the LoadStream step starts the stream first.
        const u8 want = w.failmode ? 2 : 1;
        if (w.stream_state == want) {
            LoadStream(TASK_PHASE_END);
        } else {
            w.stream_state = 0;
            task.Push(LoadStream, nullptr);
        }
        return;
    }
    if (phase == TASK_PHASE_END) klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
}

// The scene's set-up hangs on the end phase, so it runs once whether this step was pushed or Start
// called the end phase directly.
void LoadStream(int phase, void*) {
    WAZA_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        LoadStream(TASK_PHASE_START);
    } else if (phase == TASK_PHASE_EXEC) {
        if (StreamReady()) task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        app_wk.flag = (app_wk.flag & ~u32(APPF_WAZ_REGIST)) | APPF_WAZ_LOADED;
        wazSetup(w.start_id, w.players);
    }
}

bool StreamReady() {
    WAZA_WORK& w = W();
    if (w.stream_state == 0) return true;
    const int s = klvSndAnmLoadWait();
    if (s == 0) w.stream_state = 0, w.stream_play = 0;
    // The library's answer 1 means still loading. Everything else counts as ready, including 0,
    // which also clears the state so that nobody tries to play a stream that does not exist.
    return s != 1;
}

// Starts the stream named by the track's first event label that begins with a letter.
void LoadStream(int phase) {
    if (phase != TASK_PHASE_START) {
        if (phase == TASK_PHASE_END) LoadStream(TASK_PHASE_END, nullptr);
        return;
    }
    WAZA_WORK& w = W();
    // A stream that is already under way is not started a second time. Start clears the state
    // first when it wants a different one.
    if (w.stream_state != 0) return;
    void* data = w.failmode ? w.file[WAZA_FILE_FAIL] : w.file[WAZA_FILE_SND];
    if (data == nullptr) return;
    nw4r::snd::AnimSoundFileReader r;
    if (!r.Setup(data)) return;
    for (u32 i = 0; i < r.GetEventCount(); i++) {
        const auto* ref = r.GetEventRef(i);
        const char* label = ref != nullptr && ref->event != nullptr ? ref->event->label : nullptr;
        if (label == nullptr) continue;
        const char c = label[0];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
        // A label with no terminator within 257 bytes is passed over instead of being handed on as
        // a name.
        if (std::memchr(label, 0, 257) == nullptr) continue;
        w.stream_state = w.failmode ? 2 : 1;
        klvSndAnmLoad(label);
        break;
    }
    r.Shutdown();
}

// Plays the scene until the animation ends, end_req is set or a replay is skipped. It leaves by
// popping itself, and FadeOut is next on the stack.
void Exec(int phase, void*) {
    WAZA_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.end_req = 0;
        w.speed = 1.0f;
        w.fade_started = 0;
        set_rates();
        MAPHideNode(false);
        if (w.effline_on) wazShowEffLine(true);
        app_wk.flag3 &= ~APPF3_REPLAY_SKIP;
        wazVceSetup();
        w.stream_play = 0;
        // A stream that is ready starts together with the first frame. If it is not, stream_play
        // stays 0 and the exec phase holds the scene until it is.
        if (w.stream_state != 0 && klvSndAnmLoadWait() == 2) {
            klvSndAnmPlay();
            w.stream_play = 1;
        }
        w.lip_frame = 0.0f;
        w.lip_on = 0;
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (w.stream_state != 0) klvSndAnmStop();
        app_wk.flag3 &= ~APPF3_REPLAY_SKIP;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // 1.
    if (w.stream_state != 0 && !w.stream_play) {
        if (!StreamReady()) {
            // While the stream loads, the scene stands still at speed 0 but is still drawn, so
            // picture and sound start together.
            w.speed = 0.0f;
            set_rates();
            wazaDrawResource();
            return;
        }
        // Tested again because StreamReady clears the state when there turned out to be no stream.
        // The scene then goes on without one.
        if (w.stream_state != 0) {
            klvSndAnmPlay();
            w.stream_play = 1;
        }
    }
    // 8 (first half). Without a scene animation the scene ends at once.
    if (w.scene_anim == nullptr) {
        task.Pop(false);
        return;
    }
    // 2.
    const s32 frame = s32(w.scene_anim->GetFrame());
    if (frame >= w.end_frame || w.end_req) {
        task.Pop(false);
        return;
    }
    // 3.
    if (frame >= w.fade_frame && !w.fade_started) {
        appFadeSet(20, FADE_OUT_WHITE);
        // Also tells FadeOut that the fade is already running, so it is not started from the
        // beginning again.
        w.fade_started = 1;
    }
    // 4.
    if (w.prompt_state == 0 && ((app_wk.flag2 & APPF2_AWAKE_PROMPT) != 0 ||
                                (w.awake_def != nullptr && frame >= s16(get_be16(w.awake_def + 2)) && w.awake)))
        w.prompt_state = 1;
    else if (w.prompt_state == 1 && (app_wk.flag2 & APPF2_AWAKE_PROMPT) == 0 && !w.lyt_shown[0] && !w.lyt_shown[1])
        w.prompt_state = -1;
    // 5.
    if (Replay_IsReplay() && frame > 10 && (app_wk.flag3 & APPF3_REPLAY_SKIP) != 0) {
        // A skipped replay ends only when no voice is still loading and, in special scenes with a
        // trance voice, channel 4 has gone quiet. Until then the flag stays set and the test is
        // repeated on the next step.
        bool loading = false;
        for (int i = 0; i < w.voice_num; i++) {
            WAZA_VOICE& v = w.voice[i];
            if (v.started || v.loaded) klvVceStop(v.ch);
            if (v.loading) loading = true;
        }
        bool trance = true;
        if (w.special != 0 && w.vce_trance >= 0) trance = klvVcePlayChk(4) == 0;
        if (!loading && trance) {
            task.Pop(false);
            return;
        }
    }
    // 6.
    if (w.failmode) {
        const u8* rec = scene_rec(w.start_id);
        const s32 cut = rec != nullptr ? s32(get_be32(rec + 24)) : 0;
        // With a cut at 40 and a target of 90, the first step at frame 40 or later jumps to 90.
        // Clearing failmode makes this happen once.
        if (cut > 0 && cut <= frame) {
            w.skipping = 1;
            wazSkipFrame(rec != nullptr ? s32(get_be32(rec + 28)) : 0);
            w.failmode = 0;
        }
    }
    // 7.
    w.speed = library_paused() ? 0.0f : 1.0f;
    // Worked out anew on each step, so a pause stops the animations and playing resumes at the
    // scene's own pace when it ends.
    bef_frame_rate = w.speed * w.base_speed;
    set_rates();
    // 8.
    wazaExecVoice();
    wazaDrawResource();
}

// Keeps drawing the scene until the screen is white, and only then hides the speed lines and
// restores the stadium's size, so neither change is seen. If Exec ended before its fade frame, the
// fade is started here. A scene ended on request is frozen meanwhile.
void FadeOut(int phase, void*) {
    WAZA_WORK& w = W();
    if (phase == TASK_PHASE_START) {
        if (!w.fade_started) {
            appFadeSet(20, FADE_OUT_WHITE);
            w.fade_started = 1;
        }
        if (w.end_req) {
            w.speed = 0.0f;
            set_rates();
        }
    } else if (phase == TASK_PHASE_EXEC) {
        wazaDrawResource();
        if ((app_wk.fade_mode & FADE_BUSY_MASK) == 0) task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        wazShowEffLine(false);
        if (w.shrunk) MAPSetScale(1.0f, true);
    }
}

// Runs behind the white screen left by FadeOut, so the scene can be taken down without being seen.
// The scene-mode flags are dropped after the release.
void Finish(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        WAZRelease();
        task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        app_wk.flag &= ~(APPF_SCENE_MODE2 | APPF_SCENE_MODE | APPF_STADIUM_ANM_OFF);
    }
}

// The online layer keeps no avatar-shoot value yet: the step only ends the scene's online mode.
// Online: the own avatar mashing count goes to the peer; the step waits until the count known
// here is not negative (the peer's arrives with the same command).
void FinishAvatar(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        app_wk.wifi_flag &= ~WIFI_SCENE;
        if (match_info.mash_count >= 0) send_commandR(COMMAND_AVATAR_MASH, s16(match_info.mash_count), nullptr, 0);
    }
    if (phase == TASK_PHASE_EXEC) {
        // Once this flag is set the count is forced to 0, so a count that is still negative no
        // longer holds up the step.
        if (app_wk.wifi_flag & WIFI_AVATAR_DONE) match_info.mash_count = 0;
        if (match_info.mash_count >= 0) task.Pop(false);
    }
}

void FinishAdjust(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        app_wk.wifi_flag |= WIFI_SYNC_CHECK;
        eprintf("WFF_SYNC_CHECK on [%s,%d]\n", "waza", 5960);
        app_wk.wifi_flag &= ~WIFI_SYNC_ADJUST;
        set_sync_adjust(2);
    } else if (phase == TASK_PHASE_EXEC && check_sync_frame()) {
        app_wk.flag = (app_wk.flag & ~(APPF_STADIUM_HIDE | APPF_SCENE_DRAW)) | APPF_WAZ_CLOSE;
        task.Pop(false);
        // Runs the chain again in the same call, so FadeIn starts before the mode is sent instead
        // of one frame later.
        task.Update();
        send_user_mode(105);
    }
}

void FadeIn(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        // Online, FinishAdjust has already changed these flags at the frame both sides agreed on,
        // so this is done here only for offline play.
        if (!is_wifi_key()) app_wk.flag = (app_wk.flag & ~(APPF_STADIUM_HIDE | APPF_SCENE_DRAW)) | APPF_WAZ_CLOSE;
        klvwk.flag &= ~u32(KLV_FLAG_OUTLINE2);
        klvwk.outline_width[0] = klvwk.outline_width[1] = GameParam(108);
        klvwk.outline_col[0] = klvwk.outline_col[1] = u32(GameParam(110));
        MAPHideCenterLineNode(false);
        if (cur_maph == 2 && cur_mapl == 33) app_wk.flag |= APPF_STADIUM_HIDE;
        appFadeSet(20, FADE_IN_WHITE);
    } else if (phase == TASK_PHASE_EXEC) {
        if ((app_wk.fade_mode & FADE_BUSY_MASK) == 0) task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        app_wk.flag &= ~APPF_WAZ_SCENE;
        app_wk.wifi_flag &= ~WIFI_SCENE;
    }
}

}  // namespace WAZA

void wazaDrawLyt(void* index) {
    // This runs later from the ordering table, so the block is checked again at the time of
    // drawing.
    if (g_pWaza == nullptr) return;
    WAZA_WORK& w = W();
    const int i = int(reinterpret_cast<intptr_t>(index));
    if (i < 0 || i > 1 || !w.lyt_created[i]) return;
    WAZA_LAYOUT& l = w.layout[i];
    GXSetClipMode(GX_CLIP_DISABLE);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GXSetProjection(l.proj, GX_ORTHOGRAPHIC);
    nw4r::lyt::DrawInfo info;
    info.SetViewMtx(l.view);
    // The order matters: the animation sets the panes' values, the matrices are computed from
    // them, and drawing uses the matrices.
    l.lyt->Animate();
    l.lyt->CalculateMtx(info);
    l.lyt->Draw(info);
    // One layout frame per 1/30 s of play (the step is in 1/32 of a 60 Hz frame).
    if (l.frame < f32(l.frame_num) && (klvwk.pause_a & KLV_PAUSE_LYT) == 0) {
        // A normal 60 Hz frame is a step of 32 and adds 0.5, so two of them make one layout frame.
        // After the last frame the layout stays as it is.
        l.frame += f32(klvwk.frame_step) / 64.0f;
        l.anm->SetFrame(l.frame);
    }
}

void WAZStart(long move, int* players, int side, signed char fail) {
    WAZA_WORK& w = W();
    // 1.
    app_wk.flag = (app_wk.flag | APPF_WAZ_SCENE) & ~APPF_WAZ_CLOSE;
    if (is_wifi_key()) {
        app_wk.wifi_flag = (app_wk.wifi_flag | WIFI_SCENE) & ~WIFI_SYNC_CHECK;
        eprintf("WFF_SYNC_CHECK off [%s,%d]\n", "waza", 2148);
    }
    // 2.
    WAZA::task.Clear();
    // The chain is a stack, so the steps are pushed in reverse: Start runs first and FadeIn last.
    // The two online steps come between Finish and FadeIn.
    WAZA::task.Push(WAZA::FadeIn, nullptr);
    if (is_wifi_key()) {
        WAZA::task.Push(WAZA::FinishAdjust, nullptr);
        WAZA::task.Push(WAZA::FinishAvatar, nullptr);
    }
    WAZA::task.Push(WAZA::Finish, nullptr);
    WAZA::task.Push(WAZA::FadeOut, nullptr);
    WAZA::task.Push(WAZA::Exec, nullptr);
    WAZA::task.Push(WAZA::Start, nullptr);
    // 3.
    g_nBloomLevel = 0;
    w.failmode = u8(fail != 0);
    w.skipping = 0;
    w.start_id = s32(move);
    w.side = side;
    // start_id and side are already set here, and the placement below does not depend on the
    // player order. The models are built later by wazSetup, once the files are loaded.
    WAZSetup(move, players, side, fail);
    // 4.
    w.dir = -PI / 2;
    w.shrunk = 0;
    std::memset(w.pos, 0, sizeof w.pos);
    std::memset(w.cam_ofs, 0, sizeof w.cam_ofs);
    const f32 k = keeper_pos();
    const bool keeper = WAZGetCategory(move) == KEEPER_CATEGORY;
    // Keeper scenes are placed at the goal, all others at the centre with a smaller stadium. The
    // camera offset is k for both directions, because it is applied in the scene's turned axes;
    // only pos changes sign when mirrored.
    if (keeper) {
        w.pos[0] = k;
        w.cam_ofs[2] = k;
    } else {
        w.shrunk = 1;
        if (!Replay_IsReplay()) MAPSetScale(STADIUM_SHRINK, false);
    }
    // 5.
    if (mirrored(side)) {
        if (keeper) w.pos[0] = -k;
        w.dir = PI / 2;
    }
    // 6.
    match_destroy_marker();
    cprintf("WAZStart move=%d side=%d awake=%d fail=%d frame=%d\n", int(move), side, int(g_pWaza != nullptr && g_pWaza->awake),
            int(fail != 0), int(klvwk.frame_count));
}

void WAZExec() {
    if (g_pWaza == nullptr) return;
    // When the program changes, the scene is released at once and the chain is not advanced.
    if (app_wk.flag & APPF_PROGRAM_CHANGE) {
        WAZRelease();
        return;
    }
    WAZA::task.Update();
    if (g_pWaza->effline_shown && g_pWaza->effline_mode == 1) match_gui_wazaeff_play();
}

float WAZGetFrameRate() { return bef_frame_rate; }

ScnGroup* Waza_GetScnGrp() { return g_pWaza != nullptr ? g_pWaza->group : nullptr; }

void WAZCamCustm() {
    if (g_pWaza == nullptr || klvGetScnRoot() == nullptr) return;
    WAZA_WORK& w = W();
    Camera cam = klvGetScnRoot()->GetCamera(0);
    if (!cam.IsValid()) return;
    Mtx view;
    cam.GetCameraMtx(view);
    CameraSetPerspective();
    // A frame the animation left alone still holds the view placed last: placing it again would
    // move the camera twice.
    if (cur_maph != PROGRAM_TRAINING && std::memcmp(view, w.view, sizeof view) != 0) {
        Mtx t, r;
        // The view is multiplied by the offset and then by the inverse of the scene's turn.
        // Together they undo the group's placement, so a camera animated around the origin sees
        // the scene where it was moved to.
        PSMTXTrans(t, w.cam_ofs[0], w.cam_ofs[1], w.cam_ofs[2]);
        PSMTXRotRad(r, 'y', -w.dir);
        PSMTXConcat(view, t, view);
        PSMTXConcat(view, r, view);
        cam.SetCameraMtxDirectly(view);
        // Stores the view after placement, which is what the comparison above expects to find if
        // the animation does not move the camera.
        std::memcpy(w.view, view, sizeof view);
    }
    // The speed lines sit in front of the camera.
    if (w.effline_shown && w.effline_mode == 2 && w.line != 0) {
        Mtx inv;
        // The view's rotation part is orthonormal, so its transpose is its inverse and gives the
        // camera's axes in world space. The position column is filled in below.
        PSMTXTranspose(view, inv);
        Vec eye;
        cam.GetPosition(&eye);
        // The camera looks along its negative z axis, so the forward direction is the negated
        // third row of the view.
        const Vec fwd{-view[2][0], -view[2][1], -view[2][2]};
        const f32 fov = f32(klvwk.cam_fov > 0 ? klvwk.cam_fov : 40) * PI / 180.0f;
        const f32 d = -20.0f * std::tan(25.0f * PI / 180.0f) / std::tan(fov);
        inv[0][3] = eye.x + fwd.x * d;
        inv[1][3] = eye.y + fwd.y * d;
        inv[2][3] = eye.z + fwd.z * d;
        nw4r::math::MTX34 m;
        std::memcpy(&m, inv, sizeof inv);
        klvEffSetPos(w.line, &m);
    }
    for (WAZA_EFFECT& e : w.eff) {
        if (e.prop < 0) continue;
        KlvScnMdl* p = e.prop < WAZA_PROPS ? w.prop[e.prop].mdl : nullptr;
        // The slot is freed when the effect has ended or its prop has no model. A node that cannot
        // be found only skips this frame.
        if (e.handle == 0 || !klvEffIsEnable(e.handle) || p == nullptr) {
            e = WAZA_EFFECT{-1, nullptr, 0};
            continue;
        }
        ResNode n = p->GetResMdl().GetResNode(e.node != nullptr ? e.node : "");
        if (!n.IsValid()) continue;
        Mtx nm;
        if (!p->GetScnMtxPos(nm, n.GetID())) continue;
        // Only the node's position is passed on, so the effect follows the prop without turning
        // with it.
        const f32 pos[3] = {nm[0][3], nm[1][3], nm[2][3]};
        klvEffSetPos(e.handle, 0.0f, pos);
    }
}

// Places the scene at the goal without a move, using the same numbers as the keeper branch of
// WAZStart, with flip in place of the side and period rule.
void WAZSetCamGoalDirect(signed char flip) {
    WAZA_WORK& w = W();
    w.effline_on = 0;
    const f32 k = keeper_pos();
    std::memset(w.pos, 0, sizeof w.pos);
    std::memset(w.cam_ofs, 0, sizeof w.cam_ofs);
    w.pos[0] = flip ? -k : k;
    w.cam_ofs[2] = k;
    w.dir = flip ? PI / 2 : -PI / 2;
    for (WAZA_EFFECT& e : w.eff) e = WAZA_EFFECT{-1, nullptr, 0};
    // No real view is all zeros, so the next WAZCamCustm is sure to see a difference and place the
    // camera again.
    std::memset(w.view, 0, sizeof w.view);
    app_wk.flag |= APPF_SCENE_MODE;
}

// Here side 1 alone means mirrored; the period plays no part, unlike in wazSetup.
void WAZSetOffsetCamera(int side, float dx, float dz) { apply_offset(side == 1, dx, dz); }

// Without an angle the scene's own direction is used. The position always comes from w.pos.
void WAZSetGrpObjDir(ScnGroup* group, float* angle) { group_matrix(group, angle != nullptr ? *angle : W().dir); }

WAZ_REGIST_LOG waz_regist_log;

// Takes the scene down in order of dependence: the loader is stopped, then users go before what
// they use, and the files are freed last. It may be called with no scene present. The entries'
// pointers are cleared as well, so a second call finds nothing left to free there.
void WAZRelease() {
    waz_regist_log.release_num++;
    if (g_pWaza == nullptr) return;
    WAZA_WORK& w = W();
    // A preload given up half-way must not leave the heaps handing out their top end; its thread
    // still writes into the blocks and files freed below, so it is waited for.
    if (!WAZA_REGIST::mTask.IsEmpty()) {
        WAZA_REGIST::mTask.Clear();
        klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
    }
    while (!klvIsFinishedThread(&w.thread)) OSSleepMilliseconds(1);
    // 1.
    Shadow_ClrAllTexDrawOrtho();
    // 2.
    release_models();
    // 3.
    ScnRoot* root = klvGetScnRoot();
    // Another animation may have been set on the root meanwhile, so it is removed only if it is
    // still the scene's own.
    if (root != nullptr && w.scene_anim != nullptr && root->GetAnmScn() == w.scene_anim) root->RemoveAnmScn();
    w.scene_anim = nullptr;
    w.stored = nullptr;
    for (WAZA_LAYOUT& l : w.layout) delete_layout(l);
    if (w.snd_anm != nullptr) klvAnmDestroySndAnm3(w.snd_anm);
    w.snd_anm = nullptr;
    if (w.group != nullptr) {
        // Frees the objects collected on the list since wazSetup switched it on, including the
        // group and the scene animation. The root must have let go of the animation before this,
        // and the pointers kept in the work block are cleared because they are now stale.
        RESObjReleaseAddList();
        pchr_release_resfiles();  // the files the released models were made from
        cprintf("WAZRelease files %u\n", nw4r::g3d::ResFile::GetLiveNum());
    }
    w.group = nullptr;
    if (w.resfile != nullptr) ResFile(static_cast<ResFileData*>(w.resfile)).Release();
    w.resfile = nullptr;
    for (WAZA_EFFECT& e : w.eff) {
        if (e.handle != 0 && klvEffIsEnable(e.handle)) klvEffDestroy(e.handle);
        e = WAZA_EFFECT{-1, nullptr, 0};
    }
    for (u32& h : w.eff_row) h = 0;
    if (w.eff_added) klvEffRemovePrj(w.file[WAZA_FILE_EFF_PRJ], w.file[WAZA_FILE_EFF_TEX]);
    w.eff_added = 0;
    for (WAZA_PROP& p : w.prop) p = WAZA_PROP{};
    // 4.
    // The alternate bodies the loader preloaded for the players' own definitions.
    const u8* rec = scene_rec(w.start_id);
    if (rec != nullptr && get_be16(rec + 94) != 0) {
        for (WAZA_PARTICIPANT& p : w.part) {
            const PLAYER_DEF* d = p.mdl[0].ply_id > 0 ? GetPLYIDToPlayerEntryTeam(p.mdl[0].ply_id, p.side) : nullptr;
            // The alternate body is released only if it differs from the normal one and is really
            // registered.
            if (d != nullptr && d->body_mdl2 > 0 && d->body_mdl2 != d->body_mdl && MDLIsRegist(d->body_mdl2))
                MDLRelease(d->body_mdl2);
        }
    }
    for (WAZA_PARTICIPANT& p : w.part) {
        for (WAZA_MODEL_ENTRY& e : p.mdl) {
            e.def = nullptr;
            e.body = e.head = nullptr;
            e.expand = nullptr;
            // Clearing the record also clears its use mark, so draw_disp does not touch the
            // released model.
            std::memset(&e.disp, 0, sizeof e.disp);
        }
        p.talk = 0;
    }
    // 5.
    w.start_id = 0;
    w.stream_state = 0;
    w.stream_play = 0;
    w.snd_ready = 0;
    w.lyt_created[0] = w.lyt_created[1] = w.lyt_shown[0] = w.lyt_shown[1] = 0;
    w.prompt_state = 0;
    w.awake = 0;
    wiiTlutInit();
    wazShowEffLine(false);
    w.effline_on = 0;
    w.voice_num = 0;
    w.head_anm_num = 0;
    w.lip_on = 0;
    w.awake_def = nullptr;
    WAZBlockFree();
    for (int f = 0; f < WAZA_FILES; f++) {
        // The files go last because the layouts, the track and the effects read straight from
        // them.
        delete w.cfile[f];
        w.cfile[f] = nullptr;
        w.file[f] = nullptr;
        w.file_size[f] = 0;
    }
    for (WAZA_LAYOUT& l : w.layout) l.arc = nullptr, l.arc_size = 0;
    w.prompt_num = 0;
    // With both flags cleared, the next Start registers its scene anew.
    app_wk.flag &= ~(APPF_WAZ_REGIST | APPF_WAZ_LOADED);
    Blur_FreeWork();
    CrossFade_FreeWork();
    klvwk.post_eff_hook = nullptr;
}
