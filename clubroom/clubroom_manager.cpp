// The club room's manager: its life cycle and the loads on the program loader thread.
#include "clubroom/clubroom_manager.h"

#include <cmath>
#include <cstring>
#include <new>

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
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuWork.h"
#include "ui/UtilityKit.h"

ClubroomManager* ClubroomManager::s_pInstance = nullptr;

const s32 ClubroomManager::s_playerAnmTbl[2][6] = {{35, 36, 37, 38, 39, 40}, {58, 59, 60, 61, 62, 63}};
const s32 ClubroomManager::s_kantokuAnmDef[9][2] = {{202, 43}, {203, 42}, {201, 41}, {200, 44}, {281, 45},
                                                   {282, 46}, {406, 47}, {407, 48}, {408, 49}};
const s32 ClubroomManager::s_managerAnmDef[8][2] = {{195, 52}, {196, 51}, {197, 53}, {198, 50},
                                                   {278, 54}, {279, 55}, {280, 56}, {199, 57}};
const s32 ClubroomManager::s_medalModelTbl[4] = {4088, 4085, 4087, 4086};

namespace {

using EM = ClubroomEventManager;

constexpr u32 kSeasonObjBlock[4] = {331780, 331781, 331782, 331783}, kRiverObjBlock = 331788;
constexpr u32 kSeasonItemBlock[4] = {331784, 331785, 331786, 331787};
// The joint items' kinds by slot: kind k fills slots kJointFirst[k] .. kJointFirst[k + 1] - 1.
constexpr int kJointFirst[12] = {0, 1, 3, 7, 11, 13, 15, 17, 25, 29, 33, 35};
// Room type and season of the program entries 0-8.
constexpr s32 kEntryRoomType[9] = {1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr s32 kEntrySeason[9] = {0, 1, 2, 3, 0, 1, 2, 3, 1};

SV_TEAM_INFO& team() { return g_Savedata_Usr.team; }

int anm_of(const s32 (*tbl)[2], int n, int id) {
    for (int i = 0; i < n; i++)
        if (tbl[i][0] == id) return tbl[i][1];
    return -1;
}

// The j of a body block: the first index 0-5 where one of the team's two room body lists of the
// kit (the second tested first) holds the model, 0x10 when none does, 0 without either list.
u32 body_index(int teamId, bool secondKit, int model) {
    if (app_wk.body_tbl == nullptr || teamId < 0 || teamId >= TEAM_NUM) return 0;
    const be<s32>* row = reinterpret_cast<const be<s32>*>(app_wk.body_tbl + 100 * teamId);
    const int u = secondKit ? 1 : 0;
    const s32 first = row[12 + 6 * u], second = row[13 + 6 * u];
    if (first <= 0 && second <= 0) return 0;
    for (int j = 0; j < 6; j++) {
        if (second > 0 && GameParam(second + j) == model) return u32(j);
        if (first > 0 && GameParam(first + j) == model) return u32(j);
    }
    return 0x10;
}

}  // namespace

// ---- the actors (placeholders until the room's actors are built) ----

void ClubroomActor::initialize(ClubroomManager*, cFacialManager*, int s, PLAYER_DEF* d, int) {
    slot = s;
    def = d;
}
void ClubroomActor::release(bool) {
    releaseNum++;
    playerId = 0;
    loading = false;
}
void ClubroomActor::reqReLoad(int player, int uni, int bod, int vflag, int var) {
    reloadNum++;
    playerId = player, uniform = uni, body = bod, variantFlag = vflag, variant = var;
    loading = true;
}
int ClubroomActor::getKantokuAndManagerBodyID(int id) {
    // the staff wear their own team's clothes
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
    default: return -1;
    }
}

bool ClubroomManager::isAllActorLoaded() {
    bool all = true;
    for (ClubroomActor& a : m_actor) {
        if (a.loading && !holdLoads) a.loading = false;
        all = all && !a.loading;
    }
    return all;
}

