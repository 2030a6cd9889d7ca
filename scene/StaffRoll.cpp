// The staff roll: the credit strips scroll up over the ending scene while the sound animation runs,
// then the photo room.
#include "scene/StaffRoll.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "library/klvAnimSound.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/klv_melt.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nw4r/snd/snd_anim.h"
#include "scene/mapsys.h"

using namespace nw4r::g3d;

// Set by StaffRoll_Init and cleared by StaffRoll_Term. The sound events, the scene callback and
// place_pose_kind find the roll through it and tolerate null, while the loading, preExec, exec and
// draw entry points use it unchecked, so StaffRoll_Init must have run before them.
stStaffRollWork* gpStaffRollWork;

namespace {

constexpr s32 kScreenBottom = 480 * 16;  // 1/16 pixel
// Distance between the tops of neighbouring strips: 7328 / 16 = 458 pixels.
constexpr s32 kStripStep = 7328;
// The strips share three texture pages, 133 to 135. A strip that leaves the screen hands its page
// to the strip three places after it.
constexpr int kFirstPage = 133;
constexpr int kLoadedAtStart = 3;
constexpr u8 kQueued = 2;  // loaded, its page waiting for the loader
constexpr int kStripLayer = 3840;
constexpr int kSoundAnim = 4971;
constexpr u32 kOutline = 0x64000000u;  // black at alpha 100
// Indexed by slot together with kRunnerSet: slot 2, for example, means animation 13 on the
// character and entry 16 of the body's animation set.
constexpr int kRunnerAnm[4] = {10, 12, 13, 14};
constexpr int kRunnerSet[4] = {11, 15, 16, 17};  // the runners' animation objects, by slot
constexpr int kFront = 2, kTeamPlaces = 11;
constexpr s32 kFlagFront = 0x4000, kFlagCaptain = 0x1, kSpare = 34;
constexpr int kManager = 11, kCoach = 12;
constexpr u32 kModelBlock = 245762, kPathBlock = 245763;  // load-cache blocks

// Rounds up to a multiple of 32: 100 gives 131 & ~31 = 128, and 128 stays 128.
u32 align32(u32 n) { return (n + 31) & ~31u; }

bool error_bit() { return (app_wk.flag2 & APPF2_ABORT) != 0; }

// A label's card height in pixels (448 until it is loaded).
int card_height(const STAFFROLL_STRIP& s) {
    int w = 0, h = 0;
    if (s.loaded && klvIsTexEnable(int(s.slot))) klvTexSize(int(s.slot), &w, &h);
    // A height outside 1 to 480 falls back to 448, so the centring in scroll_img never gets a
    // negative margin.
    return h > 0 && h <= 480 ? h : 448;
}

}  // namespace

// ---- Credit strips ---------------------------------------------------------------------------------

void stStaffRollWork::regist_img(const s32* labels) {
    // Counts labels up to the first one that is zero or negative. The test reads the label before
    // it checks the limit, so a full list needs a terminator at index STAFFROLL_STRIP_MAX. A null
    // list gives no strips.
    strip_num = 0;
    while (labels != nullptr && labels[strip_num] > 0 && strip_num < STAFFROLL_STRIP_MAX) strip_num++;
    // The closing card sits just behind the last strip, so the loops here run to k <= card and the
    // strip array needs one entry more than the number of labels.
    card = strip_num;
    // Sixteenths of a pixel per scroll_img call, in whole numbers: 20 strips give 153600 / 6600 =
    // 23, a little under one and a half pixels. More strips scroll faster, so the roll's length
    // changes little with their number. Without strips the speed is 0.
    speed = strip_num * 480 * 16 / 6600;
    for (int k = 0; k <= card; k++) {
        STAFFROLL_STRIP& s = strip[k];
        s.y = kScreenBottom + kStripStep * k;
        s.tex = k < card ? u32(labels[k]) : u32(STAFFROLL_CARD_TEX);
        s.slot = 0;
        s.loaded = 0;
    }
    // the card is never among the first three: it comes when the strip three before it leaves
    for (int k = 0; k < kLoadedAtStart && k < strip_num; k++) {
        // Strip k starts on page 133 + k. Later strips keep slot 0 until they inherit a page in
        // scroll_img.
        strip[k].slot = u32(kFirstPage + k);
        strip[k].loaded = 1;
        TEXLoad(int(strip[k].tex), kFirstPage + k);
    }
    // Template for render_img, which copies it and fills in the page and the vertical position,
    // plus the size for the card.
    std::memset(&spr, 0, sizeof spr);
    spr.col = 0x80808080u;
    spr.layer = kStripLayer;
    spr.attr = SPR_SUBPIXEL;
    spr.pos[1][0] = 852 * 16;
    spr.pos[1][1] = 480 * 16;
    spr.uv[1][0] = 640 * 16;
    spr.uv[1][1] = 448 * 16;
}

