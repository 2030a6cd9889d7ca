// The photo room: the team poses in the set (with the rally's trophy), a timed script plays
// music, a voice, a flash and the fades, then the program moves on.
#include "scene/Photo.h"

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
#include "app/task.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "clubroom/clubroom.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_mdl.h"
#include "library/klv_scene.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "platform/nw4r/g3d/g3d.h"
#include "scene/mapsys.h"

using namespace nw4r::g3d;

// Turns the user's saved room list into a posed team picture and plays it out against a timed
// script. Load settles who stands where and registers the models, then Init builds the figures
// from those records and pushes the tasks, so Load has to run first. During exec steps the task
// stack is updated, then the script, then the sprites, and an emptied stack leads to the next
// program. The Ending_ helpers work on the shared registry and scene state in app_wk, while the
// menu object owns the figures and releases them through ReleaseSet.
const s32 photo_anmid_tbl[24] = {64, 65, 67, 66, 68, 69, 0,  71, 72, 70, 73, 74,
                                 75, 77, 76, 78, 82, 79, 80, 81, 84, 85, 86, 83};

// The sample's players carry no pose of their own: an animation kind names it, else the id does.
int Ending_Pose(const PLAYER_DEF* def) {
    // A null record counts as pose 0, so callers need no test of their own.
    if (def == nullptr) return 0;
    const s32 k = def->anm_kind != 0 ? s32(def->anm_kind) : s32(def->ply_id);
    // The C++ remainder keeps the sign of k, so 24 is added and the remainder taken again: k = -5
    // goes to -5, 19, 19 and k = 50 to 2, 26, 2. The result therefore stays inside the 24-entry
    // table.
    return int((k % 24 + 24) % 24);
}
// The kind is the pose number modulo 4, so pose 7 is kind 3. AssignSlots treats 1 and 3 alike, and
// likewise 0 and 2.
int Ending_PoseKind(const PLAYER_DEF* def) { return Ending_Pose(def) % 4; }

// Pose 6 has table value 0, which Ending_MarkPoseSet ignores. A player with id 30 and no animation
// kind lands there (30 % 24 = 6) and the body is left unmarked.
void Ending_SetPose(const PLAYER_DEF* def) {
    if (def != nullptr) Ending_MarkPoseSet(def->body_mdl, photo_anmid_tbl[Ending_Pose(def)]);
}

void Ending_MarkPoseSet(int body_mdl, s32 set) {
    // Set 0 means nothing to mark, and a body number must lie in 1 to mdl_num - 1 before the
    // registry is asked for its record.
    if (set == 0 || body_mdl <= 0 || app_wk.mdl_tbl == nullptr || body_mdl >= app_wk.mdl_num) return;
    PCHRDT* m = MDLGet(body_mdl);
    // a body already shown, or shared with a place before, keeps its set
    if (m == nullptr || MDLIsRegist(body_mdl) || (u32(m->flags) & MDLF_ANM_B)) return;
    // The flag does two jobs: it goes with the set stored in anm_b, and it makes the test above
    // turn away later callers, so the first place to mark a shared body wins.
    m->flags = u32(m->flags) | MDLF_ANM_B;
    m->anm_b = set;
}

// The club is taken from side 0 of the match setting; zero or a negative team id falls back to
// team 1.
int Ending_ClubTeam() {
    const int t = match_setting.team[0].base_team_id;
    return t > 0 ? t : 1;
}

// The pointer is taken by reference and nulled at the end, so a second call with the same variable
// returns at once.
void Ending_ReleaseAnmScn(nw4r::g3d::AnmScn*& scn) {
    if (scn == nullptr) return;
    // The scene root is only cleared when it holds this very animation; one bound by somebody else
    // stays.
    if (klvGetScnRoot() != nullptr && klvGetScnRoot()->GetAnmScn() == scn) klvGetScnRoot()->RemoveAnmScn();
    if (app_wk.scn_anm == scn) {
        app_wk.scn_anm = nullptr;
        // Both bits are dropped together: CreateSet raises 0x20 and lowers 0x40 when it puts its
        // animation in the slot.
        app_wk.flag &= ~0x60u;
    }
    // Destruction comes after both references are gone, so neither the scene root nor app_wk is
    // left pointing at the dead object.
    scn->Destroy();
    scn = nullptr;
}

