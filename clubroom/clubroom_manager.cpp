// The club room's manager: its life cycle and the loads on the program loader thread.
#include "clubroom/clubroom_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/Facial.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "colli/Quater.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_pad.h"
#include "library/wii_sound.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/UtilityKit.h"

// Runs the club room scene, from creating its single instance, through loading and set-up, to
// per-frame picking, sound and item animation and the final teardown. Map type, room type and
// season, settled before the loads, pick the resource blocks, item kinds, shadow colour and music.
// The load functions register resources through this instance, and the later ones clear busy flags
// when they finish. The working order is create, registLoad, preMain, the per-frame methods,
// terminate and then release, because each stage uses what the one before it left in the members.
// The cursor hit found by chkCursorHit3DObject feeds execItem, while the river time advanced by
// execMap feeds soundRule.
ClubroomManager* ClubroomManager::s_pInstance = nullptr;

// The row is chosen by map type (0, or anything else) and the column by a player's motion kind
// 0-5, so loadCommon registers a whole row at once and actorUseMotionSetting picks one entry from
// it.
const s32 ClubroomManager::s_playerAnmTbl[2][6] = {{35, 36, 37, 38, 39, 40}, {58, 59, 60, 61, 62, 63}};
// Pairs of coach id and animation id, searched by anm_of: coach 203 gives animation 42.
const s32 ClubroomManager::s_kantokuAnmDef[9][2] = {{202, 43}, {203, 42}, {201, 41}, {200, 44}, {281, 45},
                                                   {282, 46}, {406, 47}, {407, 48}, {408, 49}};
const s32 ClubroomManager::s_managerAnmDef[8][2] = {{195, 52}, {196, 51}, {197, 53}, {198, 50},
                                                   {278, 54}, {279, 55}, {280, 56}, {199, 57}};
const s32 ClubroomManager::s_medalModelTbl[4] = {4088, 4085, 4087, 4086};

namespace {

using EM = ClubroomEventManager;

// The first array is indexed by season and serves map type 0; the single river block replaces it
// for other map types, whatever the season.
constexpr u32 kSeasonObjBlock[4] = {331780, 331781, 331782, 331783}, kRiverObjBlock = 331788;
// Indexed by season and opened for map type 0, the one map that has room items and food.
constexpr u32 kSeasonItemBlock[4] = {331784, 331785, 331786, 331787};
// The joint items' kinds by slot: kind k fills slots kJointFirst[k] .. kJointFirst[k + 1] - 1.
constexpr int kJointFirst[12] = {0, 1, 3, 7, 11, 13, 15, 17, 25, 29, 33, 35};
// Room type and season of the program entries 0-8.
constexpr s32 kEntryRoomType[9] = {1, 1, 1, 1, 0, 0, 0, 0, 0};
// Read together with kEntryRoomType: entry 2 is room type 1 in season 2, and entry 8 gives the
// same pair as entry 5.
constexpr s32 kEntrySeason[9] = {0, 1, 2, 3, 0, 1, 2, 3, 1};

SV_TEAM_INFO& team() { return g_Savedata_Usr.team; }

// The tobrin's next idle: its rest animation's length, five or fifteen times.
f32 tobrin_next_idle(const ClubroomItem& t) { return f32(t.getAnmFrameMax(ClubroomItem::ANM_CHR)) * (klvRndi(0, 1) ? 15.0f : 5.0f); }

// Linear search that answers -1 for an id outside the table, which loadCommon takes as no
// animation to register.
int anm_of(const s32 (*tbl)[2], int n, int id) {
    for (int i = 0; i < n; i++)
        if (tbl[i][0] == id) return tbl[i][1];
    return -1;
}

// The j of a body block: the first index 0-5 where one of the team's two room body lists of the
// kit (the second tested first) holds the model, 0x10 when none does, 0 without either list.
u32 body_index(int teamId, bool secondKit, int model) {
    // A missing table or a team number out of range ends here, so the row pointer below is built
    // from a valid index.
    if (app_wk.body_tbl == nullptr || teamId < 0 || teamId >= TEAM_NUM) return 0;
    const be<s32>* row = reinterpret_cast<const be<s32>*>(app_wk.body_tbl + 100 * teamId);
    const int u = secondKit ? 1 : 0;
    // The first kit reads words 12 and 13 of the row, the second kit words 18 and 19. A value of 0
    // or less means that the list does not exist.
    const s32 first = row[12 + 6 * u], second = row[13 + 6 * u];
    if (first <= 0 && second <= 0) return 0;
    for (int j = 0; j < 6; j++) {
        // Both lists are compared at the same j before moving on, so the lowest index wins over
        // the choice of list. A model equal to GameParam(second + 2) gives 2 unless index 0 or 1
        // of either list matched earlier.
        if (second > 0 && GameParam(second + j) == model) return u32(j);
        if (first > 0 && GameParam(first + j) == model) return u32(j);
    }
    return 0x10;
}

}  // namespace

// An actor counts as unfinished while its model is reloading or loading, or while a load is still
// pending. Other states pass, so a slot without a model does not hold the answer at false.
bool ClubroomManager::isAllActorLoaded() {
    for (const ClubroomActor& a : m_actor) {
        const int st = a.getModelState();
        if (st == ClubroomActor::MODEL_RELOAD || st == ClubroomActor::MODEL_LOADING || a.isLoadPending()) return false;
    }
    return true;
}

// ---- life cycle ----

void ClubroomManager::create() {
    ClubroomManager* m = new (std::nothrow) ClubroomManager;
    if (m == nullptr) app_err_prt("ClubroomManager: no memory\n");
    // The pointer is published before initialize runs, so code called from there can already reach
    // the instance.
    s_pInstance = m;
    m->initialize();
    cprintf("ClubroomManager Size[%d]\n\n\n", int(sizeof(ClubroomManager)));
}

// Frees the object and clears the pointer, which makes getInstance checks in the loader functions
// fail cleanly afterwards. It does not call terminate itself, so that has to come first while the
// members still exist.
void ClubroomManager::release() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

void ClubroomManager::initialize() {
    // 1.
    m_pFacialMgr = new cFacialManager;
    m_map.initialize();
    m_camera.initialize();
    m_menu.initialize();
    NSClubroomMenu::ChildMenu_TexInit();
    // The definitions are cleared before the actors receive pointers into them; a player id of 0
    // is what has_player reads as an empty slot.
    std::memset(static_cast<void*>(m_def), 0, sizeof m_def);
    // 2. the members with a player first, then the staff, then the empty slots
    int k = 0;
    // k runs on across both passes, so each slot gets its own definition and the filled ones take
    // the lowest entries. With players in slots 0 and 2 alone, those get m_def[0] and m_def[1],
    // the two staff slots m_def[2] and m_def[3], and slot 1 m_def[4]. Code must therefore go
    // through the actor's def pointer and not index m_def by slot.
    for (int pass = 0; pass < 2; pass++)
        for (int s = 0; s < kActors; s++) {
            const bool filled = s >= kPlayers || s32(team().member[s].player.get()) >= 1;
            if (filled != (pass == 0)) continue;
            m_actor[s].initialize(this, m_pFacialMgr, s, &m_def[k++], 0);
        }
    // 3.
    for (ClubroomItem& i : m_roomItem) i.initialize(nullptr);
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_food})
        i->initialize(nullptr);
    m_tobrin.initialize(this);
    for (ClubroomItem& i : m_trophy) i.initialize(nullptr);
    for (ClubroomItem& i : m_jointItem) i.initialize(nullptr);
    resetItem();
    // 4.
    m_bExit = 0;
    m_mapType = 0;
    m_possetNo = -1;
    m_hitObject = -1;
    m_actorVariant = 0;
    m_bLoadBusy = 0;
    m_bItemLoadBusy = 0;
    m_bEventItem = 0;
    m_foodType = -1;
    m_riverTime = -1;
    m_riverTimeCount = 0;
    m_syugyoState = 0;
    for (f32& p : m_riverPos) p = 0.0f;
    m_riverHalf[0] = m_riverHalf[1] = 1.0f;
    m_riverPrevFrame = 0.0f;
    m_pTrainingParamTbl = nullptr;
    m_mode = UtilityKit::CModeSwitch();
    m_bgmRestartTimer = -1.0f;
    m_bgmType = m_envSeType = -1;
    // Each pair holds a sound id and its play handle, and -1 in both marks the entry as free.
    for (auto& se : m_loopSe) se[0] = se[1] = -1;
    m_signboardEffect.initialize();
    // 5.-6. the room of the program entry (the entry the event manager's label chose)
    const int e = cur_mapl >= 0 && cur_mapl < 9 ? cur_mapl : 5;
    m_roomType = kEntryRoomType[e];
    m_season = kEntrySeason[e];
    // The event manager gets the same room type and season, since later choices such as the start
    // arrangement are made on its side.
    EM::setRoomType(m_roomType);
    EM::setSeason(m_season);
    EM::keepSaveData();
    // The debug request is copied into the member and then cleared in the event manager, so it
    // holds for this instance and has to be set again for the next one.
    m_bDbgIn = EM::isDbgIn() ? 1 : 0;
    EM::setDbgIn(false);
}