// ---- life cycle ----

void ClubroomManager::create() {
    ClubroomManager* m = new (std::nothrow) ClubroomManager;
    if (m == nullptr) app_err_prt("ClubroomManager: no memory\n");
    s_pInstance = m;
    m->initialize();
    cprintf("ClubroomManager Size[%d]\n\n\n", int(sizeof(ClubroomManager)));
}

void ClubroomManager::release() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

void ClubroomManager::initialize() {
    // 1.
    m_pFacialMgr = new cFacialManager;
    m_map.initialize();
    NSClubroomMenu::ChildMenu_TexInit();
    std::memset(static_cast<void*>(m_def), 0, sizeof m_def);
    // 2. the members with a player first, then the staff, then the empty slots
    int k = 0;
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
    m_signboardEffect.initialize();
    // 5.-6. the room of the program entry (the entry the event manager's label chose)
    const int e = cur_mapl >= 0 && cur_mapl < 9 ? cur_mapl : 5;
    m_roomType = kEntryRoomType[e];
    m_season = kEntrySeason[e];
    EM::setRoomType(m_roomType);
    EM::setSeason(m_season);
    EM::keepSaveData();
    m_bDbgIn = EM::isDbgIn() ? 1 : 0;
    EM::setDbgIn(false);
}

void ClubroomManager::registLoad() { app_wk.loader_a = threadLoadFuncInit; }

const u8* ClubroomTrainingParam_Check(const void* blk, u32 size) { return DCSectionChecked(blk, size, 40107, 0, 4); }

void ClubroomManager::registLoadThreadInit() {
    // 1. (the menus' own loads come with the room's menus)
    klvMcbOpen(0x50000);
    klvMcbClose();
    // 2.
    klvMcbOpen(0x50005);
    loadWazaStr();
    m_pFacialMgr->Regist();
    ClubroomEffect::initAll();
    EM::loadResData();
    roombodylist_load();
    u32 size = 0;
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
    m_possetNo = m_bDbgIn && EM::getDbgPossetNo() >= 0 ? EM::getDbgPossetNo() : EM::makePossetNo(m_mapType, m_roomType);
    // 6.
    loadCommon(true, true);
    // 7.-9.
    registPlayers();
    registStaff();
    // 10. (the medals come with the training results)
}

void ClubroomManager::registPlayers() {
    // 7. the definitions
    for (int s = 0; s < kPlayers; s++) {
        const SV_TEAM_MEMBER& m = team().member[s];
        PLAYER_DEF* d = m_actor[s].def;
        const s32 id = s32(m.player.get());
        if (id < 1) {
            std::memset(static_cast<void*>(d), 0, sizeof *d);
            cprintf("none regist char[%d]", s);
            continue;
        }
        const PLAYER_DEF* base = UtilityKit::getPlayerDefAddrBase(id);
        if (base == nullptr) continue;
        *d = *base;
        d->ply_id = id;
        d->number = m.number.get();
        d->team_id = m.body.get();
        // the member's own team's clothes
        const TEAM_DEF* t = getTeamDef(d->team_id, 0);
        const s32 flags = m.flags.get();
        SetTeamDefToBodyExDirect(d, (flags & 0x2) ? 0 : 31, (flags & 0x4) ? 1 : 0, t);
    }
    // 8. heads and bodies by block, ascending
    m_charRegistNum = 0;
    m_charBlockOpens = 0;
    for (int s = 0; s < kPlayers; s++) {
        const PLAYER_DEF* d = m_actor[s].def;
        if (d->ply_id <= 0) continue;
        const bool second = (team().member[s].flags.get() & 0x4) != 0;
        m_charRegist[m_charRegistNum++] = {0x18200u + u32(s32(d->ply_id)), d->face_mdl[0], d->ply_id};
        const u32 block = (second ? 0x180000u : 0x100000u) + u32(s32(d->team_id)) * 256 + body_index(d->team_id, second, d->body_mdl);
        m_charRegist[m_charRegistNum++] = {block, d->body_mdl, 0};
    }
    for (int i = 0; i < m_charRegistNum; i++)
        for (int j = i + 1; j < m_charRegistNum; j++)
            if (m_charRegist[j].block < m_charRegist[i].block) std::swap(m_charRegist[i], m_charRegist[j]);
    u32 open = 0;
    for (int i = 0; i < m_charRegistNum; i++) {
        const CharRegist& r = m_charRegist[i];
        if (r.block != open) {
            if (open != 0) klvMcbClose();
            klvMcbOpen(r.block);
            m_charBlockOpens++;
            open = r.block;
        }
        CHRRegist(r.first, r.second);
    }
    if (open != 0) klvMcbClose();
}