// The model must already be registered, otherwise the result is null. Callers move the model away
// from the origin afterwards if they need to, as CreateSet does with the trophy.
_PWORK* Ending_StageModel(int id) {
    if (!MDLIsRegist(id)) return nullptr;
    _PWORK* pw = pw_aloc(nullptr, short(id), 0x11);
    if (pw == nullptr) return nullptr;
    pw->flag |= PW_NOCOLLI;
    pw_ini_anm(pw, 0, 0);
    pw_set_pos(pw, 0.0f, 0.0f, 0.0f);
    pw_set_dir(pw, 0.0f);
    pd_update_pos(pw);
    return pw;
}

namespace {
// Without a display the wrapper holds a null pointer, which CreateSet tests through file.p before
// reading the set's animations.
ResFile file_of(_PWORK* pw) {
    return ResFile(pw != nullptr && pw->disp != nullptr ? static_cast<ResFileData*>(pw->disp->resfile) : nullptr);
}
}  // namespace

// On failure neither pos nor dir is written. CreateSet presets them to zero, so a character whose
// node is missing stands at the origin facing direction 0.
bool Ending_StageNode(_PWORK* set, const char* name, f32 pos[3], f32* dir) {
    if (set == nullptr || set->disp == nullptr || set->disp->mdl == nullptr) return false;
    ResNode n = set->disp->mdl->GetResMdl().GetResNode(name);
    if (!n.IsValid()) return false;
    Vec t;
    n.GetTranslate(&t);
    Quaternion q;
    n.GetRotate(&q);
    // The model has y up and the game z up, so the axes rotate: a node at (x 1, y 2, z 3) becomes
    // pos (3, 1, 2).
    pos[0] = t.z, pos[1] = t.x, pos[2] = t.y;
    *dir = klvCalRegularAng(2.0f * std::atan2(q.y, q.w));  // the turn about the upright axis
    return true;
}