// Nothing is loaded here: the function pointer is stored for the loader, which then reaches the
// instance through threadLoadFuncInit.
void ClubroomManager::registLoad() { app_wk.loader_a = threadLoadFuncInit; }

const u8* ClubroomTrainingParam_Check(const void* blk, u32 size) { return DCSectionChecked(blk, size, 40107, 0, 4); }

// The order matters. The event manager's data comes first, then the map type, then the arrangement
// number made from it, and then loadCommon, whose item step asks whether that arrangement uses
// event items. registStaff must follow registPlayers, which resets the counters that both of them
// advance.
void ClubroomManager::registLoadThreadInit() {
    // 1.
    klvMcbOpen(0x50000);
    m_menu.registLoad();
    klvMcbClose();
    m_menu.registLoad2();
    // 2.
    klvMcbOpen(0x50005);
    loadWazaStr();
    m_pFacialMgr->Regist();
    ClubroomEffect::initAll();
    EM::loadResData();
    roombodylist_load();
    u32 size = 0;
    // DCLoad fills in size, and the checked pointer is what the member keeps, not the raw one.
    void* training = DCLoad(40107, -1, &size);
    m_pTrainingParamTbl = ClubroomTrainingParam_Check(training, size);
    klvMcbClose();
    // 3.
    m_mapType = EM::getStartMapType();
    EM::resetStartMapType();
    // 4.
    MenuWork_ResetFromRoom();
    SNDLoadSEGrpMenu();
    SNDLoadSEGrpRoom(m_mapType == 0);
    // 5.
    EM::checkSpecialPossetFromParam();
    // The debug number is used when the debug flag was set at initialize and the number is 0 or
    // more; otherwise the event manager picks one for this map and room.
    m_possetNo = m_bDbgIn && EM::getDbgPossetNo() >= 0 ? EM::getDbgPossetNo() : EM::makePossetNo(m_mapType, m_roomType);
    // 6.
    loadCommon(true, true);
    // 7.-9.
    registPlayers();
    registStaff();
    // 10. the medals the match board presents
    klvMcbOpen(0x55000u);
    for (s32 id : s_medalModelTbl) MDLRegist(id);
    klvMcbClose();
}

// Works in two stages: first it fills the definitions from the save data, then it gathers the head
// and body models, sorts them by block and registers them. The body block depends on the dressed
// definition, so the stages cannot be merged without care.
void ClubroomManager::registPlayers() {
    // 7. the definitions
    for (int s = 0; s < kPlayers; s++) {
        const SV_TEAM_MEMBER& m = team().member[s];
        PLAYER_DEF* d = m_actor[s].def;
        const s32 id = s32(m.player.get());
        // An empty slot gets a zeroed definition, so its player id is 0 and the registration loop
        // below passes over it.
        if (id < 1) {
            std::memset(static_cast<void*>(d), 0, sizeof *d);
            cprintf("none regist char[%d]", s);
            continue;
        }
        const PLAYER_DEF* base = UtilityKit::getPlayerDefAddrBase(id);
        // For an id without base data the definition is left as it was, so the slot is not
        // dressed.
        if (base == nullptr) continue;
        *d = *base;
        // These fields have to be written after the whole-structure copy, which would overwrite
        // them. The team number comes from the member's saved body and decides whose clothes are
        // looked up next.
        d->ply_id = id;
        d->number = m.number.get();
        d->team_id = m.body.get();
        // the member's own team's clothes
        const TEAM_DEF* t = getTeamDef(d->team_id, 0);
        const s32 flags = m.flags.get();
        // Bit 0x2 turns the second argument from 31 to 0, and bit 0x4 selects the second kit.
        // Flags of 4 give 31 and 1. The same 0x4 bit is used again for the body block below and
        // for generatePlayer in preMainCommon, and the three must agree.
        SetTeamDefToBodyExDirect(d, (flags & 0x2) ? 0 : 31, (flags & 0x4) ? 1 : 0, t);
    }
    // 8. heads and bodies by block, ascending
    m_charRegistNum = 0;
    // Counts the blocks opened for characters; registStaff adds its own to it.
    m_charBlockOpens = 0;
    for (int s = 0; s < kPlayers; s++) {
        const PLAYER_DEF* d = m_actor[s].def;
        if (d->ply_id <= 0) continue;
        const bool second = (team().member[s].flags.get() & 0x4) != 0;
        // The head's block is derived from the player id, and the id is passed on to CHRRegist as
        // its second argument; bodies pass 0 there.
        m_charRegist[m_charRegistNum++] = {0x18200u + u32(s32(d->ply_id)), d->face_mdl[0], d->ply_id};
        // The block number packs the kit into the base, the team into the next bits and the body
        // index into the low byte. Team 3 in the second kit with index 2 gives 0x180000 + 0x300 +
        // 2 = 0x180302. Two members with the same body therefore get the same block.
        const u32 block = (second ? 0x180000u : 0x100000u) + u32(s32(d->team_id)) * 256 + body_index(d->team_id, second, d->body_mdl);
        m_charRegist[m_charRegistNum++] = {block, d->body_mdl, 0};
    }
    // A plain exchange sort is enough for two entries per player. It brings equal block numbers
    // together, so the loop below opens a shared block once; the order inside one block is not
    // kept.
    for (int i = 0; i < m_charRegistNum; i++)
        for (int j = i + 1; j < m_charRegistNum; j++)
            if (m_charRegist[j].block < m_charRegist[i].block) std::swap(m_charRegist[i], m_charRegist[j]);
    // The motion flags are written to the body's model entry before that body is registered below.
    for (int s = 0; s < kPlayers; s++) actorUseMotionSetting(s);
    // 0 stands for no open block. It cannot clash with a real one, since the numbers gathered
    // above start beyond 0x18200.
    u32 open = 0;
    for (int i = 0; i < m_charRegistNum; i++) {
        const CharRegist& r = m_charRegist[i];
        // The previous block is closed before the next is opened, and a run of entries with the
        // same number stays inside one open block.
        if (r.block != open) {
            if (open != 0) klvMcbClose();
            klvMcbOpen(r.block);
            m_charBlockOpens++;
            open = r.block;
        }
        CHRRegist(r.first, r.second);
    }
    // Closes the last block of the loop; with no players at all nothing was opened and nothing is
    // closed.
    if (open != 0) klvMcbClose();
}

// Staff skip the sorted list: their models are registered on the spot, and the entries added to
// m_charRegist are a record of that.
void ClubroomManager::registStaff() {
    // 9. the coach and the manager, each from its own block
    const s32 ids[2] = {team().coach.get(), team().manager.get()};
    for (int k = 0; k < 2; k++) {
        // k = 0 is the coach in the first slot after the players, and k = 1 the manager in the
        // next one.
        const int s = kPlayers + k;
        PLAYER_DEF* d = m_actor[s].def;
        // An id of 0 or less, or one without base data, leaves the slot's definition zeroed, and
        // the actor then counts as absent.
        const PLAYER_DEF* base = ids[k] > 0 ? UtilityKit::getPlayerDefAddrBase(ids[k]) : nullptr;
        if (base == nullptr) continue;
        const int body = ClubroomActor::getKantokuAndManagerBodyID(ids[k]);
        *d = *base;
        d->ply_id = ids[k];
        // -1 means no special body, so the team number from the base data stays.
        if (body != -1) d->team_id = body;
        SetTeamDefToBody(d, d->number, 0, getTeamDef(d->team_id, 0));
        // For a staff slot this sets the indoor flags whatever the map type, because the other
        // branch is limited to players.
        actorUseMotionSetting(s);
        const u32 block = 0x1C0000u + u32(ids[k]);
        klvMcbOpen(block);
        m_charBlockOpens++;
        m_charRegist[m_charRegistNum++] = {block, d->face_mdl[0], 0};
        m_charRegist[m_charRegistNum++] = {block, d->body_mdl, 0};
        // Model numbers of 0 or less mean no model and are not registered.
        if (d->face_mdl[0] > 0) MDLRegist(d->face_mdl[0]);
        if (d->body_mdl > 0) MDLRegist(d->body_mdl);
        klvMcbClose();
    }
}