void stStaffRollWork::regist_img() {
    // no table before the master data: no strips
    const be<s32>* list = app_wk.texlist_tbl != nullptr ? TEXListGet(STAFFROLL_STRIP_LIST) : nullptr;
    // One entry more than the maximum and zeroed, so even a full list ends in the 0 that the
    // counting loop stops at.
    s32 labels[STAFFROLL_STRIP_MAX + 1] = {};
    for (int k = 0; list != nullptr && k < STAFFROLL_STRIP_MAX && list[k] > 0; k++) labels[k] = list[k];
    regist_img(labels);
}

// Moves everything up one step, passes freed pages on and starts their loading. Returns true once
// no entry holds a page. The card is never released here, so with three or more strips that stops
// happening once the card has its page, and exec then relies on end_time or the skip button.
bool stStaffRollWork::scroll_img() {
    bool any = false;
    for (int k = 0; k <= card; k++) {
        STAFFROLL_STRIP& s = strip[k];
        if (k == card && s.loaded == 1 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
            // The height is known only once the page has been read, hence the wait for an idle
            // loader. A card 448 high rests at (480 - 448) / 2 * 16 = 256, which is 16 pixels
            // down. Once there it is held, because the position is clamped to the centre.
            const s32 centre = (480 - card_height(s)) / 2 * 16;
            s.y = s.y - speed > centre ? s.y - speed : centre;
        } else {
            s.y -= speed;
        }
        // A strip counts as gone when its top is more than 480 pixels above the screen, so y is
        // below -7680. The card is excluded and keeps its page.
        if (s.loaded && s.y + kScreenBottom < 0 && k != card) {
            TEXFree(int(s.slot));
            s.loaded = 0;
            // When strip 0 leaves at about y = -7680, strip 3 stands 3 * 7328 lower, at 14304 or
            // pixel 894. That is 414 pixels below the visible area, which is the time left to read
            // its texture.
            const int next = k + kLoadedAtStart;
            if (next <= card && strip_num >= kLoadedAtStart && !strip[next].loaded) {
                // The page number passes to the next strip right after it was freed, so no more
                // than three pages are in use.
                strip[next].slot = s.slot;
                strip[next].loaded = kQueued;
            }
        }
    }
    // the loader forgets what is queued while it runs: a strip waits for it to be idle
    if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
        bool queued = false;
        for (int k = 0; k <= card; k++) {
            if (strip[k].loaded != kQueued) continue;
            // Marked as loaded before the read has finished, which is why render_img also asks
            // whether the page is enabled.
            strip[k].loaded = 1;
            NSClubroomMenu::ChildMenu_TexSyncLoadEntry(int(strip[k].tex), int(strip[k].slot));
            queued = true;
        }
        // Started once, after all waiting strips have been entered, since entries made while the
        // loader runs would be lost.
        if (queued) NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    }
    // Strips still waiting for the loader count too, so the roll cannot end between two pages.
    for (int k = 0; k <= card; k++) any |= strip[k].loaded != 0;
    return !any;
}

void stStaffRollWork::render_img() {
    for (int k = 0; k <= card; k++) {
        const STAFFROLL_STRIP& s = strip[k];
        // This range check also protects the s16 cast below: a visible y lies between -7680 and
        // 7679, while a waiting strip may stand far beyond 32767.
        if (!s.loaded || s.y < -kScreenBottom || s.y >= kScreenBottom) continue;
        if (!klvIsTexEnable(int(s.slot))) continue;  // its page is still being read
        PRIM_SPR p = spr;
        p.tex = s16(s.slot);
        p.pos[0][1] = s16(s.y);
        if (k == card) {
            const int h = card_height(s);
            // On a wide screen the 640 pixel card is centred in 852: (852 - 640) / 2 = 106.
            p.pos[0][0] = s16(klvwk.wide ? 106 * 16 : 0);
            p.pos[1][0] = 640 * 16;
            p.pos[1][1] = s16(h * 16);
            p.uv[1][1] = s16(h * 16);
        }
        klvSetSprt(&p);
    }
}

// ---- Sound events and runners ----------------------------------------------------------------------