namespace MENU_PHOTO {

// The index is the rally rank, 0 to 8, and is shared with m_sEffectTable: entry 1 is model 3885
// and the node name with number 6. The closing 0 ends the registration loop in RegistMembers and
// must stay last.
const s32 m_sTrophyTable[10] = {3880, 3885, 3881, 3882, 3884, 3886, 3887, 3883, 3888, 0};
const char* const m_sEffectTable[9] = {"GDS_Trophy_1_Effct", "GDS_Trophy_6_Effct", "GDS_Trophy_2_Effct",
                                       "GDS_Trophy_3_Effct", "GDS_Trophy_5_Effct", "GDS_Trophy_7_Effct",
                                       "GDS_Trophy_8_Effct", "GDS_Trophy_4_Effct", "GDS_Trophy_9_Effct"};
// Indexed by VoiceEntry. Entries 0 to 4 are also the pool for the random choice in Init; 5 to 7
// are reached only through a matching manager id.
const s32 m_sVoiceTable[8] = {4459, 4504, 4585, 4235, 4355, 6712, 6726, 6740};

namespace {

// Event n has its time at 1731 + 2n and its code right after it, so event 2 reads parameters 1735
// and 1736.
constexpr int kScript = 1731;  // pairs (time in frames, event code)
// The clock counts in step units, 32 to one script frame: a script time of 60 is due at 1920.
constexpr s32 kFrameUnits = 32;
// Place p is raised by 0.02 + 0.001 * p, which gives place 17 a lift of 0.037.
constexpr f32 kShadowLift = 0.02f, kShadowStep = 0.001f;  // spots never fight the floor or each other
// AssignSlots reads this list from both ends. Slots 11, 12, 16 and 17 are taken beforehand, so the
// forward search really begins at slot 0 and the backward one at slot 13.
constexpr int kSlotOrder[kPlaces] = {11, 12, 0, 7, 1, 6, 2, 5, 3, 4, 8, 15, 9, 14, 10, 13, 16, 17};

// An id without a master record gives -1, which can't match the search for an own uniform of 0.
s32 master_uniform(s32 id) {
    const PLAYER_DEF* d = GetPlayerDefMaster(id);
    return d != nullptr ? s32(d->number) : -1;
}
bool is_supporter(s32 id) { return Savedata_GetSupporterFlag(id) != 0; }

}  // namespace

void SetPlaces(const SV_TEAM_INFO& team, MEMBER out[kPlaces], s32* captain, s32 (*own_uniform)(s32),
               bool (*supporter)(s32)) {
    // Places that nobody fills keep player 0 and uniform 0, and these zeros take part in the
    // uniform rule further down.
    for (int p = 0; p < kPlaces; p++) out[p] = MEMBER{0, 0, nullptr};
    *captain = -1;
    // Front members fill places 0 and 1, the others 2 to 15, both in list order; 16 and 17 belong
    // to the staff.
    int front = 0, back = 2;
    for (const SV_TEAM_MEMBER& m : team.member) {
        const s32 id = s32(m.player.get());
        if (id == 0) continue;
        const u32 flags = u32(m.flags.get());
        int place = -1;
        // A third front member is left out, not moved back: the second branch demands that the
        // front flag is clear.
        if ((flags & kMemberFront) && front < 2) place = front++;
        else if (!(flags & kMemberFront) && back < 16) place = back++;
        if (place < 0) continue;
        out[place].ply_id = id;
        out[place].uniform = m.number;
        // If several members carry the captain flag, the last one placed wins.
        if (flags & kMemberCaptain) *captain = place;
    }
    out[16].ply_id = team.coach;
    out[17].ply_id = team.manager;
    // The two front players are ordered by ascending id, and the uniform moves along with the
    // player. The captain's place has to follow: 1 - captain turns 0 into 1 and 1 into 0. An empty
    // place 1 is not swapped forward.
    if (out[1].ply_id != 0 && out[1].ply_id < out[0].ply_id) {
        std::swap(out[0], out[1]);
        if (*captain == 0 || *captain == 1) *captain = 1 - *captain;
    }
    // one place keeps uniform value 0 (the staff and the empty places count)
    bool zero = false;
    // The lowest place with uniform 0 keeps it and later ones get 34. If place 5 is the first with
    // 0, the coach at 16 and the manager at 17, both still at 0, become 34.
    for (int p = 0; p < kPlaces; p++) {
        if (out[p].uniform != 0) continue;
        if (zero) out[p].uniform = kUniformSpare;
        zero = true;
    }
    // the second rule: with nobody at 0, a member whose own uniform is 0 (never taken, the staff
    // always keep a 0 above)
    if (!zero) {
        int pick = 0;
        for (int p = 0; p < kPlaces; p++)
            if (out[p].ply_id != 0 && !supporter(out[p].ply_id) && own_uniform(out[p].ply_id) == 0) {
                pick = p;
                break;
            }
        out[pick].uniform = 0;
    }
}

// Writes a slot for each of the 18 places: four are fixed and the remaining 14 places share the
// remaining 14 slots, so a search can't come up empty. With kinds 1, 0, 3, 2 for places 2 to 5 the
// slots are 0, 13, 7 and 10.
void AssignSlots(const MEMBER[kPlaces], s32 (*pose_kind)(s32 place), s32 slot[kPlaces]) {
    bool used[kPlaces] = {};
    auto take = [&](int p, int s) {
        slot[p] = s;
        used[s] = true;
    };
    // The fixed places are taken first, so that the searches below pass over their slots.
    take(0, 11);
    take(1, 12);
    take(16, 16);
    take(17, 17);
    for (int p = 2; p < 16; p++) {
        const s32 kind = pose_kind(p);
        if (kind == 1 || kind == 3) {
            for (int k = 0; k < kPlaces; k++)
                if (!used[kSlotOrder[k]]) {
                    take(p, kSlotOrder[k]);
                    break;
                }
        } else {
            for (int k = kPlaces - 1; k >= 0; k--)
                if (!used[kSlotOrder[k]]) {
                    take(p, kSlotOrder[k]);
                    break;
                }
        }
    }
}

int MapOf(int game_mode, int stadium) {
    if (game_mode != 5) return 19;
    return stadium >= 1 && stadium <= 21 ? stadium : 10;
}

// The result indexes m_sVoiceTable: manager 195 gives entry 2, which is voice 4585.
int VoiceEntry(int manager) {
    switch (manager) {
    case 195: return 2;
    case 196: return 1;
    case 197: return 4;
    case 198: return 3;
    case 199: return 0;
    case 278: return 5;
    case 279: return 6;
    case 280: return 7;
    default: return -1;
    }
}

// Ids 198 and 199 share team 61. For ids not listed the -1 makes RegistMembers fall back to the
// club team.
int BodyTeam(int id) {
    switch (id) {
    case 195: return 63;
    case 196: return 62;
    case 197: return 64;
    case 198:
    case 199: return 61;
    case 200: return 65;
    case 201: return 66;
    case 202: return 67;
    case 203: return 68;
    case 278: return 90;
    case 279: return 91;
    case 280: return 92;
    case 281: return 96;
    case 282: return 97;
    case 406: return 98;
    case 407: return 99;
    case 408: return 101;
    default: return -1;
    }
}

// Pointers and counters start empty because the destructor calls ReleaseSet, which must find
// nothing to free if Load or Init never ran.
CMenuPhoto::CMenuPhoto() : CSSMenuComponent(nullptr, 0) {
    std::memset(member, 0, sizeof member);
    std::memset(static_cast<void*>(def), 0, sizeof def);
    for (s32& s : slot) s = 0;
    set = nullptr;
    scn = nullptr;
    map_made = 0;
    pages = 0;
    captain = -1;
    supporters = 0;
    map = 19;
    trophy_idx = 0;
    trophy_mdl = 0;
    trophy = nullptr;
    voice = 0;
    event = 0;
    time = 0;
    child = nullptr;
    stop = 0;
}

// In the normal clean-up OnExit has already released the set; this second call then finds null
// pointers and zero counts.
CMenuPhoto::~CMenuPhoto() { ReleaseSet(); }

void CMenuPhoto::Load() {
    // 1.
    roombodylist_load();
    // RegistMembers reads the places and the captain, so they must be settled before it is called.
    SetPlaces(g_Savedata_Usr.team, member, &captain, master_uniform, is_supporter);
    // 2.-4. (no registry before the master data: no characters, set or child)
    if (app_wk.mdl_tbl != nullptr) RegistMembers();
    // 5.
    map = MapOf(match_setting.game_mode, MatchSetting_GetStadiumID());
    if (app_wk.mdl_tbl != nullptr) {
        // The registration is enclosed by the map's own cache block: map 19 uses 0x40013.
        klvMcbOpen(0x40000u + u32(map));
        MAPRegist(map, false);
        klvMcbClose();
    }
    // 6.
    pTask->Create(4);
    trophy_idx = 0;
    trophy_mdl = 0;
    if (match_setting.game_mode == 5) {
        long rank = 0, value = 0;
        NSClubroomMenu::RallyGetVictoryParam(rank, value);
        // A rank outside 0 to 8 is shown as 0. Index 9 must not be used, as the table holds its
        // end mark there.
        trophy_idx = rank >= 0 && rank < 9 ? s32(rank) : 0;
        trophy_mdl = m_sTrophyTable[trophy_idx];
    }
    event = 0;
    time = 0;
    SNDLoadSEGrp(9);
}

void CMenuPhoto::Init() {
    const u16 head = g_Savedata_Usr.team.head0;
    match_setting.team[0].uniform = u8(head);
    match_setting.team[1].uniform = u8(head);
    // Place 17 is the manager, as filled by SetPlaces.
    int e = VoiceEntry(member[17].ply_id);
    if (e < 0) e = int(klvRnd() % 5);
    voice = m_sVoiceTable[e];
    // The voice is loaded here so that script event 2 only has to start it.
    SNDVceLoad(voice, 0, 0);
    if (app_wk.mdl_tbl != nullptr) CreateSet();
    pTask->Clear();
    // The stack runs from the top, so AlgoStart goes in last and runs first; popping itself
    // uncovers AlgoLoop.
    pTask->Push(AlgoLoop, this);
    pTask->Push(AlgoStart, this);
}

// Codes come from the script parameters, and one outside 0 to 8 does nothing.
void CMenuPhoto::RunEvent(int code) {
    switch (code) {
    case 0:
        SNDBgmPlay(98, 0);
        SNDBgmPlay(72, 1);
        break;
    case 1: appFadeIn(60); break;
    case 2: SNDVcePlay(voice, 0); break;
    case 3:
        // There is no child when the texture lists were absent at load, so the events that use it
        // test for null.
        if (child != nullptr) {
            child->SetVisible(true);
            child->SetAnime(0, 0x50);
        }
        DepthOfField_SetParam(u32(GameParam(1707)), u32(GameParam(1708)));
        // The hook stays installed until OnExit removes it; its parameters are set just before.
        klvwk.post_eff_hook = DepthOfField_Exec;
        // The figures stop moving from this event on. Places without a character have a null pw
        // and are passed over.
        for (MEMBER& m : member)
            if (m.pw != nullptr) pw_freeze_one(m.pw, true);
        if (trophy != nullptr) pw_freeze_one(trophy, true);
        break;
    case 4: SNDSePlay(227, 128, 128); break;
    case 5:
        if (child != nullptr) {
            child->SetAnime(1, 0x48);
            // The new animation is advanced at once, ahead of the menu's own AllExec that OnLoop1
            // calls later in the same step.
            child->AllExec();
        }
        break;
    case 6: appFadeOut(960); break;
    // This removes one task only. The room ends when that was the last one, since OnLoop1 looks
    // for an empty stack.
    case 7: pTask->Pop(false); break;
    case 8: SNDBgmFadeOut(0, 180); break;
    default: break;
    }
}

// Runs one event per call at most, so two events with the same time fire on successive steps. The
// clock does not wait for AlgoStart: it moves from the first call on.
void CMenuPhoto::EventExec() {
    time += klvwk.frame_step;
    const s32 at = GameParam(kScript + 2 * event);
    // A negative time ends the script. The event index then stays where it is, and later calls
    // return here too.
    if (at < 0 || time < kFrameUnits * at) return;
    const s32 code = GameParam(kScript + 2 * event + 1);
    std::printf("Event : %d - %d\n", int(event), int(code));
    event++;
    RunEvent(code);
}

void CMenuPhoto::OnExit() {
    // The hook goes first, so the effect is no longer installed when the figures are freed.
    klvwk.post_eff_hook = nullptr;
    ReleaseSet();
}

namespace {

// AssignSlots takes a plain function pointer that carries no context, so CreateSet passes the
// kinds through this array.
s32 g_pose_kind[kPlaces];
s32 place_pose_kind(s32 p) { return p >= 0 && p < kPlaces ? g_pose_kind[p] : 0; }

}  // namespace

// Works in a fixed order: the shown records and heads, then poses, set, trophies and child in one
// cache block, and the bodies last, because they rely on the pose sets being registered.
void CMenuPhoto::RegistMembers() {
    const TEAM_DEF* club = getTeamDef(Ending_ClubTeam(), 0);
    supporters = 0;
    // The bit is raised around the heads and again around the bodies, and is down while the set's
    // block is read. Keep the pairs matched.
    klvwk.flag |= 0x10000000u;
    for (int p = 0; p < kPlaces; p++) {
        // 2. an empty place shows place 0's player
        const s32 id = member[p].ply_id != 0 ? member[p].ply_id : member[0].ply_id;
        // The record is cleared first, so a player without master data leaves ply_id 0, by which
        // RegistBodies and CreateSet skip the place.
        std::memset(&def[p], 0, sizeof def[p]);
        const PLAYER_DEF* m = id != 0 ? GetPlayerDefMaster(id) : nullptr;
        if (m == nullptr) continue;
        // A copy is changed, not the master record: uniform, captain mark and kit below apply to
        // this picture only.
        def[p] = *m;
        def[p].ply_id = id;
        def[p].number = member[p].uniform;
        // With captain at -1 no place matches, and the mark is removed from everyone, even where
        // the master data has it.
        if (p == captain) def[p].flags = u32(def[p].flags) | PLYDEF_SHOW_MARK;
        else def[p].flags = u32(def[p].flags) & ~u32(PLYDEF_SHOW_MARK);
        const int own = BodyTeam(id);
        const TEAM_DEF* t = own > 0 ? getTeamDef(own, 0) : nullptr;
        if (t == nullptr) t = club;
        if (t != nullptr) SetTeamDefToBodyExDirect(&def[p], def[p].position, g_Savedata_Usr.team.head0 & 1, t);
        // The mark goes on the record's body_mdl, so this has to follow the call that applies the
        // team.
        Ending_SetPose(&def[p]);
        // a supporter's head and body come with the bodies (4.)
        if (ChkPlyIDToSupporter(id)) {
            supporters++;
            continue;
        }
        klvMcbOpen(kPlayerBlock + u32(id));
        CHRRegist(def[p].face_mdl[0], id);
        klvMcbClose();
    }
    klvwk.flag &= ~0x10000000u;
    // 3. the poses, the set, the trophies and the child
    klvMcbOpen(kSetBlock);
    RegistPoses();
    if (MDLGet(kSetModel)->label > 0) MDLRegist(kSetModel);
    // The loop covers the nine trophies whatever the rank, as Load works out trophy_mdl only after
    // this method.
    for (int k = 0; m_sTrophyTable[k] != 0; k++)
        if (MDLGet(m_sTrophyTable[k])->label > 0) MDLRegist(m_sTrophyTable[k]);
    if (app_wk.texlist_tbl != nullptr) LoadChild();
    klvMcbClose();
    // 4.
    klvwk.flag |= 0x10000000u;
    RegistBodies();
    klvwk.flag &= ~0x10000000u;
}

void CMenuPhoto::RegistPoses() {
    // the whole group, whoever wears it: the bodies then find their pose's set read
    for (int id = kPoseAnmFirst; id <= kPoseAnmLast && id < app_wk.anmdt_num; id++) ANMRegist(id);
}

void CMenuPhoto::RegistBodies() {
    for (int p = 0; p < kPlaces; p++) {
        // These are the ids shown, so an empty place that borrowed place 0's player is included.
        if (def[p].ply_id == 0) continue;
        MDLRegist(def[p].body_mdl);
        if (ChkPlyIDToSupporter(def[p].ply_id)) MDLRegist(def[p].face_mdl[0]);
    }
}

void CMenuPhoto::LoadChild() {
    // the pictures of the set into the pages from 158, the flash and the border as the child's two
    const be<s32>* list = TEXListGet(kChildSet);
    // Entry 0 must be positive, and the textures follow from entry 1 up to a value that is not.
    if (list == nullptr || list[0] <= 0) return;
    // The pages run from 158 to 163, six at most. The count kept in pages tells ReleaseSet how
    // many to free.
    for (int i = 1; list[i] > 0 && kChildPage + i - 1 < kChildPageEnd; i++) {
        TEXLoad(list[i], kChildPage + i - 1);
        pages++;
    }
    child = new KIT_UTILITY::CSSComponent(this, 2);
    // Position 0 is the flash and 1 the border; RunEvent starts them by these numbers.
    SSALoadSub(child, 0, kChildFlash);
    SSALoadSub(child, 1, kChildBorder);
    SSASetTPage(child, kChildSet);
    child->SetOT(kChildLayer);
    child->SetVisible(false);  // until its first animation
}

void CMenuPhoto::CreateSet() {
    // the characters, facing forward with their pose
    for (int p = 0; p < kPlaces; p++) {
        // The kind is stored before the skip below, because AssignSlots asks for it at places
        // without a character too.
        g_pose_kind[p] = Ending_PoseKind(&def[p]);
        if (def[p].ply_id == 0 || !MDLIsRegist(def[p].body_mdl)) continue;
        _PWORK* c = pw_aloc_id(&def[p], nullptr, def[p].ply_id, 0, 0x11);
        if (c == nullptr) continue;
        member[p].pw = c;
        c->member = s8(p);
        c->flag |= PW_NOCOLLI;
        pw_change_face(c, 20);
        // one spot, on the joined record where the shadow's setters look for it
        Shadow_Init(pw_get_pdisp(c), false, false, 0, false);
        pw_set_pos(c, 0.0f, 0.0f, 0.0f);
    }
    // Needs the kinds of the whole team, so the characters are created in one loop and placed in a
    // second.
    AssignSlots(member, place_pose_kind, slot);
    set = Ending_StageModel(kSetModel);
    // the set's camera and lights, before the map (whose own scene animation then stays out)
    ResFile file = file_of(set);
    if (file.p != nullptr && file.GetResAnmScnNumEntries() > 0) {
        u32 size = 0;
        AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, file.GetResAnmScn(0));
        if (a != nullptr) {
            a->SetPlayPolicy(PlayPolicy_Loop);
            a->SetFrame(0.0f);
            scn = a;
            app_wk.scn_anm = a;
            app_wk.flag |= 0x20;
            app_wk.flag &= ~0x40u;
        }
    }
    f32 sum[3] = {}, n = 0.0f;
    for (int p = 0; p < kPlaces; p++) {
        _PWORK* c = member[p].pw;
        if (c == nullptr) continue;
        f32 pos[3] = {}, dir = 0.0f;
        // The node's name comes from the slot, not the place: slot 11 reads name entry 3130.
        Ending_StageNode(set, NameTblGet(ENDING_NODE_NAME + slot[p]), pos, &dir);
        pw_set_pos(c, pos[0], pos[1], pos[2]);
        c->dir = dir;
        pd_update_pos(c);
        // the back rows stand on the riser: the spot lies where the feet are, not on the ground
        Shadow_SetOffset(c, pos[2] + kShadowLift + kShadowStep * f32(p));
        // the pose's variants: 0-9 in the back row, 10-19 in the front (three for the heavy bodies)
        const int kinds = (def[p].body_type == 2 || def[p].body_type == 3) ? 3 : 10;
        // The staff use the first ten variants whatever their slot. For others slots 0 to 7 are
        // the back row: a body of type 2 in slot 9 draws from 10 to 12.
        const int base = p >= 16 || slot[p] < 8 ? 0 : 10;
        pw_ini_anm(c, base + klvRndi(0, (p >= 16 ? 10 : kinds) - 1), 0);
        for (int k = 0; k < 3; k++) sum[k] += pos[k];
        n += 1.0f;
    }
    if (trophy_mdl != 0 && MDLIsRegist(trophy_mdl)) {
        trophy = Ending_StageModel(trophy_mdl);
        if (trophy != nullptr && trophy->disp->mdl != nullptr) {
            ResNode fx = trophy->disp->mdl->GetResMdl().GetResNode(m_sEffectTable[trophy_idx]);
            // The trophy's effect node is hidden; its name shares the index of the trophy model.
            if (fx.IsValid()) fx.SetVisibility(false);
            ResFile tf = file_of(trophy);
            ResMdl tm = trophy->disp->mdl->GetResMdl();
            MDLBind_rcha(tf, tm, trophy->disp->mdl, 0);
            f32 pos[3] = {}, dir = 0.0f;
            // Without the node the trophy stays at the origin, where Ending_StageModel put it.
            if (Ending_StageNode(set, kTrophyNode, pos, &dir)) {
                pw_set_pos(trophy, pos[0], pos[1], pos[2]);
                pd_update_pos(trophy);
            }
        }
    }
    // the camera looks at the middle of the team
    if (n > 0.0f)
        for (int k = 0; k < 3; k++) klvwk.cam_trg[k] = sum[k] / n;
    if (map > 0) {
        MAPCreate(map, true);
        // Only a map that got its display is noted, and ReleaseSet calls MAPDestroy only for such
        // a map.
        map_made = map_wk.disp != nullptr;
    }
}