// The first load passes true for both arguments. A change of place reloads the player animations,
// which depend on the map type, and a change of season passes false for both, because the
// animations do not depend on the season.
void ClubroomManager::loadCommon(bool first, bool anims) {
    // 1.
    m_map.regist(m_mapType, m_roomType, m_season);
    // 2.
    if (first || anims) {
        // Block 0x1C002 serves map type 0 and 0x1C003 the others, matching the two rows of
        // s_playerAnmTbl.
        klvMcbOpen(0x1C002u + (m_mapType != 0 ? 1u : 0u));
        for (s32 id : s_playerAnmTbl[m_mapType != 0 ? 1 : 0]) ANMRegist(id);
        if (first) {
            // The animations of the coach and the manager do not vary with the map, so they are
            // registered on the first load alone; an id missing from its table gives -1 and is
            // skipped.
            const int c = anm_of(s_kantokuAnmDef, 9, team().coach.get()), m = anm_of(s_managerAnmDef, 8, team().manager.get());
            if (c >= 0) ANMRegist(c);
            if (m >= 0) ANMRegist(m);
        }
        klvMcbClose();
    }
    // 3.
    registLoadThreadItem();
    // 4.
    const int mt = m_mapType != 0 ? 1 : 0;
    // Opened after registLoadThreadItem has closed its own block, so the two do not nest.
    klvMcbOpen(mt == 0 ? kSeasonObjBlock[m_season] : kRiverObjBlock);
    m_calendar.regist(ClubroomItem::getCalendarKind(mt, m_season));
    m_itemBox.regist(ClubroomItem::getIBoxKind(mt));
    m_uniformRack.regist(ClubroomItem::getUniformKind(mt));
    m_emblem.regist(ClubroomItem::getEmblemKind(mt));
    m_signboard.regist(ClubroomItem::getSignboardKind(mt));
    m_notePC.regist(ClubroomItem::getNotePCKind(mt));
    m_tobrin.regist(ClubroomItem::getTobrinKind(mt));
    // The joint items stay registered across changes of place and season, as releaseCommon leaves
    // them alone and terminate frees them. The inner loop gives one kind to a run of slots: kind 2
    // goes to slots 3 to 6.
    if (first || (app_wk.flag & 0x10000000u))
        for (int k = 0; k < 11; k++)
            for (int n = kJointFirst[k]; n < kJointFirst[k + 1]; n++) m_jointItem[n].regist(ClubroomItem::getJointItemKind(k));
    klvMcbClose();
    // 5.
    if (mt == 0) {
        // Trophies are registered for map type 0 alone, and their kind depends on the class the
        // event manager reports for each index.
        klvMcbOpen(0x3C000);
        for (int i = 0; i < ClubroomItem::TROPHIES; i++) m_trophy[i].regist(ClubroomItem::getTrophyKind(0, EM::getTrophyClass(i), i));
        klvMcbClose();
    }
}

// Serves both loadCommon and threadLoadFuncItem, so the room items can be loaded again without
// touching the rest of the room.
void ClubroomManager::registLoadThreadItem() {
    // Depends on m_possetNo, which must be set before this runs. The flag is kept because
    // placeItems needs the same answer when it chooses the items' effects.
    m_bEventItem = EM::isUseEventItem(m_possetNo) ? 1 : 0;
    if (m_mapType == 0) {
        klvMcbOpen(kSeasonItemBlock[m_season]);
        for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++)
            m_roomItem[i].regist(ClubroomItem::getItemKind(0, m_roomType, m_season, i, m_bEventItem != 0));
        // In a debug start a table object number of 0 or more replaces the food that the room,
        // season and event flag would give. The result is stored so that placeItems can pick the
        // matching steam effect.
        const int type = m_bDbgIn && EM::getDbgTableOnObject() >= 0 ? EM::getDbgTableOnObject()
                                                                       : ClubroomItem::getFoodType(0, m_roomType, m_season, m_bEventItem != 0);
        m_food.regist(ClubroomItem::getFoodKind(type));
        m_foodType = type;
        klvMcbClose();
    }
    // Cleared last, once the block is closed, so a reader that sees 0 knows the registration is
    // over. It is cleared for other map types too, where there was nothing to load.
    m_bItemLoadBusy = 0;
}

// Sets up what outlives a change of place, the staff and the joint items, and leaves the
// map-dependent part to preMainCommon. terminate and releaseCommon divide the teardown in the same
// way.
void ClubroomManager::preMain() {
    // 1.
    Shadow_InitOffset();
    // Slots 16 and 17 are the coach and the manager; the 0 is the kit argument, which for players
    // comes from their saved flags.
    m_actor[16].generatePlayer(0);
    m_actor[17].generatePlayer(0);
    // Items that characters hold are generated in advance and kept hidden. relAttachItem puts them
    // back into this hidden state after use.
    for (ClubroomItem& j : m_jointItem) {
        j.generate(false);
        j.initializePosition();
        j.setForceNoDraw(true);
        if (j.getWork() != nullptr && j.getWork()->disp != nullptr) j.getWork()->disp->flag |= 0x4000;
    }
    // 2.
    makeCharPosset(m_possetNo);
    preMainCommon(true);
    // 3.
    m_mode = UtilityKit::CModeSwitch();
    // A next mode other than -1 is a pending change, and chkCursorHit3DObject does no picking
    // until it has been taken.
    m_mode.lNextMode = 0;
    m_bPause = 0;
    m_menuViewKind = 0;
    m_saved = SavedActor();
    // 4.
    Shadow_InitTexDrawOrtho();
    // Equal parts of 1/sqrt(3) make a direction of length 1, since the three squares add up to 1.
    const f32 l = 1.0f / std::sqrt(3.0f);
    klvwk.light_dir[0] = klvwk.light_dir[1] = klvwk.light_dir[2] = l;
    klvwk.light_col = 0x404040u;
    // the room has no scene animation: the library lights it from this light every frame (the
    // menu camera turns light 0 with the view)
    klvwk.mode &= u16(~0x10u);
    m_camera.changeMap(m_mapType);
    appFadeIn(30);
}

// Builds the room in dependency order: the map first, because nodes are looked up in it, then
// actors and items, then positions, and last the actions, which place the actors on nodes.
void ClubroomManager::preMainCommon(bool players) {
    // 1.
    m_map.generate();
    // -1 means there is no river time, so the sound choices fall back to the season and execMap
    // stops after updating the map.
    m_riverTime = -1;
    m_riverTimeCount = 0;
    m_riverPrevFrame = 0.0f;
    if (m_mapType != 0) {
        m_riverTime = klvRndi(0, 2);
        // Room parameters 29, 32 and 35 hold the start frames of river times 0, 1 and 2, so the
        // animation begins at the start of the time drawn above.
        m_map.setAnmFrame(-1, 1, float(EM::getRoomParam(29 + 3 * m_riverTime)));
        const ClubroomMap::Node* s2 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 2);
        const ClubroomMap::Node* s4 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 4);
        const ClubroomMap::Node* s3 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 3);
        const ClubroomMap::Node* s1 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 1);
        // The first two positions are y values and the last two x values. execMap relies on this
        // order when it compares them with the camera.
        m_riverPos[0] = s2->y, m_riverPos[1] = s4->y, m_riverPos[2] = s3->x, m_riverPos[3] = s1->x;
        // Half the distance between opposite sound nodes, index 0 for x and 1 for y. The minimum
        // of 1 keeps the division in execMap away from zero when two nodes coincide.
        m_riverHalf[0] = std::fmax(1.0f, std::fabs(m_riverPos[3] - m_riverPos[2]) * 0.5f);
        m_riverHalf[1] = std::fmax(1.0f, std::fabs(m_riverPos[1] - m_riverPos[0]) * 0.5f);
    }
    // 2.
    Shadow_InitOffset();
    // Shifts bit 0x4 of the flags down to 0 or 1, the kit whose body registPlayers loaded.
    if (players)
        for (int s = 0; s < kPlayers; s++) m_actor[s].generatePlayer((team().member[s].flags.get() >> 2) & 1);
    // 3.
    for (ClubroomActor& a : m_actor) {
        a.premain();
        if (a.getWork() != nullptr) Shadow_SetRGBA(a.getWork(), getShadowColorRGBA());
    }
    // 4.
    for (ClubroomItem* i : {&m_food}) {
        i->generate(false);
        if (i->getWork() != nullptr && i->getWork()->disp != nullptr) i->getWork()->disp->flag |= 0x4000;
    }
    for (ClubroomItem& i : m_roomItem) {
        i.generate(false);
        if (i.getWork() != nullptr && i.getWork()->disp != nullptr) i.getWork()->disp->flag |= 0x4000;
    }
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_signboard, &m_notePC}) i->generate(false);
    m_emblem.generate(false);
    // The texture swap needs the emblem's display object, so it has to wait for generate.
    if (m_emblem.isGenerate()) changeEmblemTexture();
    m_tobrin.generate(true);
    if (m_tobrin.getWork() != nullptr && m_tobrin.getWork()->disp != nullptr) m_tobrin.getWork()->disp->flag |= 0x4000;
    for (ClubroomItem& t : m_trophy) t.generate(false);
    // 5.
    m_selectActor = -1;
    m_hitObject = -1;
    // Run again after initialize, now on the generated models. It must come before the actions
    // restart, because it clears the record of which joint items are in use.
    resetItem();
    resetItemPosition();
    // Drawn once for the whole room, so all actors take their places from the same variant.
    m_actorVariant = klvRndi(0, 1);
    for (int s = 0; s < kActors; s++) restartActorAction(s);
    setAll3DModelDrawOnOff(true);
    setCircleShadowDraw(true);
    physRestart();
    // 6.
    if (m_mapType == 0 && EM::getBstStartUpMode() == BST_STARTUP_NONE) {
        if (!Savedata_ChkFlag(3283) && Savedata_ChkFlag(1)) Savedata_SetFlag(3283, true);
        long items = 0;
        // Flag 3279 is set as soon as the team owns at least one of items 18 to 24.
        for (int i = 18; i <= 24; i++) items += Savedata_GetItemNum(i);
        if (!Savedata_ChkFlag(3279) && items > 0) Savedata_SetFlag(3279, true);
        if (!Savedata_ChkFlag(3284) && Savedata_ChkFlag(3283)) EM::setBstStartUpMode(BST_STARTUP_5);
        else if (!Savedata_ChkFlag(3280) && Savedata_ChkFlag(3279)) EM::setBstStartUpMode(BST_STARTUP_4);
        else if (Savedata_ChkFlag(3281) && !Savedata_ChkFlag(3282)) EM::setBstStartUpMode(BST_STARTUP_6);
    }
}