bool StaffRoll_EventAnim(int id, int* runner, int* anm, int* slot) {
    // Ids from 100 address runner 0 and ids from 200 runner 1. The remainders 2 to 4 pick slots 1
    // to 3 and any other picks slot 0. So 103 gives runner 0, slot 2, animation 13, and 200 gives
    // runner 1, slot 0, animation 10. Below 100 the outputs stay untouched.
    if (id < 100) return false;
    const int r = id < 200 ? 0 : 1;
    const int sub = id - (r == 0 ? 100 : 200);
    const int s = sub >= 2 && sub <= 4 ? sub - 1 : 0;
    *runner = r;
    *slot = s;
    *anm = kRunnerAnm[s];
    return true;
}

// Starts the character's own animation first, then replaces the body's with the object prepared in
// CreateTeam. If that object could not be built, the animation set by pw_ini_anm stays.
void stStaffRollWork::cb_evt_func(int id) {
    int r = 0, anm = 0, s = 0;
    if (!StaffRoll_EventAnim(id, &r, &anm, &s)) return;
    STAFFROLL_RUNNER& run = runner[r];
    if (run.pw == nullptr) return;
    pw_ini_anm(run.pw, anm, 0);
    run.anm_no = anm;
    if (run.anm[s] == nullptr) return;
    _PDISP* body = pw_get_pdisp(run.pw);
    if (body != nullptr && body->mdl != nullptr) {
        KlvScnMdl* mdl = body->mdl;
        // The model's current character animation has to go before another of the same kind is
        // attached.
        mdl->RemoveAnmObj(ANMOBJTYPE_CHR);
        if (!mdl->SetAnmObj(run.anm[s], ANMOBJTYPE_CHR)) std::printf("failed\n");
    }
    run.anm[s]->SetFrame(0.0f);
    // A slot of 0 or more tells ReleaseScene that one of the prepared objects may still hang on
    // the model.
    run.slot = s;
}

void ending_cb_snd_anim(void*, int id, const char*, int) {
    if (gpStaffRollWork != nullptr) gpStaffRollWork->cb_evt_func(id);
}

namespace {
// Adapts the library's callback signature. The event's value is the id that StaffRoll_EventAnim
// takes apart, and the event type is ignored, so each notification restarts the animation.
void snd_event(nw4r::snd::BasicAnimSound<8>::EventType, long, const char*, unsigned long value, void*) {
    ending_cb_snd_anim(nullptr, int(value), nullptr, 0);
}
}  // namespace

// Each character on its node of the path (places 0-10) or of the runners' path (11 and 12).
void stStaffRollWork::RunnerUpdate() {
    for (int p = 0; p < kChars; p++) {
        _PWORK* c = chr[p];
        _PWORK* m = p < kTeamPlaces ? scene_mdl : mdl3921;
        // Empty places, slots of -1 and models that could not be created are skipped, so a partial
        // team or a missing path does no harm.
        if (c == nullptr || m == nullptr || m->disp == nullptr || m->disp->mdl == nullptr || place[p] < 0) continue;
        const int node = klvGetNodeID(m->disp, NameTblGet(ENDING_NODE_NAME + place[p]));
        Mtx mtx;
        if (node < 0 || !m->disp->mdl->GetScnMtxPos(mtx, u32(node))) continue;
        pw_set_pos(c, mtx[2][3], mtx[0][3], mtx[1][3]);  // the game's frame: z up
        // Takes the heading from the node's third axis in the same swapped frame: the scene's z is
        // the game's x, and the scene's x its y. A node facing the scene's +z gives 0, one facing
        // +x a quarter turn.
        c->dir = klvCalRegularAng(std::atan2(mtx[0][2], mtx[2][2]));
        // CreateTeam hides the characters, and this first placement on a node makes them visible,
        // so they do not appear at the origin.
        c->flag &= ~PW_HIDE;
        pd_update_pos(c);
    }
}

void CMapCallback::ExecCallback_CALC_WORLD(Timing timing, nw4r::g3d::ScnObj*, u32, void*) {
    // Runs while the ground model's world matrices are calculated, not from exec, so the
    // characters are moved as part of the scene's own calculation.
    if (timing == CALLBACK_TIMING_C && gpStaffRollWork != nullptr) gpStaffRollWork->RunnerUpdate();
}

// ---- Team ------------------------------------------------------------------------------------------