// Pointers are nulled and counts zeroed as things are released, which lets OnExit and the
// destructor both call this.
void CMenuPhoto::ReleaseSet() {
    for (MEMBER& m : member) {
        if (m.pw != nullptr) pw_free(m.pw);
        m.pw = nullptr;
    }
    Ending_ReleaseAnmScn(scn);
    for (_PWORK** pw : {&trophy, &set}) {
        if (*pw != nullptr) pw_free(*pw);
        *pw = nullptr;
    }
    if (map_made) MAPDestroy();
    map_made = 0;
    for (int k = 0; k < pages; k++) TEXFree(kChildPage + k);
    pages = 0;
}

// Holds the stack until the fade is no longer busy, then takes itself off.
void AlgoStart(int phase, void* work) {
    auto* m = static_cast<CMenuPhoto*>(work);
    if (phase == TASK_PHASE_EXEC && (app_wk.fade_mode & FADE_BUSY_MASK) == 0) m->pTask->Pop(false);
}

// The OK button can end the room early, but only when save flag 3282 is set; otherwise the stack
// waits for script event 7.
void AlgoLoop(int phase, void* work) {
    auto* m = static_cast<CMenuPhoto*>(work);
    if (phase == TASK_PHASE_EXEC && Savedata_ChkFlag(3282) && IsButtonPushed_OK(0)) m->pTask->Pop(false);
}

}  // namespace MENU_PHOTO