void ClubroomManager::resetItem() {
    for (ClubroomItem& i : m_roomItem) i.setDraw(true);
    for (ClubroomItem& t : m_trophy) t.setDraw(true);
    // This frees the slot numbers but does not detach or hide the items themselves, which is the
    // work of relAttachItem.
    m_jointItemUseMask = 0;
    m_itemAnm = ItemAnm();
    // These items rest until execItem moves them in answer to the cursor.
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_signboard}) i->setAnm(ClubroomItem::ANM_CHR, 0, 0.0f, 0.0f);
    for (int k = 0; k < ClubroomItem::ANM_KINDS; k++) m_notePC.setAnm(k, 0, 0.0f, 0.0f);
    m_tobrin.setAnm(ClubroomItem::ANM_CHR, 0, 1.0f, 0.0f);
    m_tobrin.setAnm(ClubroomItem::ANM_SRT, 0, 0.0f, 1.0f);
    // Read after the rest animation has been set, since the wait is a multiple of its length: 60
    // frames give a wait of 300 or 900.
    m_itemAnm.tobrinNext = tobrin_next_idle(m_tobrin);
}

void ClubroomManager::resetItemPosition() { placeItems(); }

void ClubroomManager::placeItems() {
    // Leaves an item where it is when the map has no such node, the node has no name or the item
    // was not generated, so it can be called for all slots alike.
    auto place = [&](ClubroomItem& it, int type, int i) {
        const ClubroomMap::Node* n = m_map.getObjectNode(type, i);
        if (n == nullptr || n->name[0] == '\0' || !it.isGenerate()) return;
        it.setPos(n->x, n->y, n->z);
        it.setDirection(n->facing);
    };
    for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++) place(m_roomItem[i], ClubroomMap::NODE_ITEM, i);
    // The position in this array is the node index on the map, so the order must not change: index
    // 4 puts the signboard on special item node 4.
    ClubroomItem* special[8] = {&m_calendar, &m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_food, &m_tobrin};
    for (int i = 0; i < 8; i++) place(*special[i], ClubroomMap::NODE_SPITEM, i);
    for (int i = 0; i < ClubroomItem::TROPHIES; i++) place(m_trophy[i], ClubroomMap::NODE_TROPHY, i);
    // the food's steam and the room items' effects at their places
    const colli::_Vec3D food{m_food.getPosX(), m_food.getPosY(), m_food.getPosZ()};
    // An effect id below 0 means that none is running. The test keeps a repeated call from
    // starting a second one on the same item.
    if (m_food.isGenerate() && m_food.effect().getId() < 0)
        m_food.effect().generate(ClubroomItem::getFoodEffKind(m_foodType), false, nullptr, &food, 0.0f);
    for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++) {
        ClubroomItem& it = m_roomItem[i];
        if (!it.isGenerate() || it.effect().getId() >= 0) continue;
        // Read after the placing above, so the effect starts at the item's new position.
        const colli::_Vec3D at{it.getPosX(), it.getPosY(), it.getPosZ()};
        it.effect().generate(ClubroomItem::getItemEffKind(0, m_roomType, m_season, i, m_bEventItem != 0), false, nullptr, &at, 0.0f);
    }
}

void ClubroomManager::draw() { m_menu.draw(); }

void ClubroomManager::terminate() {
    // The common part goes first with the full flag, then the staff and joint items that it leaves
    // alone.
    releaseCommon(true);
    for (int s = kPlayers; s < kActors; s++) m_actor[s].release(true);
    for (ClubroomItem& j : m_jointItem) j.release();
    ClubroomEffect::termAll();
    Shadow_CleanupTexDrawOrtho();
    m_menu.terminate();
    // The actors were given this pointer in initialize, so the facial manager is deleted after all
    // of them have been released.
    delete m_pFacialMgr;
    m_pFacialMgr = nullptr;
    relWazaStr();
    EM::releaseResData();
    m_pTrainingParamTbl = nullptr;
    NSClubroomMenu::ChildMenu_TexRel();
}

// Without full, the players, their animations and the special items other than the calendar stay
// loaded. The calendar goes either way, because its kind depends on the season, as do the room
// items and the food.
void ClubroomManager::releaseCommon(bool full) {
    freeChangeTexure(true);
    if (full) SNDUnloadSEGrp();
    m_map.releaseMap();
    if (full) {
        for (s32 id : s_playerAnmTbl[0]) ANMRelease(id);
        for (s32 id : s_playerAnmTbl[1]) ANMRelease(id);
        for (int s = 0; s < kPlayers; s++) m_actor[s].release(false);
    }
    for (ClubroomItem& i : m_roomItem) i.release();
    m_food.release();
    m_foodType = -1;
    m_calendar.release();
    if (full) {
        for (ClubroomItem* i : {&m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_tobrin}) i->release();
        for (ClubroomItem& t : m_trophy) t.release();
    }
    m_itemBox.effect().release();
    m_signboardEffect.release();
}

// The argument makes no difference: the three slot ranges are walked with both ends included, and
// slots that are not in use are passed over.
void ClubroomManager::freeChangeTexure(bool) {
    NSClubroomMenu::ChildMenu_TexFreeAll();
    for (int p = 43; p <= 50; p++)
        if (TEX_isUse(p)) TEXFree(p);
    for (int p = 133; p <= 157; p++)
        if (TEX_isUse(p)) TEXFree(p);
    for (int p = 82; p <= 117; p++)
        if (TEX_isUse(p)) TEXFree(p);
}

// ---- the loader functions ----

void threadLoadFuncInit() {
    // With no instance the load is skipped; release clears the pointer that is tested here.
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->registLoadThreadInit();
}
void threadLoadFuncPlaceChange() {
    ClubroomManager* m = ClubroomManager::getInstance();
    if (m == nullptr) return;
    m->loadCommon(false, true);
    // Cleared after loadCommon has returned, so whoever waits on the flag sees the whole load
    // finished.
    m->m_bLoadBusy = u8(0);
}
void threadLoadFuncSeasonChange() {
    ClubroomManager* m = ClubroomManager::getInstance();
    if (m == nullptr) return;
    m->loadCommon(false, false);
    m->m_bLoadBusy = u8(0);
}
void threadLoadFuncItem() {
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->registLoadThreadItem();
}

// ---- actors, shadows and held items ----

namespace {

// The pad bit of each key row for a Classic Controller, a Nunchuk and a Wii Remote alone.
constexpr u32 kKeyTbl[9][3] = {{0x80000, 0x80000, 0x80000}, {0x80, 0x10000, 0x10}, {2, 2, 2},
                               {0x10, 0x10, 0x8000},        {0x40000, 0x40000, 0x40000}, {0x80, 0x10000, 0x10},
                               {0x40, 0x20000, 0x20},       {0x40, 0x20000, 0x20},       {0x2000, 0x2000, 0x2000}};
// The cloth-change background by map and room type.
constexpr s32 kChangeClothBG[2][2] = {{30213, 30214}, {30215, 30215}};

// Needs both a definition and a player id above 0, so zeroed definitions count as empty.
bool has_player(const ClubroomActor& a) { return a.def != nullptr && s32(a.def->ply_id) > 0; }

}  // namespace

// Puts an actor back to its starting place and action. It clears held items and head-turn state
// first, then takes the action, node and facing from the arrangement data, lets debug values
// replace them, and passes the result to the actor.
void ClubroomManager::restartActorAction(int slot) {
    if (slot < 0 || slot >= kActors || !has_player(m_actor[slot]) || !EM::isResData()) return;
    ClubroomActor& a = m_actor[slot];
    a.detachItemAll();
    UtilityKit::stKubifuriWork& k = a.kubifuri();
    colli::Quater_Init(&k.quat);
    k.axis[0] = k.axis[1] = 0.0f, k.axis[2] = 1.0f;
    k.weight = -1.0f;
    k.flag &= ~u32(UtilityKit::stKubifuriWork::FLAG_TURNED);
    int action = 0, node = 0, facing = 0, selector = 0, script = -1;
    // The out values depend on the slot and the room-wide variant; node is an index among the
    // map's position nodes.
    EM::settingCharPossetData(slot, m_actorVariant, &action, &node, &facing, &selector, &script);
    const ClubroomMap::Node* n = m_map.getObjectNode(ClubroomMap::NODE_POS, node);
    if (m_bDbgIn) {
        // -1000 means no forced facing, as 0 and negative angles can be meant as real values. For
        // actions the matching mark is -1.
        if (EM::getForceCharRotationDeg() != -1000) facing = EM::getForceCharRotationDeg();
        const int* forced = slot == 16 ? EM::getForceActKantoku() : slot == 17 ? EM::getForceActManager() : EM::getForceActPlayer();
        if (forced != nullptr && *forced != -1) action = *forced;
    }
    // An action of -1 becomes action 0, so actionSetting does not receive -1.
    if (action == -1) action = 0;
    // If the position node is missing the actor is placed at the origin.
    const ClubroomActor::stActionDataInit init{this, action, n != nullptr ? n->x : 0.0f, n != nullptr ? n->y : 0.0f,
                                               n != nullptr ? n->z : 0.0f, facing, selector, script};
    a.actionSetting(&init);
}