void StaffRoll_SetPlaces(const SV_TEAM_INFO& team, s32 ply_id[STAFFROLL_PLACES], s32 uniform[STAFFROLL_PLACES],
                         s32 team_val[STAFFROLL_PLACES], s32 (*own_uniform)(s32)) {
    for (int p = 0; p < STAFFROLL_PLACES; p++) ply_id[p] = uniform[p] = team_val[p] = 0;
    // Front members fill places 0 and 1, the others 2 to 10, both in list order. A member whose
    // group is full is left out, even if the other group has room.
    int front = 0, back = kFront, taken = 0, captain = -1;
    bool zero = false;
    for (const SV_TEAM_MEMBER& m : team.member) {
        const s32 id = s32(m.player.get());
        if (id == 0) continue;
        const s32 flags = m.flags;
        int p = -1;
        if (flags & kFlagFront) {
            if (front < kFront) p = front++;
        } else if (back < kTeamPlaces) {
            p = back++;
        }
        if (p < 0) continue;
        taken++;
        ply_id[p] = id;
        uniform[p] = m.number;
        team_val[p] = m.body;
        if (uniform[p] == 0) {
            // The first placed member with number 0 keeps it and later ones get 34, so 0 is not
            // worn twice in this pass.
            if (zero) uniform[p] = kSpare;
            zero = true;
        }
        if (flags & kFlagCaptain) captain = p;
    }
    // nobody wears 0: those of the first places whose own number is 0, or place 0
    if (!zero) {
        bool any = false;
        for (int p = 0; p < kTeamPlaces && p < taken; p++)
            if (ply_id[p] != 0 && own_uniform(ply_id[p]) == 0) uniform[p] = 0, any = true;
        if (!any) uniform[0] = 0;
    }
    // The three arrays describe one member per index and have to be exchanged together.
    auto swap = [&](int a, int b) {
        std::swap(ply_id[a], ply_id[b]);
        std::swap(uniform[a], uniform[b]);
        std::swap(team_val[a], team_val[b]);
    };
    // The captain takes place 0 and its occupant moves to the captain's old place. With no captain
    // the lower id of the two front members leads: ids 12 and 7 become 7 and 12. If several are
    // flagged, the last one placed counts.
    if (captain > 0) swap(0, captain);
    else if (captain < 0 && ply_id[1] != 0 && (ply_id[0] == 0 || ply_id[1] < ply_id[0])) swap(0, 1);
    ply_id[kManager] = team.manager;
    ply_id[kCoach] = team.coach;
}

// Place 0 keeps slot 0. Kinds 1 and 3 take the highest free slot from 10 down, other kinds the
// lowest from 1 up. Places 1 to 4 with kinds 1, 0, 3, 2 get slots 10, 1, 9, 2. Eleven slots for
// eleven places means one is always free. Empty places keep -1, except 0, 11 and 12, which are set
// regardless.
void StaffRoll_AssignSlots(const s32 ply_id[STAFFROLL_PLACES], s32 (*pose_kind)(s32), s32 slot[STAFFROLL_PLACES]) {
    bool used[kTeamPlaces] = {};
    for (int p = 0; p < STAFFROLL_PLACES; p++) slot[p] = -1;
    slot[0] = 0;
    used[0] = true;
    slot[kManager] = kManager;
    slot[kCoach] = kCoach;
    for (int p = 1; p < kTeamPlaces; p++) {
        if (ply_id[p] == 0) continue;
        // The callback gets the place, not the player id that own_uniform gets in
        // StaffRoll_SetPlaces.
        const s32 kind = pose_kind(p);
        if (kind == 1 || kind == 3) {
            for (int k = kTeamPlaces - 1; k >= 0; k--)
                if (!used[k]) {
                    slot[p] = k, used[k] = true;
                    break;
                }
        } else {
            for (int k = 0; k < kTeamPlaces; k++)
                if (!used[k]) {
                    slot[p] = k, used[k] = true;
                    break;
                }
        }
    }
}

namespace {
s32 master_uniform(s32 id) {
    const PLAYER_DEF* d = GetPlayerDefMaster(id);
    // An unknown player gives -1, which cannot be mistaken for the number 0 that
    // StaffRoll_SetPlaces looks for.
    return d != nullptr ? s32(d->number) : -1;
}
// A plain function pointer carries no context, so the records come from the global work. SetTeam
// must have filled def before it assigns the slots.
s32 place_pose_kind(s32 p) {
    const stStaffRollWork* w = gpStaffRollWork;
    return w != nullptr ? Ending_PoseKind(&w->def[p]) : 0;
}
}  // namespace