void ClubroomManager::registStaff() {
    // 9. the coach and the manager, each from its own block
    const s32 ids[2] = {team().coach.get(), team().manager.get()};
    for (int k = 0; k < 2; k++) {
        const int s = kPlayers + k;
        PLAYER_DEF* d = m_actor[s].def;
        const PLAYER_DEF* base = ids[k] > 0 ? UtilityKit::getPlayerDefAddrBase(ids[k]) : nullptr;
        if (base == nullptr) continue;
        const int body = ClubroomActor::getKantokuAndManagerBodyID(ids[k]);
        *d = *base;
        d->ply_id = ids[k];
        if (body != -1) d->team_id = body;
        SetTeamDefToBody(d, d->number, 0, getTeamDef(d->team_id, 0));
        const u32 block = 0x1C0000u + u32(ids[k]);
        klvMcbOpen(block);
        m_charBlockOpens++;
        m_charRegist[m_charRegistNum++] = {block, d->face_mdl[0], 0};
        m_charRegist[m_charRegistNum++] = {block, d->body_mdl, 0};
        if (d->face_mdl[0] > 0) MDLRegist(d->face_mdl[0]);
        if (d->body_mdl > 0) MDLRegist(d->body_mdl);
        klvMcbClose();
    }
}

void ClubroomManager::loadCommon(bool first, bool anims) {
    // 1.
    m_map.regist(m_mapType, m_roomType, m_season);
    // 2.
    if (first || anims) {
        klvMcbOpen(0x1C002u + (m_mapType != 0 ? 1u : 0u));
        for (s32 id : s_playerAnmTbl[m_mapType != 0 ? 1 : 0]) ANMRegist(id);
        if (first) {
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
    klvMcbOpen(mt == 0 ? kSeasonObjBlock[m_season] : kRiverObjBlock);
    m_calendar.regist(ClubroomItem::getCalendarKind(mt, m_season));
    m_itemBox.regist(ClubroomItem::getIBoxKind(mt));
    m_uniformRack.regist(ClubroomItem::getUniformKind(mt));
    m_emblem.regist(ClubroomItem::getEmblemKind(mt));
    m_signboard.regist(ClubroomItem::getSignboardKind(mt));
    m_notePC.regist(ClubroomItem::getNotePCKind(mt));
    m_tobrin.regist(ClubroomItem::getTobrinKind(mt));
    if (first || (app_wk.flag & 0x10000000u))
        for (int k = 0; k < 11; k++)
            for (int n = kJointFirst[k]; n < kJointFirst[k + 1]; n++) m_jointItem[n].regist(ClubroomItem::getJointItemKind(k));
    klvMcbClose();
    // 5.
    if (mt == 0) {
        klvMcbOpen(0x3C000);
        for (int i = 0; i < ClubroomItem::TROPHIES; i++) m_trophy[i].regist(ClubroomItem::getTrophyKind(0, EM::getTrophyClass(i), i));
        klvMcbClose();
    }
}

void ClubroomManager::registLoadThreadItem() {
    m_bEventItem = EM::isUseEventItem(m_possetNo) ? 1 : 0;
    if (m_mapType == 0) {
        klvMcbOpen(kSeasonItemBlock[m_season]);
        for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++)
            m_roomItem[i].regist(ClubroomItem::getItemKind(0, m_roomType, m_season, i, m_bEventItem != 0));
        const int type = m_bDbgIn && EM::getDbgTableOnObject() >= 0 ? EM::getDbgTableOnObject()
                                                                       : ClubroomItem::getFoodType(0, m_roomType, m_season, m_bEventItem != 0);
        m_food.regist(ClubroomItem::getFoodKind(type));
        m_foodType = type;
        klvMcbClose();
    }
    m_bItemLoadBusy = 0;
}

void ClubroomManager::preMain() {
    // 1.
    Shadow_InitOffset();
    for (ClubroomItem& j : m_jointItem) {
        j.generate(false);
        j.initializePosition();
        j.setForceNoDraw(true);
        if (j.getWork() != nullptr && j.getWork()->disp != nullptr) j.getWork()->disp->flag |= 0x4000;
    }
    // 2. (placement comes with the room's characters)
    preMainCommon(true);
    // 3.-4.
    m_bPause = 0;
    m_menuViewKind = 0;
    Shadow_InitTexDrawOrtho();
    const f32 l = 1.0f / std::sqrt(3.0f);
    klvwk.light_dir[0] = klvwk.light_dir[1] = klvwk.light_dir[2] = l;
    klvwk.light_col = 0x404040FFu;
    // the camera's opening move: from camera node 0 to its target
    const ClubroomMap::Node* eye = m_map.getObjectNode(ClubroomMap::NODE_CAM_EYE, 0);
    const ClubroomMap::Node* trg = m_map.getObjectNode(ClubroomMap::NODE_CAM_TARGET, 0);
    if (eye->name[0] != '\0' && trg->name[0] != '\0') {
        klvwk.cam_eye[0] = eye->x, klvwk.cam_eye[1] = eye->y, klvwk.cam_eye[2] = eye->z;
        klvwk.cam_trg[0] = trg->x, klvwk.cam_trg[1] = trg->y, klvwk.cam_trg[2] = trg->z;
        klvwk.cam_fov = 45;
    }
    // the room's opening mode fades it in (the modes come with the room's state machine)
    appFadeIn(30);
}

void ClubroomManager::preMainCommon(bool) {
    // 1.
    m_map.generate();
    m_riverTime = -1;
    m_riverTimeCount = 0;
    m_riverPrevFrame = 0.0f;
    if (m_mapType != 0) {
        m_riverTime = klvRndi(0, 2);
        m_map.setAnmFrame(-1, 1, float(EM::getRoomParam(29 + 3 * m_riverTime)));
        const ClubroomMap::Node* s2 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 2);
        const ClubroomMap::Node* s4 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 4);
        const ClubroomMap::Node* s3 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 3);
        const ClubroomMap::Node* s1 = m_map.getObjectNode(ClubroomMap::NODE_SOUND, 1);
        m_riverPos[0] = s2->y, m_riverPos[1] = s4->y, m_riverPos[2] = s3->x, m_riverPos[3] = s1->x;
        m_riverHalf[0] = std::fmax(1.0f, std::fabs(m_riverPos[3] - m_riverPos[2]) * 0.5f);
        m_riverHalf[1] = std::fmax(1.0f, std::fabs(m_riverPos[1] - m_riverPos[0]) * 0.5f);
    }
    // 2.-3. the shadows' colour (the characters come with the room's actors)
    Shadow_InitOffset();
    m_shadowColor = u32(EM::getRoomParam(m_mapType != 0 ? 9 : (m_roomType == 1 ? m_season + 5 : m_season + 1)));
    // 4.
    for (ClubroomItem* i : {&m_food}) {
        i->generate(false);
        if (i->getWork() != nullptr && i->getWork()->disp != nullptr) i->getWork()->disp->flag |= 0x4000;
    }
    for (ClubroomItem& i : m_roomItem) {
        i.generate(false);
        if (i.getWork() != nullptr && i.getWork()->disp != nullptr) i.getWork()->disp->flag |= 0x4000;
    }
    for (ClubroomItem* i : {&m_calendar, &m_itemBox, &m_uniformRack, &m_signboard, &m_notePC, &m_emblem}) i->generate(false);
    m_tobrin.generate(true);
    if (m_tobrin.getWork() != nullptr && m_tobrin.getWork()->disp != nullptr) m_tobrin.getWork()->disp->flag |= 0x4000;
    for (ClubroomItem& t : m_trophy) t.generate(false);
    // 5.
    m_selectActor = -1;
    m_hitObject = -1;
    resetItem();
    resetItemPosition();
    m_actorVariant = klvRndi(0, 1);
    // 6.
    if (m_mapType == 0 && EM::getBstStartUpMode() == BST_STARTUP_NONE) {
        if (!Savedata_ChkFlag(3283) && Savedata_ChkFlag(1)) Savedata_SetFlag(3283, true);
        long items = 0;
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
    m_jointItemUseMask = 0;
}