void ClubroomManager::makeCharPosset(int set) {
    const bool forced = m_bDbgIn && EM::getDbgPossetNo() >= 0;
    cprintf("posset[%d] %s%s\n", set, EM::getChpossetName(set), forced ? " (forced)" : "");
    EM::makePossetData(set, m_bDbgIn != 0);
    // Reset after the data is made, so the player flags start afresh for this arrangement.
    EM::resetPossetPlayerFlag();
}

// Works on the body model's entry and not on the actor, so actors that share a body model share
// the setting.
void ClubroomManager::actorUseMotionSetting(int slot) {
    if (slot < 0 || slot >= kActors || m_actor[slot].def == nullptr) return;
    const PLAYER_DEF* d = m_actor[slot].def;
    PCHRDT* m = s32(d->body_mdl) > 0 ? MDLGet(d->body_mdl) : nullptr;
    if (m == nullptr) return;
    if (slot < kPlayers && m_mapType != 0) {
        // The bits 0x400 and 0x100 exclude each other: this branch swaps one way and the other
        // branch back, so the method can be run again after a change of place.
        m->flags = (m->flags.get() | 0x400u) & ~0x100u;
        const int motion = s32(d->motion_kind);
        // A motion kind outside 0-5 uses column 0: kind 2 gives animation 60, kind 9 gives 58.
        m->anm_b = s_playerAnmTbl[1][motion >= 0 && motion < 6 ? motion : 0];
    } else {
        m->flags = (m->flags.get() | 0x100u) & ~0x400u;
    }
}

// Saves the camera in all cases and the actor only if the slot is valid and has a player with a
// model. Otherwise slot stays -1, and loadActorState restores just the camera.
void ClubroomManager::saveActorState(int slot) {
    m_saved.valid = 1;
    for (int k = 0; k < 3; k++) m_saved.eye[k] = klvwk.cam_eye[k], m_saved.at[k] = klvwk.cam_trg[k];
    m_saved.fov = f32(klvwk.cam_fov);
    m_saved.slot = -1;
    if (slot < 0 || slot >= kActors || m_actor[slot].getWork() == nullptr || !has_player(m_actor[slot])) return;
    ClubroomActor& a = m_actor[slot];
    m_saved.slot = slot;
    m_saved.pos = a.getPos();
    m_saved.facing = a.getFacing();
    m_saved.action = a.action().getCurrent();
    m_saved.quat = a.kubifuri().quat;
    for (int k = 0; k < 3; k++) m_saved.look[k] = a.kubifuri().axis[k];
}

void ClubroomManager::loadActorState() {
    if (!m_saved.valid) return;
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = m_saved.eye[k], klvwk.cam_trg[k] = m_saved.at[k];
    klvwk.cam_fov = s32(m_saved.fov);
    const int s = m_saved.slot;
    // The actor is tested again because it may have been released or emptied since the save.
    if (s >= 0 && s < kActors && m_actor[s].getWork() != nullptr && has_player(m_actor[s])) {
        ClubroomActor& a = m_actor[s];
        a.setPos(m_saved.pos);
        a.setFacing(m_saved.facing);
        a.action().setReq(m_saved.action, 0, true);
        a.kubifuri().quat = m_saved.quat;
        for (int k = 0; k < 3; k++) a.kubifuri().axis[k] = m_saved.look[k];
        // The weight is set to 0 and not taken from the save, which does not store it.
        a.kubifuri().weight = 0.0f;
    }
    // A saved state can be restored once; a second call returns at the top.
    m_saved.valid = 0;
}

ClubroomActor* ClubroomManager::getActorFromPlayerID(int id) {
    const int i = getActorIdx(id);
    return i >= 0 ? &m_actor[i] : nullptr;
}

int ClubroomManager::getActorIdx(int id) {
    for (int s = 0; s < kActors; s++)
        if (m_actor[s].playerId == id) return s;
    return -1;
}

// For map type 0 the flag is ignored and the room type decides; elsewhere the flag chooses between
// two nodes.
int ClubroomManager::getWhiteBoardNearNode(bool flag) const {
    if (m_mapType != 0) return flag ? 61 : 62;
    return m_roomType == 1 ? 66 : 61;
}

u32 ClubroomManager::getShadowColorRGBA() const {
    if (!EM::isResData()) return 0;
    // Room parameters 1-4 hold the colours of the four seasons, 5-8 those for room type 1, and 9
    // the one for other map types. Season 2 in room type 1 reads parameter 7.
    return u32(EM::getRoomParam(m_mapType != 0 ? 9 : (m_roomType == 1 ? m_season + 5 : m_season + 1)));
}

// Turning shadows on also sets the colour again, so it follows the present map, room and season.
void ClubroomManager::setCircleShadowDraw(bool on) {
    auto one = [&](_PWORK* w) {
        if (w == nullptr) return;
        if (on) {
            Shadow_Enable(w);
            Shadow_SetRGBA(w, getShadowColorRGBA());
        } else {
            Shadow_Disable(w);
        }
    };
    for (ClubroomActor& a : m_actor) one(a.getWork());
    one(m_tobrin.getWork());
}

void ClubroomManager::setProjectionShadow(int, bool) {
    for (ClubroomActor& a : m_actor)
        if (a.getWork() != nullptr && a.getWork()->disp != nullptr) Shadow_ClrTexDrawOrtho(a.getWork()->disp);
    if (m_tobrin.getWork() != nullptr && m_tobrin.getWork()->disp != nullptr) Shadow_ClrTexDrawOrtho(m_tobrin.getWork()->disp);
}

void ClubroomManager::setAll3DModelDrawOnOff(bool on) {
    for (ClubroomActor& a : m_actor) a.setVisible(on);
    for (ClubroomItem& i : m_roomItem) i.setDraw(on);
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_food, &m_tobrin}) i->setDraw(on);
    for (ClubroomItem& t : m_trophy) t.setDraw(on);
    for (ClubroomItem& j : m_jointItem) j.setDraw(on);
    m_map.setDraw(on);
    klvEffDisp(on);
}

void ClubroomManager::setPause(bool pause, bool force) {
    // An unchanged state is skipped unless force is set. Forcing it applies the state again, which
    // also reaches objects generated since the last call.
    if (!force && u8(pause) == m_bPause) return;
    for (ClubroomActor& a : m_actor) a.setPause(pause);
    for (ClubroomItem& i : m_roomItem) i.setPause(pause);
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_food, &m_tobrin}) i->setPause(pause);
    for (ClubroomItem& t : m_trophy) t.setPause(pause);
    for (ClubroomItem& j : m_jointItem) j.setPause(pause);
    m_map.setPause(pause);
    klvEffPause(pause);
    m_bPause = pause ? 1 : 0;
}

// The strings are set up from each actor's second face model before updating is switched on, so
// the first update starts from the current models.
void ClubroomManager::physRestart() {
    for (ClubroomActor& a : m_actor)
        if (a.getWork() != nullptr && a.def != nullptr) colli::String_InitResNode(a.def->face_mdl[1]);
    colli::Cloth_Restart();
    colli::String_EnableUpdate();
    colli::Cloth_EnableUpdate();
}

// Takes the lowest free slot in the kind's range and marks it in the mask. Kind 3 owns slots 7 to
// 10, so with 7 in use it returns 8, and with all four in use -1. The caller gives the slot back
// through relAttachItem.
int ClubroomManager::allocAttachItemHandle(int kind) {
    if (kind < 0 || kind >= 11) return -1;
    for (int n = kJointFirst[kind]; n < kJointFirst[kind + 1]; n++) {
        // The slots run up to 34, so the shifted 1 has to be 64 bits wide.
        const u64 bit = u64(1) << n;
        if (m_jointItemUseMask & bit) continue;
        m_jointItemUseMask |= bit;
        return n;
    }
    return -1;
}

void ClubroomManager::relAttachItem(int n) {
    // An out-of-range handle is ignored, including the -1 that a failed allocation returns.
    if (n < 0 || n >= ClubroomItem::JOINT_ITEMS) return;
    m_jointItemUseMask &= ~(u64(1) << n);
    if (m_jointItem[n].getWork() != nullptr) ChrAttach_Detach(m_jointItem[n].getWork());
    m_jointItem[n].setForceNoDraw(true);
}