// The parameter hides the member of the same name, hence this->team for the per-place team values.
void stStaffRollWork::SetTeam(const SV_TEAM_INFO& team) {
    // 1.
    StaffRoll_SetPlaces(team, ply_id, uniform, this->team, master_uniform);
    // 2. the players as they are shown: the club's kit (a supporter keeps a team of its own)
    const TEAM_DEF* club = getTeamDef(Ending_ClubTeam(), 0);
    for (int p = 0; p < kChars; p++) {
        std::memset(&def[p], 0, sizeof def[p]);
        const PLAYER_DEF* m = ply_id[p] != 0 ? GetPlayerDefMaster(ply_id[p]) : nullptr;
        if (m == nullptr) {
            // Clearing the id takes a player without a master record out of the later steps, which
            // all test ply_id.
            ply_id[p] = 0;
            continue;
        }
        // Works on a copy, so the number, team and body set below do not change the master record.
        def[p] = *m;
        def[p].ply_id = ply_id[p];
        def[p].number = uniform[p];
        // a member wears the outfit of the team he is down for (his own outfit's rows key on it)
        if (p < kTeamPlaces && this->team[p] > 0) def[p].team_id = this->team[p];
        const int own = MENU_PHOTO::BodyTeam(ply_id[p]);
        const TEAM_DEF* t = own > 0 ? getTeamDef(own, 0) : nullptr;
        if (t == nullptr) t = club;
        if (t != nullptr) SetTeamDefToBodyExDirect(&def[p], def[p].position, g_Savedata_Usr.team.head0 & 1, t);
    }
    // 3.
    StaffRoll_AssignSlots(ply_id, place_pose_kind, place);
}

void stStaffRollWork::RegistTeam() {
    // 2. the characters with their poses; a supporter's head and body come with the bodies
    for (int p = 0; p < kChars; p++) {
        if (ply_id[p] == 0) continue;
        Ending_SetPose(&def[p]);
        // Supporters are skipped here because their head is registered as a plain model in the
        // second loop.
        if (ChkPlyIDToSupporter(ply_id[p])) continue;
        klvMcbOpen(MENU_PHOTO::kPlayerBlock + u32(ply_id[p]));
        CHRRegist(def[p].face_mdl[0], ply_id[p]);
        klvMcbClose();
    }
    // 4. the bodies, and the supporters' heads; the file's flag while they are read
    klvwk.flag |= 0x10000000u;
    for (int p = 0; p < kChars; p++) {
        if (ply_id[p] == 0) continue;
        MDLRegist(def[p].body_mdl);
        if (ChkPlyIDToSupporter(ply_id[p])) MDLRegist(def[p].face_mdl[0]);
    }
    klvwk.flag &= ~0x10000000u;
}

// ---- Scene ------------------------------------------------------------------------------------------

namespace {

// A model of the registry at the origin, with the five kinds of its file's first animations bound.
_PWORK* scene_model(int id, u8 flags) {
    // Null is a normal result, and callers must test for it. A character without display data is
    // still returned, just without the bindings.
    if (!MDLIsRegist(id)) return nullptr;  // a disc without the ending's models shows the strips alone
    _PWORK* pw = pw_aloc(nullptr, short(id), flags);
    if (pw == nullptr) return nullptr;
    pw->flag |= PW_NOCOLLI;
    pw_ini_anm(pw, 0, 0);
    pw_set_pos(pw, 0.0f, 0.0f, 0.0f);
    pw_set_dir(pw, 0.0f);
    pd_update_pos(pw);
    _PDISP* d = pw->disp;
    if (d == nullptr || d->mdl == nullptr || d->resfile == nullptr) return pw;
    ResFile file(static_cast<ResFileData*>(d->resfile));
    ResMdl mdl = d->mdl->GetResMdl();
    MDLBind_rcha(file, mdl, d->mdl, 0);
    MDLBind_rtsa(file, mdl, d->mdl, 0);
    MDLBind_rcla(file, mdl, d->mdl, 0);
    MDLBind_rtpa(file, mdl, d->mdl, 0);
    MDLBind_rvia(file, mdl, d->mdl, 0);
    return pw;
}

// An animation object of animation `no` of the body's animation set, bound to the body's model.
AnmObj* runner_anm(_PWORK* pw, const PLAYER_DEF& def, int no) {
    _PDISP* b = pw_get_pdisp(pw);
    if (b == nullptr || b->mdl == nullptr || b->anm == nullptr || b->anm->res[0] == nullptr) return nullptr;
    const ANMDT* set = ANMGet(MDLAnmID(MDLGet(def.body_mdl)));
    if (set == nullptr || set->entry == 0 || no >= s32(set->entry_num)) return nullptr;
    // Entries are 36 bytes long and begin with a big-endian reference to the animation's name, so
    // number 11 starts at byte 396. The check above keeps the number inside the table.
    const u32 name = get_be32(klvPtr<const u8>(set->entry) + 36 * no);
    if (name == 0) return nullptr;
    ResFile file(static_cast<ResFileData*>(b->anm->res[0]));
    ResAnmChr res = file.GetResAnmChr(klvPtr<const char>(name));
    if (!res.IsValid()) return nullptr;
    u32 size = 0;
    AnmObjChrRes* o = AnmObjChrRes::Construct(klvGetAllocator(0), &size, res, ResMdl(), false);
    if (o == nullptr) return nullptr;
    // An object that does not bind to the body's model is destroyed at once, so what reaches the
    // runner is usable on that model.
    if (!o->Bind(b->mdl->GetResMdl())) {
        o->Destroy();
        return nullptr;
    }
    return o;
}

}  // namespace