// Outside mode 5, holding item 25 decides the way on. Only the branch without it requests an
// autosave, before asking for the map change.
void Photo_Successor() {
    if (match_setting.game_mode == 5) {
        MCHGSet(2, 24, 15);
    } else if (Savedata_GetItemNum(25) > 0) {
        if (match_setting.game_mode == 7) MCHGSet(492, 3, 15);
        else MCHGSet(4, ClubroomEventManager::getMapLabel(), 15);
    } else {
        Savedata_ReqAutosave();
        MCHGSet(2, 24, 15);
    }
}

namespace {
CMapprgPhoto* gpMapprgPhoto;

// The holder is stored before its menu exists, a state OnLoop1 covers by testing menu. Load runs
// last, on the finished object.
void threadLoadFunc() {
    gpMapprgPhoto = new CMapprgPhoto;
    gpMapprgPhoto->menu = new MENU_PHOTO::CMenuPhoto;
    gpMapprgPhoto->menu->Load();
}
}  // namespace

CMapprgPhoto* Photo_Holder() { return gpMapprgPhoto; }

void CMapprgPhoto::OnLoop1() {
    if (menu == nullptr) return;
    menu->pTask->Update();
    // A nonzero stop holds the script and the sprites, while the task stack above still runs.
    if (!menu->stop) {
        menu->EventExec();
        menu->AllExec();
    }
    // With the abort flag set, an empty stack does not start the successor.
    if (!(app_wk.flag2 & APPF2_ABORT) && menu->pTask->IsEmpty()) Photo_Successor();
}

void mpprg_photo(int step) {
    switch (step) {
    case MAPPRG_DATASET: app_wk.loader_a = threadLoadFunc; break;
    case MAPPRG_TOPLOOP:
        if (gpMapprgPhoto != nullptr) gpMapprgPhoto->menu->OnTopLoop();
        break;
    case MAPPRG_EXEC:
        if (gpMapprgPhoto != nullptr) gpMapprgPhoto->OnLoop1();
        break;
    case MAPPRG_DRAW:
        if (gpMapprgPhoto != nullptr) gpMapprgPhoto->menu->OnLoop3();
        break;
    case MAPPRG_CLEANUP:
        if (gpMapprgPhoto != nullptr) {
            // OnExit needs the menu alive, so it precedes the deletes; the menu goes before its
            // holder, and the null pointer then turns the other steps into no-ops.
            gpMapprgPhoto->menu->OnExit();
            delete gpMapprgPhoto->menu;
            delete gpMapprgPhoto;
            gpMapprgPhoto = nullptr;
        }
        break;
    default: break;
    }
}