void ClubroomManager::changeEmblemTexture() {
    if (!m_emblem.isGenerate()) return;
    _PDISP* d = m_emblem.getWork() != nullptr ? m_emblem.getWork()->disp : nullptr;
    if (d == nullptr || d->mdl == nullptr) return;
    const MENU_TP_DATA::EmblemData* e = MENU_TP_DATA::GetEmblemDataFromTeam(g_Savedata_Usr.emblem.get());
    // Looks at up to four texture files and stops at the first empty one.
    for (int k = 0; k < 4 && d->texres[k] != nullptr; k++) {
        nw4r::g3d::ResFile file(static_cast<nw4r::g3d::ResFileData*>(d->texres[k]));
        // The first texture in the file is the one the model uses as its emblem; its name is the
        // binding to replace.
        const char* first = file.GetResTexName(0);
        if (first == nullptr || first[0] == '\0' || e == nullptr || e->texture == nullptr) continue;
        nw4r::g3d::ResTex tex = file.GetResTex(e->texture);
        if (!tex.IsValid()) continue;
        // The old binding is dropped only after the team's texture has been found, so the model
        // keeps its emblem when the lookup fails. The new texture is bound under the old name.
        d->mdl->ReleaseTex(first);
        d->mdl->ForceBindTex(first, tex);
    }
}

u32 ClubroomManager::cnvKey(int key, int channel) {
    if (key < 0 || key >= 9) return 0;
    const int ext = wiiConGetExtension(channel);
    // Extension 2 reads the first column, 1 the second and anything else the third: key 1 gives
    // 0x80, 0x10000 or 0x10.
    return kKeyTbl[key][ext == 2 ? 0 : ext == 1 ? 1 : 2];
}

int ClubroomManager::getBNXEmblemLL(int team) {
    // Turns 0 and negative results into -1, so callers have one value for no emblem.
    const int l = GetTeamIDToEmblemLL(team);
    return l > 0 ? l : -1;
}

int ClubroomManager::getBNXChangeClothBG() {
    const ClubroomManager* m = s_pInstance;
    // Can be called without an instance, in which case it gives the background for map type 0 and
    // room type 0.
    if (m == nullptr) return kChangeClothBG[0][0];
    return kChangeClothBG[m->m_mapType != 0 ? 1 : 0][m->m_roomType == 1 ? 1 : 0];
}

// ---- per-frame services ----

namespace {

constexpr s32 kSeTbl[4] = {187, 186, 189, 188};
constexpr int kSeIBoxOpen = 243, kSeIBoxClose = 244, kSeRiverA = 295, kSeRiverB = 296;

// Both ends of a range belong to it, so a pair such as {45, 45} names a single mode.
bool in_modes(int mode, std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& r : ranges)
        if (mode >= r.first && mode <= r.second) return true;
    return false;
}

// Tests the stored id and handle before asking the sound library, so free entries of -1 are not
// looked up.
bool se_alive(const s32 se[2]) { return se[0] >= 0 && se[1] >= 1 && klvSndIsSePlay(se[1]); }

}  // namespace

// A valid river time outranks room and season: time 0 gives 8, times 1 and 2 share 9. Otherwise
// room type 1 uses 0-3 and other rooms 4-7, so season 2 gives 2 or 6.
int ClubroomManager::GetBgmType(int riverTime, int roomType, int season) {
    if (riverTime >= 0 && riverTime <= 2) return riverTime == 0 ? 8 : 9;
    return roomType == 1 ? season : season + 4;
}

// Types 0-3 are the seasons and 4-6 the river times, which keeps the two sets apart in
// m_envSeType.
int ClubroomManager::GetEnvSeType(int riverTime, int season) {
    if (riverTime >= 0 && riverTime <= 2) return riverTime + 4;
    return season;
}

void ClubroomManager::GetEnvSeID(int* out, int type) {
    for (int i = 0; i < 4; i++) out[i] = -1;
    if (type >= 0 && type <= 3) {
        out[0] = kSeTbl[type];
    } else if (type >= 4 && type <= 6 && EM::isResData()) {
        // Each river type owns four consecutive room parameters: type 4 reads 38-41, type 5 reads
        // 42-45 and type 6 reads 46-49. Seasonal types use one sound and leave the other three at
        // -1.
        for (int i = 0; i < 4; i++) out[i] = EM::getRoomParam(4 * type + 22 + i);
    }
}

// Compares the wanted sound types with those playing and acts on a difference, so it can be called
// repeatedly without restarting anything.
void ClubroomManager::soundRule() {
    const int e = GetEnvSeType(m_riverTime, m_season);
    if (e >= 0 && e <= 6 && e != m_envSeType) {
        int ids[4];
        GetEnvSeID(ids, e);
        for (int i = 0; i < 4; i++) {
            s32* se = m_loopSe[i];
            if (ids[i] >= 0) {
                se[0] = ids[i];
                se[1] = e >= 4 ? SNDSePlay(ids[i], 0, 0) : SNDSePlay(ids[i], 128, 128);
            }
            // An entry that got no new id keeps its old sound if that is still playing, so BgmStop
            // has to run before this on a change of type. An entry that failed to start is freed,
            // so se_alive rejects it later.
            if (se[0] < 0 || se[1] < 1 || !klvSndIsSePlay(se[1])) {
                if (se[0] >= 0 && se[1] >= 1) cprintf("***Assert*** CM SE invalid: seID[%d] handle[%d]\n", se[0], se[1]);
                se[0] = se[1] = -1;
            }
        }
        m_envSeType = e;
    }
    const int b = GetBgmType(m_riverTime, m_roomType, m_season);
    if (b >= 0 && b <= 9 && b != m_bgmType) {
        SNDBgmPlayRoom(b);
        m_bgmType = b;
    }
}

// Without force it stops just what no longer fits the current river time, room and season, so
// these must be updated before the call. Going from river time 1 to 2 stops the ambient sounds,
// types 5 and 6, but leaves the music, which is 9 for both.
void ClubroomManager::BgmStop(bool force) {
    const int e = GetEnvSeType(m_riverTime, m_season);
    if (force || (e >= 0 && e <= 6 && e != m_envSeType)) {
        for (s32* se : m_loopSe) {
            if (se_alive(se)) SNDSeStop(se[0], se[1]);
            se[0] = se[1] = -1;
        }
        m_envSeType = -1;
    }
    const int b = GetBgmType(m_riverTime, m_roomType, m_season);
    if (force || (b >= 0 && b <= 9 && b != m_bgmType)) {
        SNDBgmStopRoom();
        m_bgmType = -1;
    }
    m_bgmRestartTimer = -1.0f;
}

// Moves the river time on when the map animation reaches the next start frame, and within a time
// holds the animation still for a while at a set frame.
void ClubroomManager::riverTimeStep() {
    const int t = m_riverTime;
    const f32 f = m_map.getAnmFrame(0, 1);
    auto S = [](int k) { return f32(EM::getRoomParam(29 + 3 * k)); };
    // 1.
    const int n = (t + 1) % 3;
    // The second half handles the wrap to a lower start frame. With starts at 100, 500 and 900,
    // frame 950 in time 2 is past 100 but not below 900, so nothing changes; after the animation
    // has looped, frame 120 meets both tests and time 0 begins.
    if (f >= S(n) && (S(n) >= S(t) || f < S(t))) {
        m_riverTime = n;
        m_riverTimeCount = 0;
        BgmStop(false);
        // Set after BgmStop, which resets the timer to -1.
        m_bgmRestartTimer = 120.0f;
        return;
    }
    // 2.
    const f32 H = f32(EM::getRoomParam(30 + 3 * t)), D = f32(EM::getRoomParam(31 + 3 * t)), St = S(t);
    if (f32(m_riverTimeCount) >= D) return;
    // A hold frame above the start is reached from there on, or after a loop while the frame is
    // not past the start. A lower one lies beyond the loop point: with start 900 and hold 50,
    // frame 60 holds but frame 950 does not.
    const bool hold = H > St ? (f >= H || f <= St) : (H <= f && f <= St);
    if (!hold) return;
    // The animation is stopped on the first held step and released when the count reaches the hold
    // length. From then on the early return above keeps it from being stopped again during this
    // river time.
    if (m_riverTimeCount == 0) m_map.setAnmUpdateRate(-1, 1, 0.0f);
    m_riverTimeCount += s32(f32(klvwk.frame_step) / 32.0f);
    if (f32(m_riverTimeCount) >= D) m_map.setAnmUpdateRate(-1, 1, 1.0f);
}