void stStaffRollWork::CreateScene() {
    // the path with its scene animation (camera and lights), played once
    scene_mdl = scene_model(STAFFROLL_MDL_PATH, 0x11);
    if (scene_mdl != nullptr) {
        scene_mdl->disp->flag |= 0x4000;
        if (scene_mdl->disp->resfile != nullptr) {
            ResFile file(static_cast<ResFileData*>(scene_mdl->disp->resfile));
            ResAnmScn res = file.GetResAnmScn("Ending_00");
            u32 size = 0;
            AnmScnRes* a = res.IsValid() ? AnmScnRes::Construct(klvGetAllocator(0), &size, res) : nullptr;
            if (a != nullptr) {
                a->SetPlayPolicy(PlayPolicy_Onetime);
                a->SetFrame(0.0f);
                a->SetUpdateRate(1.0f);
                scn = a;
                // app_wk shares the pointer with scn, and ReleaseScene hands that one object to
                // Ending_ReleaseAnmScn.
                app_wk.scn_anm = a;
                app_wk.flag |= 0x20;
                app_wk.flag &= ~0x40u;
            }
        }
    }
    // the ground carries the callback that puts the characters on their nodes
    mdl3879 = scene_model(STAFFROLL_MDL_GROUND, 0x11);
    if (mdl3879 != nullptr && mdl3879->disp->mdl != nullptr) {
        KlvScnMdl* m = mdl3879->disp->mdl;
        // The model now refers to map_cb, so ReleaseScene has to detach it before term deletes it.
        m->SetScnObjCallback(map_cb);
        m->EnableScnObjCallbackTiming(IScnObjCallback::CALLBACK_TIMING_C);
        m->EnableScnObjCallbackExecOp(ScnObj::EXECOP_CALC_WORLD);
    }
}

void stStaffRollWork::CreateTeam() {
    const u16 head = g_Savedata_Usr.team.head0;
    match_setting.team[0].uniform = u8(head);
    match_setting.team[1].uniform = u8(head);
    for (int p = 0; p < kChars; p++) {
        if (ply_id[p] == 0 || !MDLIsRegist(def[p].body_mdl)) continue;
        _PWORK* c = pw_aloc_id(&def[p], nullptr, ply_id[p], 0, 0x11);
        if (c == nullptr) continue;
        chr[p] = c;
        c->member = s8(p);
        c->flag |= PW_NOCOLLI | PW_HIDE;  // shown once it stands on its node
        pw_set_pos(c, 0.0f, 0.0f, 0.0f);
        if (p < kTeamPlaces) {
            pw_ini_anm(c, 20, 0);
            _PDISP* b = pw_get_pdisp(c);
            // Each team member's speed is shifted at random around 128, by up to 12 either way, so
            // the eleven do not move in step.
            if (b != nullptr && b->anm != nullptr) b->anm->speed = u16(128 + klvRndi(-12, 12));
            continue;
        }
        pw_ini_anm(c, 10, 0);
        // the manager runs first, the coach second, unless their records say otherwise
        const u32 f = def[p].flags;
        // Without either flag, place 11 gives runner 0 and place 12 runner 1. If a coach's record
        // carries the first flag, he asks for runner 0, which the manager already holds. He is
        // then still created, but answers no sound events.
        const int r = (f & PLYDEF_SUPPORTER_A) ? 0 : (f & PLYDEF_SUPPORTER_B) ? 1 : p - kManager;
        if (runner[r].pw != nullptr) continue;
        runner[r].pw = c;
        runner[r].place = p;
        for (int k = 0; k < 4; k++) runner[r].anm[k] = runner_anm(c, def[p], kRunnerSet[k]);
    }
    mdl3921 = scene_model(STAFFROLL_MDL_RUN, 0x11);
}