void ClubroomManager::resetItemPosition() { placeItems(); }

void ClubroomManager::placeItems() {
    auto place = [&](ClubroomItem& it, int type, int i) {
        const ClubroomMap::Node* n = m_map.getObjectNode(type, i);
        if (n == nullptr || n->name[0] == '\0' || !it.isGenerate()) return;
        it.setPos(n->x, n->y, n->z);
        it.setDirection(n->facing);
    };
    for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++) place(m_roomItem[i], ClubroomMap::NODE_ITEM, i);
    ClubroomItem* special[8] = {&m_calendar, &m_itemBox, &m_uniformRack, &m_emblem, &m_signboard, &m_notePC, &m_food, &m_tobrin};
    for (int i = 0; i < 8; i++) place(*special[i], ClubroomMap::NODE_SPITEM, i);
    for (int i = 0; i < ClubroomItem::TROPHIES; i++) place(m_trophy[i], ClubroomMap::NODE_TROPHY, i);
    // the food's steam and the room items' effects at their places
    const colli::_Vec3D food{m_food.getPosX(), m_food.getPosY(), m_food.getPosZ()};
    if (m_food.isGenerate() && m_food.effect().getId() < 0)
        m_food.effect().generate(ClubroomItem::getFoodEffKind(m_foodType), false, nullptr, &food, 0.0f);
    for (int i = 0; i < ClubroomItem::ROOM_ITEMS; i++) {
        ClubroomItem& it = m_roomItem[i];
        if (!it.isGenerate() || it.effect().getId() >= 0) continue;
        const colli::_Vec3D at{it.getPosX(), it.getPosY(), it.getPosZ()};
        it.effect().generate(ClubroomItem::getItemEffKind(0, m_roomType, m_season, i, m_bEventItem != 0), false, nullptr, &at, 0.0f);
    }
}

int ClubroomManager::main() {
    // the room's modes come with its state machine: the map and the objects run
    m_map.execute();
    for (ClubroomItem& i : m_roomItem) i.effect().update();
    m_food.effect().update();
    m_tobrin.update();
    m_frame++;
    return 0;
}

void ClubroomManager::draw() {}

void ClubroomManager::terminate() {
    releaseCommon(true);
    for (int s = kPlayers; s < kActors; s++) m_actor[s].release(true);
    for (ClubroomItem& j : m_jointItem) j.release();
    ClubroomEffect::termAll();
    Shadow_CleanupTexDrawOrtho();
    delete m_pFacialMgr;
    m_pFacialMgr = nullptr;
    relWazaStr();
    EM::releaseResData();
    m_pTrainingParamTbl = nullptr;
    NSClubroomMenu::ChildMenu_TexRel();
}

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
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->registLoadThreadInit();
}
void threadLoadFuncPlaceChange() {
    ClubroomManager* m = ClubroomManager::getInstance();
    if (m == nullptr) return;
    m->loadCommon(false, true);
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