// Updates the map, then does the river's own work: advancing the time, fading its loop sounds by
// camera position and playing sounds tied to animation frames.
void ClubroomManager::execMap() {
    // 1.
    m_map.execute();
    // 2.
    if (m_riverTime < 0 || m_riverTime > 2 || !EM::isResData()) return;
    const int mode = m_mode.lMode;
    if (!m_bPause) riverTimeStep();
    const bool live = in_modes(mode, {{0, 6}, {8, 15}, {17, 18}, {39, 42}, {45, 45}, {47, 47}});
    if (!m_bPause && live) {
        riverTimeStep();
        const colli::_Vec3D& cam = m_camera.getEye();
        for (int i = 0; i < 4; i++) {
            if (!se_alive(m_loopSe[i])) continue;
            // Entries 0 and 1 are compared along y with the y half distance, entries 2 and 3 along
            // x with the x one, in the order that preMainCommon stored them.
            const f32 c = i < 2 ? cam.y : cam.x, half = i < 2 ? m_riverHalf[1] : m_riverHalf[0];
            // The volume falls in a straight line from 1 at the node to 0 at the half distance: a
            // node at 10, a camera at 4 and a half of 12 give 0.5, sent as 500.
            const f32 v = std::clamp(1.0f - std::fabs(m_riverPos[i] - c) / half, 0.0f, 1.0f);
            klvSndSeSetVolume(m_loopSe[i][1], int(1000.0f * v));
        }
    } else {
        // While paused or in other modes the loops are muted but keep running, so their handles
        // stay valid for the return.
        for (s32* se : m_loopSe)
            if (se_alive(se)) klvSndSeSetVolume(se[1], 0);
    }
    const f32 f = m_map.getAnmFrame(0, 0);
    if (!m_bPause && in_modes(mode, {{0, 6}, {8, 18}, {25, 25}, {39, 42}, {45, 45}, {47, 47}})) {
        // Each list of trigger frames starts at its parameter and ends at the first negative value
        // or the end of the table.
        const struct {
            int param, se;
        } lists[2] = {{50, kSeRiverB}, {52, kSeRiverA}};
        for (const auto& l : lists)
            for (int p = l.param; p < EM::ROOMPARAM_NUM; p++) {
                const s32 v = EM::getRoomParam(p);
                if (v < 0) break;
                // Fires when the trigger lies after the previous frame and up to the present one,
                // so a trigger that is jumped over still sounds once: from 99 to 101 passes 100.
                // When the animation loops, the frame is below the previous one and nothing fires
                // on that step.
                if (m_riverPrevFrame < f32(v) && f32(v) <= f) SNDSePlay(l.se, 128, 128);
            }
    }
    // Updated in pause and in other modes as well, so triggers passed there are dropped and not
    // played late.
    m_riverPrevFrame = f;
}

int ClubroomManager::get2DHitTrophy(float x, float y) {
    const colli::_Vec2D p{x, y};
    int best = -1;
    f32 bestD = 0.0f;
    for (int n = 0; n < ClubroomItem::TROPHIES; n++) {
        const f32 d = m_trophy[n].chkHit2D(&p, -0.225f, -0.7f, 0.45f, 1.0f);
        // Negative results are misses and values from 1e7 up are discarded too; on equal distances
        // the lower index stays.
        if (d < 0.0f || d >= 1e7f) continue;
        if (best < 0 || d < bestD) best = n, bestD = d;
    }
    return best;
}

// Finds what the cursor points at and reports it in two forms: m_nextObject for the menu, with
// 10000 for nothing, and m_hitObject for execItem, with -1. Ids 0 and up are actor slots,
// 1000-1005 the special items and 2000 and up the trophies.
void ClubroomManager::chkCursorHit3DObject() {
    if (m_mode.lNextMode != -1) return;
    // A selected menu icon takes precedence over the room behind it, so the object hit is cleared.
    if (m_menu.m_selectIcon >= 0) {
        m_menu.m_nextObject = ClubroomMenu::kNone;
        m_hitObject = -1;
        return;
    }
    const int mode = m_mode.lMode;
    if (mode != 2 && mode != 8) {
        m_menu.m_nextObject = 10000;
        return;
    }
    int cx = 0, cy = 0;
    MenuCsrPointer_GetCsr(0, &cx, &cy);
    // The cursor's x is converted from screen to layout units before the hit tests, while y is
    // used as it comes.
    const colli::_Vec2D p{f32(UtilityKit::LayoutFromScreenX(cx)), f32(cy)};
    int hit = 10000;
    if (mode == 2) {
        const struct {
            ClubroomItem* item;
            int id;
            f32 a, b, c, d;
        } first[4] = {{&m_signboard, 1004, -0.3f, 0.025f, 0.6f, 1.2f},
                      {&m_calendar, 1000, -0.6f, 0.2f, 1.2f, 1.75f},
                      {&m_uniformRack, 1002, -0.4f, 0.1f, 0.8f, 1.1f},
                      {&m_emblem, 1003, -0.5f, -0.4f, 1.0f, 1.05f}};
        // These four are tested in order and the first hit is kept merely as a fallback: the
        // notebook computer, trophies, item box and actors all outrank it.
        for (const auto& o : first) {
            // The signboard cannot be picked while flag 3284 is clear, the same condition under
            // which execItem hides it.
            if (o.id == 1004 && !Savedata_ChkFlag(3284)) continue;
            if (o.item->chkHit2D(&p, o.a, o.b, o.c, o.d) >= 0.0f) {
                hit = o.id;
                break;
            }
        }
        const int fallback = hit;
        int front = -1;
        if (m_notePC.chkHit2D(&p, -0.3f, -0.45f, 0.8f, 0.9f) >= 0.0f) front = 1005;
        if (front < 0) {
            const int t = get2DHitTrophy(p.x, p.y);
            if (t >= 0) front = 2000 + t;
        }
        if (front < 0 && m_itemBox.chkHit2D(&p, -0.5f, -0.6f, 1.0f, 1.05f) >= 0.0f) front = 1001;
        if (front >= 0) {
            hit = front;
        } else {
            hit = nearest_actor(p);
            if (hit < 0) hit = fallback;
        }
    } else {
        // In mode 8 the items are left out and actors alone can be picked.
        hit = nearest_actor(p);
        if (hit < 0) hit = 10000;
    }
    m_menu.m_nextObject = hit;
    if (hit >= 0 && hit < kActors && EM::isResData()) {
        CClubroomAction& r = m_actor[hit].action();
        if (r.getCurrent() >= 0 && r.getCurrent() < EM::getTableCount(EM::TBL_ACT)) {
            // The action table can name a reaction for being pointed at, and a negative value
            // means none. The range test before it keeps an actor without a valid current action
            // from indexing the table.
            const s32 pick = EM::getActTbl(r.getCurrent())->pick;
            if (pick >= 0) r.setReq(pick, 10, false);
        }
    }
    m_hitObject = hit == 10000 ? -1 : hit;
}

int ClubroomManager::nearest_actor(const colli::_Vec2D& p) {
    int best = -1;
    f32 bestD = 0.0f;
    for (int s = 0; s < kActors; s++) {
        const f32 d = m_actor[s].chkHit2D(&p);
        if (d < 0.0f || d >= 1e7f) continue;
        if (best < 0 || d < bestD) best = s, bestD = d;
    }
    return best;
}

// Chooses the text for the object or icon under the cursor and writes it to the bar only when it
// differs from what is shown.
void ClubroomManager::execInfoBar() {
    const int mode = m_mode.lMode;
    if (mode == 8 || mode == 9) {
        InfoBar_setString(0, -1, -1);
        return;
    }
    if (mode != 2) return;
    const int obj = m_menu.m_curObject;
    int msg = -1, a = -1, b = -1;
    int src = INFOBAR::SRC_MESSAGE;
    // A selected icon settles the matter: the method returns even if the icon has no message, and
    // the object's text is not considered.
    const IconData* icon = m_menu.m_selectIcon >= 0 ? getIconDataFromIdx(m_mapType, m_menu.m_selectIcon) : nullptr;
    if (icon != nullptr) {
        if (icon->message >= 0 && (InfoBar_getString() != icon->message || InfoBar_getSource() != INFOBAR::SRC_MESSAGE)) InfoBar_setString(icon->message, -1, -1);
        return;
    }
    switch (obj) {
    case 1000: msg = 2784; break;
    case 1001: msg = 2789; break;
    case 1002: msg = 2785; break;
    case 1003: msg = 2786; break;
    case 1004: msg = 2787; break;
    case 1005: msg = 2788; break;
    default:
        if (obj >= 2000 && obj < 2000 + ClubroomItem::TROPHIES) {
            const int cls = EM::getTrophyClass(obj - 2000);
            // Messages are laid out in groups of nine per trophy class: trophy 4 with class 2
            // gives 2799 + 4 + 18 = 2821. A negative class leaves no message.
            if (cls >= 0) msg = 2799 + (obj - 2000) + 9 * cls;
        } else if (obj >= 0 && obj < kActors) {
            // a character is named by his short name: the menu texts hold no names
            const ClubroomActor& ac = m_actor[obj];
            msg = ac.getWork() != nullptr && ac.def != nullptr ? s32(ac.def->name_no) : -1;
            // If no place or action text is found for the actor, the number drops to 0, and with
            // it the name source.
            if (msg >= 0 && !EM::getPosActNameMsg(obj, &a, &b)) msg = 0;
            if (msg > 0) src = INFOBAR::SRC_NAME;
        }
        break;
    }
    if (msg < 0) {
        if (InfoBar_getString() != -1) InfoBar_setString(0, -1, -1);
        return;
    }
    // The source is compared as well as the number, because a name and a message can have the same
    // number.
    if (InfoBar_getString() == msg && InfoBar_getSource() == src) return;
    if (src == INFOBAR::SRC_NAME) InfoBar_setName(msg);
    else InfoBar_setString(msg, a, b);
}