// Undoes CreateScene and CreateTeam from the inside out: animation objects leave the models before
// they are destroyed, and the characters are freed afterwards. Pointers are cleared on the way,
// and null entries are accepted because any part may not have been created.
void stStaffRollWork::ReleaseScene() {
    for (STAFFROLL_RUNNER& r : runner) {
        _PDISP* b = r.pw != nullptr ? pw_get_pdisp(r.pw) : nullptr;
        if (b != nullptr && b->mdl != nullptr && r.slot >= 0) b->mdl->RemoveAnmObj(ANMOBJTYPE_CHR);
        for (AnmObj*& o : r.anm) {
            if (o != nullptr) o->Destroy();
            o = nullptr;
        }
        r.pw = nullptr;
        r.anm_no = r.slot = -1;
    }
    for (_PWORK*& c : chr) {
        if (c != nullptr) pw_free(c);
        c = nullptr;
    }
    Ending_ReleaseAnmScn(scn);
    if (mdl3879 != nullptr && mdl3879->disp != nullptr && mdl3879->disp->mdl != nullptr)
        mdl3879->disp->mdl->SetScnObjCallback(nullptr);
    for (_PWORK** m : {&scene_mdl, &mdl3879, &mdl3921}) {
        if (*m != nullptr) pw_free(*m);
        *m = nullptr;
    }
}

// ---- Life cycle -------------------------------------------------------------------------------------

void stStaffRollWork::RESLoad() {
    // 1.-4. (no registry before the master data: no team)
    if (app_wk.mdl_tbl != nullptr) {
        SetTeam(g_Savedata_Usr.team);
        RegistTeam();
    }
    // 5. the sound animation; a disc without it ends the roll four seconds after the card stands
    // (or, with no card, with the strips)
    end_time = -1.0f;
    const bool indexed = flab_tbl[ftyp_cnv[kSoundAnim / 10000]] != nullptr;  // no index before the disc is up
    if (!indexed || s32(file_resolve(kSoundAnim).readLen) <= 0) {
        // Needs a card and a speed that can be divided by. Otherwise end_time stays negative, the
        // clock in exec stands still and the roll ends when scroll_img reports no strips left.
        if (strip_num >= kLoadedAtStart && speed > 0) {
            const s32 frames = (strip[card].y - (480 - 448) / 2 * 16) / speed + 240;
            end_time = 0.5f * f32(frames);
        }
        return;
    }
    cFile f(1);
    f.Load(kSoundAnim, true);
    const u32 size = klvUnpackGetSize(static_cast<u8*>(f.data), f.dataSize);
    if (size == 0) return;
    // Both the buffer and the unpack limit use the size rounded up to 32, so they have to stay the
    // same.
    snd_data = static_cast<u8*>(gwork_alloc(align32(size), 32));
    klvUnpack(static_cast<u8*>(f.data), snd_data, f.dataSize, align32(size));
    snd = static_cast<nw4r::snd::detail::AnimSoundImpl*>(klvAnmCreateSndAnm2(snd_data, snd_event, nullptr));
    // Frames count from 0, so an animation of 300 frames ends at 299.
    if (snd != nullptr) end_time = f32(snd->GetFrameSize()) - 1.0f;
}

void stStaffRollWork::preExec() {
    klvwk.flag |= KLV_FLAG_30FPS;  // the program change puts the rate back
    klvwk.cam_eye[0] = 0.0f, klvwk.cam_eye[1] = 15.0f, klvwk.cam_eye[2] = 12.0f;
    klvwk.cam_trg[0] = 0.0f, klvwk.cam_trg[1] = 0.0f, klvwk.cam_trg[2] = 12.0f;
    if (app_wk.mdl_tbl != nullptr) {
        CreateScene();
        CreateTeam();
    }
    // Saved here and put back by term, because the outline colour is shared with other screens.
    outline_col = klvwk.outline_col[0];
    klvwk.outline_col[0] = kOutline;
    NSClubroomMenu::ChildMenu_TexInit();
}

void stStaffRollWork::staffroll_loop4() {
    if (klvsys.scn_root != nullptr) CameraSetPerspective();  // a run without the 3D layer has no camera
}

// Each state only writes lNextMode, so a change takes effect through the update at the start of a
// later call. The path is 0 fade in, 1 wait, 2 roll, 4 fade out, 5 wait, 6 finished. There is no
// state 3. In state 6 every call returns 1.
int stStaffRollWork::exec(bool) {
    mode.update();
    const bool fading = (app_wk.fade_mode & FADE_BUSY_MASK) != 0;
    switch (mode.lMode) {
    case 0:
        appFadeIn(60);
        time = 0.0f;
        mode.lNextMode = 1;
        break;
    case 1:
        if (!fading) mode.lNextMode = 2;
        break;
    case 2: {
        const bool strips_done = scroll_img();
        // Fires the events before the clock advances, so the first call covers frame 0.
        if (snd != nullptr) snd->UpdateFrame(time, nw4r::snd::detail::PLAY_DIRECTION_FORWARD);
        if (end_time >= 0.0f) {
            time += 0.5f * klvwk.frames_f;  // the sound animation's frames: 30 a second
            if (time > end_time) time = end_time;
        }
        const int user = MatchSetting_GetMainUser();
        const int pad = user >= 0 && user < 4 ? app_wk.user_pad[user] : -1;
        // Skipping needs a valid main user with a pad, a fresh press and at least one of item 25.
        // The index checks come first because user and pad may be -1.
        const bool skip = pad >= 0 && pad < 4 && (klvwk.pad[pad].pressed & 0x10) != 0 && Savedata_GetItemNum(25) > 0;
        if (strips_done || (end_time >= 0.0f && time >= end_time) || skip) mode.lNextMode = 4;
        break;
    }
    case 4:
        appFadeOut(60);
        mode.lNextMode = 5;
        break;
    case 5:
        // The strips keep moving under the fade, but the clock does not, so no further sound
        // events are raised.
        scroll_img();
        if (!fading) mode.lNextMode = 6;
        break;
    case 6: return 1;
    default: break;
    }
    return 0;
}

// ReleaseScene comes before the delete, since the ground model refers to the callback until then.
// The loop includes the card, whose page scroll_img does not free.
void stStaffRollWork::term() {
    klvwk.outline_col[0] = outline_col;
    NSClubroomMenu::ChildMenu_TexRel();
    for (int k = 0; k <= card; k++)
        if (strip[k].loaded && strip[k].slot != 0) TEXFree(int(strip[k].slot)), strip[k].loaded = 0;
    ReleaseScene();
    delete map_cb;
    map_cb = nullptr;
    if (snd != nullptr) klvAnmDestroySndAnm2(snd);
    snd = nullptr;
}

void StaffRoll_Init() {
    auto* w = static_cast<stStaffRollWork*>(gwork_alloc(sizeof(stStaffRollWork), 32));
    // The memory comes from the work heap without a constructor, so it is zeroed and the mode
    // switch assigned by hand. The runners need -1 because 0 is a valid slot.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->mode = UtilityKit::CModeSwitch{};
    for (STAFFROLL_RUNNER& r : w->runner) r.anm_no = r.slot = -1;
    gpStaffRollWork = w;
    app_wk.loop_hook = stStaffRollWork::staffroll_loop4;
    w->map_cb = new CMapCallback;
}

void StaffRoll_RESLoad() {
    stStaffRollWork* w = gpStaffRollWork;
    auto regist = [](int id) {
        // Models with no label in the table are passed over, and scene_model later finds them
        // unregistered and returns null.
        if (app_wk.mdl_tbl != nullptr && MDLGet(id)->label > 0) MDLRegist(id);
    };
    klvMcbOpen(kModelBlock);
    regist(STAFFROLL_MDL_RUN);
    regist(STAFFROLL_MDL_GROUND);
    klvMcbClose();
    // the first strips are read through the path's block
    klvMcbOpen(kPathBlock);
    regist(STAFFROLL_MDL_PATH);
    roombodylist_load();
    w->regist_img();
    klvMcbClose();
    // Comes after regist_img, because the fallback for end_time needs the strip count, the speed
    // and the card's starting position.
    w->RESLoad();
}

void StaffRoll_preExec() { gpStaffRollWork->preExec(); }
int StaffRoll_Exec() { return gpStaffRollWork->exec(false); }
void StaffRoll_Draw() { gpStaffRollWork->render_img(); }
void StaffRoll_Term() {
    if (gpStaffRollWork != nullptr) gpStaffRollWork->term();
    gpStaffRollWork = nullptr;
}

void mpprg_staffroll(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        StaffRoll_Init();
        // Only registers the loader. StaffRoll_Init has to come first, as the loader uses the work
        // at once.
        app_wk.loader_a = StaffRoll_RESLoad;
        break;
    case MAPPRG_TOPLOOP:
        StaffRoll_preExec();
        SNDBgmPlay(109, 0);
        break;
    case MAPPRG_EXEC:
        // While the abort flag is set the roll stands still and draws nothing, but CLEANUP still
        // releases everything.
        if (!error_bit() && StaffRoll_Exec() == 1) MCHGSet(2, 23, 10);
        break;
    case MAPPRG_DRAW:
        if (!error_bit()) StaffRoll_Draw();
        break;
    case MAPPRG_CLEANUP:
        StaffRoll_Term();
        // The hook was installed by StaffRoll_Init and must not outlast this program.
        app_wk.loop_hook = nullptr;
        break;
    default: break;
    }
}