void ClubroomManager::helpBarSettingCursor() {
    const int msg = (app_wk.flag & APPF_NOSAVE) ? 862 : m_mapType != 0 ? 4217 : 2808;
    // When the bar is already up, or the previous mode was 3 or 14, just its text is changed;
    // otherwise the bar is started.
    if (m_mode.lPrevMode == 3 || m_mode.lPrevMode == 14 || HelpBar_IsDisp()) HelpBar_SetTextID(msg);
    else HelpBar_Start(msg);
}

void ClubroomManager::execItem() {
    ItemAnm& s = m_itemAnm;
    const int hit = m_hitObject;
    // the calendar's pages
    if (m_calendar.isGenerate() && !m_calendar.isPaused()) {
        const f32 n = f32(m_calendar.getAnmFrameMax(ClubroomItem::ANM_CHR));
        if (hit == 1000) {
            m_calendar.setAnmUpdateRate(ClubroomItem::ANM_CHR, 1.0f);
            // What remains is the rest of this pass plus one whole pass, refreshed while the
            // cursor stays. With 60 frames and the cursor leaving at frame 10 that is 109.
            s.calendarRest = (2.0f * n - 1.0f) - m_calendar.getAnmFrame(ClubroomItem::ANM_CHR);
        } else if (s.calendarRest > 19.0f) {
            // The animation keeps running while this counts down by 1. From 109 it takes 90 steps
            // to 19, by which time a looping 60-frame animation is at frame 40, exactly where the
            // slowdown below takes over: 59 - 19.
            s.calendarRest -= 1.0f;
        } else if (s.calendarRest > 0.0f) {
            m_calendar.setAnmUpdateRate(ClubroomItem::ANM_CHR, 0.0f);
            // The page then slows down: each step takes 2 percent of the rest but at least 0.25,
            // so it does reach the last frame.
            s.calendarRest = std::max(0.0f, s.calendarRest - std::max(0.25f, 0.02f * s.calendarRest));
            m_calendar.setAnmFrame(ClubroomItem::ANM_CHR, (n - 1.0f) - s.calendarRest);
        }
    }
    // the item box's lid
    if (m_itemBox.isGenerate() && !m_itemBox.isPaused()) {
        const f32 last = f32(m_itemBox.getAnmFrameMax(ClubroomItem::ANM_CHR) - 1);
        // The lid's frame is kept here and written to the model by hand, which allows it to turn
        // back from any point.
        f32& F = s.iboxFrame;
        if (hit == 1001) {
            s.iboxCloseSe = 0;
            if (F < last) {
                // The flag keeps the opening sound to one play per visit of the cursor, and a lid
                // that is already fully open makes none.
                if (!s.iboxOpenSe) SNDSePlay(kSeIBoxOpen, 128, 128), s.iboxOpenSe = 1;
                F = std::min(last, F + 0.5f);
                m_itemBox.setAnmFrame(ClubroomItem::ANM_CHR, F);
            }
        } else {
            s.iboxOpenSe = 0;
            if (F > 0.0f) {
                // The closing sound plays once, and only if the lid is still at least half open.
                if (!s.iboxCloseSe && F >= 0.5f * last) SNDSePlay(kSeIBoxClose, 128, 128), s.iboxCloseSe = 1;
                // Closing takes 6 percent of the frame per step with a minimum of 0.25, so it
                // starts fast, eases and still ends at exactly 0.
                F = std::max(0.0f, F - std::max(0.25f, 0.06f * F));
                m_itemBox.setAnmFrame(ClubroomItem::ANM_CHR, F);
            }
        }
    }
    // the uniform rack: the first half repeats under the cursor
    if (m_uniformRack.isGenerate() && !m_uniformRack.isPaused()) {
        const f32 n = f32(m_uniformRack.getAnmFrameMax(ClubroomItem::ANM_CHR)), half = 0.5f * n - 1.0f;
        const f32 fr = m_uniformRack.getAnmFrame(ClubroomItem::ANM_CHR);
        if (hit == 1002) {
            m_uniformRack.setAnmUpdateRate(ClubroomItem::ANM_CHR, 1.0f);
            // With 60 frames half is 29, so frame 30 goes back to 1. Subtracting, and not setting
            // 0, keeps the fraction and the loop smooth.
            if (fr > half) m_uniformRack.setAnmFrame(ClubroomItem::ANM_CHR, fr - half);
        } else if (fr >= n - 1.0f) {
            m_uniformRack.setAnmFrame(ClubroomItem::ANM_CHR, 0.0f);
            m_uniformRack.setAnmUpdateRate(ClubroomItem::ANM_CHR, 0.0f);
        }
    }
    // the emblem's sparkle
    if (m_emblem.isGenerate()) {
        ClubroomEffect& e = m_emblem.effect();
        if (hit == 1003) {
            const ClubroomMap::Node* n = m_map.getObjectNode(ClubroomMap::NODE_SPEFFECT, 0);
            // The id test starts the effect once per visit; it is released when the cursor leaves.
            if (e.getId() < 0 && n != nullptr) {
                const colli::_Vec3D at{n->x, n->y, n->z};
                e.generate(11, false, nullptr, &at, n->facing);
            }
        } else if (e.getId() >= 0) {
            e.release();
        }
    }
    // the signboard, once introduced
    if (m_signboard.isGenerate() && !m_signboard.isPaused()) {
        if (!Savedata_ChkFlag(3284)) {
            m_signboard.setForceNoDraw(true);
        } else {
            const f32 n = f32(m_signboard.getAnmFrameMax(ClubroomItem::ANM_CHR));
            const f32 fr = m_signboard.getAnmFrame(ClubroomItem::ANM_CHR);
            if (hit == 1004) {
                m_signboard.setAnmUpdateRate(ClubroomItem::ANM_CHR, 1.0f);
                // The first 27 frames repeat under the cursor; after it leaves, the rest plays to
                // the end and the board stops at frame 0.
                if (fr > 27.0f) m_signboard.setAnmFrame(ClubroomItem::ANM_CHR, fr - 27.0f);
            } else if (fr >= n - 1.0f) {
                m_signboard.setAnmFrame(ClubroomItem::ANM_CHR, 0.0f);
                m_signboard.setAnmUpdateRate(ClubroomItem::ANM_CHR, 0.0f);
            }
        }
    }
    // the notebook computer opens under the cursor
    if (m_notePC.isGenerate() && !m_notePC.isPaused()) {
        const f32 last = f32(m_notePC.getAnmFrameMax(ClubroomItem::ANM_CHR) - 1), before = s.notePC;
        if (hit == 1005) {
            s.notePC += 1.0f;
            // Opening plays from 0 to the end and then repeats from frame 34, so the opening
            // movement is seen once. Off the cursor the counter runs back to 0 one frame at a
            // time.
            if (s.notePC > last) s.notePC = 34.0f;
        } else {
            s.notePC = std::max(0.0f, s.notePC - 1.0f);
        }
        // All animation kinds of the model get the same frame to stay in step, and nothing is
        // written while the value stands still.
        if (s.notePC != before)
            for (int k = 0; k < ClubroomItem::ANM_KINDS; k++) m_notePC.setAnmFrame(k, s.notePC);
    }
    // the tobrin's idles
    if (m_tobrin.isGenerate() && !m_tobrin.isPaused()) {
        if (!s.tobrinPlaying) {
            s.tobrinTimer += 0.5f * f32(klvwk.frame_step);
            if (s.tobrinTimer >= s.tobrinNext) {
                // An even draw between idle animations 1 and 2; the second also needs the other
                // animation kind on frame 2, which goes back to 1 when the idle ends.
                if (klvRndi(0, 1) == 1) {
                    m_tobrin.setAnm(ClubroomItem::ANM_CHR, 2, 1.0f, 0.0f);
                    m_tobrin.setAnmFrame(ClubroomItem::ANM_SRT, 2.0f);
                } else {
                    m_tobrin.setAnm(ClubroomItem::ANM_CHR, 1, 1.0f, 0.0f);
                }
                s.tobrinPlaying = 1;
            }
        } else if (m_tobrin.isAnmEnd(ClubroomItem::ANM_CHR)) {
            m_tobrin.setAnm(ClubroomItem::ANM_CHR, 0, 1.0f, 0.0f);
            m_tobrin.setAnmFrame(ClubroomItem::ANM_SRT, 1.0f);
            s.tobrinTimer = 0.0f;
            // Drawn after the rest animation is set again, because the wait is measured from that
            // animation's length.
            s.tobrinNext = tobrin_next_idle(m_tobrin);
            s.tobrinPlaying = 0;
        }
    }
    // every generated object, and the effects they carry
    for (ClubroomItem& i : m_roomItem) i.effect().update();
    m_food.effect().update();
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_food, &m_tobrin})
        if (i->isGenerate()) i->update();
    for (ClubroomItem& t : m_trophy)
        if (t.isGenerate()) t.update();
}
