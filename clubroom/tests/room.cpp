// The club room program on the sample disc: its entries and the manager's life over the steps, the
// first load's character registrations, a season reload, the room's objects and effects, the map's
// places and markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "app/data.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "clubroom/tests/room_program.h"
#include "library/klvScnMdl.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/SprAnim.h"

namespace {

using EM = ClubroomEventManager;
using namespace nw4r::g3d;
using clubroomtest::RoomProgram;

TEST_F(RoomProgram, EntriesChooseTheRoomTypeAndSeason) {
    const int type[9] = {1, 1, 1, 1, 0, 0, 0, 0, 0}, season[9] = {0, 1, 2, 3, 0, 1, 2, 3, 1};
    for (int e = 0; e < 9; e++) {
        cur_mapl = e;
        ClubroomManager::create();
        const ClubroomManager* m = ClubroomManager::getInstance();
        EXPECT_EQ(m->m_roomType, type[e]) << e;
        EXPECT_EQ(m->m_season, season[e]) << e;
        EXPECT_EQ(EM::getMapLabel(), e == 8 ? 5 : e) << "the save follows the entry";
        ClubroomManager::release();
    }
    EXPECT_EQ(ClubroomManager::getInstance(), nullptr);
}

// Entries 1 (the old club room in summer), 4 and 7 (the club room in spring and winter) and the
// riverbed: each map with its objects, the manager there exactly from step 0 to step 6.
TEST_F(RoomProgram, TheRoomsAndTheRiverbedOpenWithTheirObjects) {
    struct Case {
        int entry, mapType, map;
    } const cases[] = {{1, 0, 23}, {4, 0, 26}, {7, 0, 29}, {5, 1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry * 10 + c.mapType);
        ClubroomManager* m = enter(c.entry, c.mapType);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_map.getMapId(), c.map);
        EXPECT_EQ(EM::getStartMapType(), 0) << "read once and reset";
        // a new save's members were never placed: the club rooms' special arrangement for them, an
        // everyday one on the riverbed
        if (c.mapType) {
            EXPECT_TRUE(m->m_possetNo >= 20 && m->m_possetNo <= 22) << m->m_possetNo;
        } else {
            EXPECT_EQ(m->m_possetNo, m->m_roomType == 0 ? 9 : 19);
        }
        EXPECT_EQ(m->m_calendar.isGenerate(), c.mapType == 0);
        EXPECT_EQ(m->m_tobrin.isGenerate(), c.mapType != 0);
        EXPECT_EQ(m->m_map.object().isGenerate(), c.mapType != 0);
        if (c.entry == 1) EXPECT_TRUE(m->m_roomItem[4].isGenerate()) << "the old club room's summer shelf";
        if (c.mapType == 0 && c.entry >= 4) {  // food on the club room's table only
            EXPECT_TRUE(m->m_food.isGenerate());
            const ClubroomMap::Node* n = m->m_map.getObjectNode(ClubroomMap::NODE_SPITEM, 6);
            EXPECT_FLOAT_EQ(m->m_food.getPosX(), n->x) << "the food at its node";
            EXPECT_FLOAT_EQ(m->m_food.getPosZ(), n->z);
        } else if (c.mapType != 0) {
            EXPECT_GE(m->m_riverTime, 0);
            EXPECT_GE(m->m_riverHalf[0], 1.0f);
        }
        EXPECT_TRUE(ClubroomEffect::isRoomEffectInit());
        leave();
        EXPECT_FALSE(ClubroomEffect::isRoomEffectInit());
        EXPECT_EQ(EM::getRoomParamTop(), nullptr);
    }
}

// Members of teams 3 and 7 (some in the second kit), coach 201 and manager 198: heads in
// 0x18200 + id, bodies in the kit's block of the member's team, sorted ascending, each block opened
// once; the staff in their own blocks.
TEST_F(RoomProgram, TheFirstLoadRegistersTheCharactersBlockByBlock) {
    SV_TEAM_INFO& t = g_Savedata_Usr.team;
    std::memset(&t, 0, sizeof t);
    t.coach = 201;
    t.manager = 198;
    const u32 ids[6] = {40, 33, 100, 97, 36, 98};
    for (int k = 0; k < 6; k++) {
        t.member[k].player = ids[k];
        t.member[k].body = k % 2 == 0 ? 3 : 7;
        t.member[k].flags = k >= 4 ? 0x4 : 0;  // the last two in the second kit
    }
    ClubroomManager* m = enter(4, 0);
    ASSERT_EQ(m->m_charRegistNum, 2 * 6 + 4);
    std::set<u32> blocks, heads;
    int bodies = 0;
    for (int i = 0; i < 12; i++) {
        const ClubroomManager::CharRegist& r = m->m_charRegist[i];
        if (i > 0) EXPECT_LE(m->m_charRegist[i - 1].block, r.block) << "ascending";
        blocks.insert(r.block);
        if (r.block < 0x100000u) {
            heads.insert(r.block - 0x18200u);
            EXPECT_EQ(u32(r.second), r.block - 0x18200u) << "a head registers with its player";
            continue;
        }
        bodies++;
        const u32 kit = r.block & 0xFF80000u, team = (r.block >> 8) & 0x7F, j = r.block & 0xFF;
        EXPECT_TRUE(kit == 0x100000u || kit == 0x180000u);
        EXPECT_TRUE(team == 3 || team == 7) << std::hex << r.block;
        EXPECT_TRUE(j <= 5 || j == 0x10) << std::hex << r.block;
        EXPECT_EQ(r.second, 0);
    }
    EXPECT_EQ(bodies, 6);
    EXPECT_EQ(heads, (std::set<u32>(std::begin(ids), std::end(ids))));
    int second = 0;
    for (int i = 0; i < 12; i++) second += (m->m_charRegist[i].block & 0xFF80000u) == 0x180000u ? 1 : 0;
    EXPECT_EQ(second, 2) << "the second kit's bodies";
    EXPECT_EQ(m->m_charRegist[12].block, 0x1C0000u + 201);
    EXPECT_EQ(m->m_charRegist[14].block, 0x1C0000u + 198);
    EXPECT_EQ(m->m_charBlockOpens, int(blocks.size()) + 2) << "one open a block";
    leave();
}

// A season change keeps the players and the sound groups; the season's objects come anew.
TEST_F(RoomProgram, ASeasonReloadKeepsThePlayersAndTheSoundGroups) {
    ClubroomManager* m = enter(5, 0);
    const s32 groups = app_wk.snd_grp_word;
    ASSERT_NE(groups, -1);
    _PWORK* works[ClubroomManager::kPlayers];
    for (int s = 0; s < ClubroomManager::kPlayers; s++) works[s] = m->m_actor[s].getWork();
    m->releaseCommon(false);
    m->m_season = 2;
    m->m_bLoadBusy = 1;
    threadLoadFuncSeasonChange();
    EXPECT_EQ(m->m_bLoadBusy, 0);
    m->preMainCommon(false);
    EXPECT_EQ(app_wk.snd_grp_word, groups);
    for (int s = 0; s < ClubroomManager::kPlayers; s++) {
        EXPECT_EQ(m->m_actor[s].getWork(), works[s]) << s;
        if (s32(g_Savedata_Usr.team.member[s].player.get()) > 0) {
            EXPECT_NE(works[s], nullptr) << "a member has a model " << s;
        }
    }
    EXPECT_EQ(m->m_calendar.getModel(), ClubroomItem::getCalendarKind(0, 2));
    EXPECT_TRUE(m->m_itemBox.isGenerate()) << "kept";
    EXPECT_EQ(m->m_map.getMapId(), 28);
    leave();
}

// ---- objects and effects ----

TEST_F(RoomProgram, ObjectsBindOnlyTheAnimationsThatFitAndHitOnTheScreen) {
    ClubroomManager* m = enter(4, 0);
    ClubroomItem& box = m->m_itemBox;
    ASSERT_TRUE(box.isGenerate());
    EXPECT_GE(box.getHandle(ClubroomItem::ANM_CHR, 0), 0) << "the lid's motion";
    EXPECT_EQ(box.getPlaying(ClubroomItem::ANM_CHR), 0);
    // the lid's motion does not fit the calendar
    _PDISP* cal = m->m_calendar.getWork()->disp;
    ResFile boxFile(static_cast<ResFileData*>(box.getWork()->disp->resfile));
    ResAnmChr lid = boxFile.GetResAnmChr(0);
    ResMdl calMdl = cal->mdl->GetResMdl();
    EXPECT_EQ(MDLBind_rcha_sub(calMdl, cal->mdl, lid), -1);
    EXPECT_EQ(m->m_calendar.getHandle(ClubroomItem::ANM_CHR, 0), -1) << "the calendar has no motion";
    EXPECT_GE(m->m_calendar.getHandle(ClubroomItem::ANM_CLR, 0), 0) << "but its page colours";

    // a playing entry asked again changes nothing, not even the rate
    box.setAnmUpdateRate(ClubroomItem::ANM_CHR, 0.5f);
    box.setAnm(ClubroomItem::ANM_CHR, 0, 2.0f, 5.0f);
    EXPECT_FLOAT_EQ(box.getAnmObj(ClubroomItem::ANM_CHR)->GetUpdateRate(), 0.5f);
    box.setPause(true);
    EXPECT_FLOAT_EQ(box.getAnmObj(ClubroomItem::ANM_CHR)->GetUpdateRate(), 0.0f);
    box.setPause(false);
    box.setAnm(ClubroomItem::ANM_CHR, 4, 0.0f);
    EXPECT_EQ(box.getAnmObj(ClubroomItem::ANM_CHR), nullptr) << "entry 4 does not exist: nothing plays";
    EXPECT_TRUE(box.isAnmEnd(ClubroomItem::ANM_CHR));

    EXPECT_FALSE(box.regist(5)) << "already registered";
    EXPECT_EQ(box.getModel(), ClubroomItem::getIBoxKind(0));

    // a rectangle given with a negative width is the same rectangle moved
    klvwk.cam_eye[0] = box.getPosX() + 4.0f, klvwk.cam_eye[1] = box.getPosY(), klvwk.cam_eye[2] = box.getPosZ() + 1.0f;
    klvwk.cam_trg[0] = box.getPosX(), klvwk.cam_trg[1] = box.getPosY(), klvwk.cam_trg[2] = box.getPosZ();
    klvCalCamMat();  // the frame loop's camera
    colli::_Vec2D mid;
    const colli::_Vec3D centre{-0.5f - 1.0f, 0.0f, -0.5f - 0.5f};
    box.get2DPos(&mid, &centre);
    const float a = box.chkHit2D(&mid, 0.5f, 0.5f, 2.0f, 1.0f);
    const float b = box.chkHit2D(&mid, 2.5f, 0.5f, -2.0f, 1.0f);
    EXPECT_GE(a, 0.0f) << "the rectangle's middle hits";
    EXPECT_FLOAT_EQ(a, b);
    const colli::_Vec2D far{-500.0f, -500.0f};
    EXPECT_FLOAT_EQ(box.chkHit2D(&far, 0.5f, 0.5f, 2.0f, 1.0f), -1.0f);
    leave();
}

TEST_F(RoomProgram, MapEffectsBySeasonAndTheMapsMarkers) {
    ClubroomManager* m = enter(5, 0);  // summer
    for (int k = 0; k < ClubroomMap::EFFECTS; k++)
        EXPECT_EQ(m->m_map.effect(k).getId(), k < 5 ? 1 : -1) << k;
    EXPECT_EQ(m->m_map.getObjectNode(8, 0), nullptr);
    ASSERT_NE(m->m_map.getObjectNode(ClubroomMap::NODE_CAM_EYE, 0), nullptr);
    const ClubroomMap::Node* pos7 = m->m_map.getObjectNode(ClubroomMap::NODE_POS, 7);
    EXPECT_STREQ(pos7->name, "Pos_007");
    EXPECT_STREQ(m->m_map.getObjectNode(ClubroomMap::NODE_SPITEM, 7)->name[0] ? "tobrin" : "", "tobrin");
    m->m_map.setPause(true);
    m->m_map.setAnmUpdateRate(0, 1, 2.0f);
    leave();
}

// The room left as the scheduler leaves it and opened again on a pool taken afresh (its freed memory
// scribbled over), as the next room test of the same run does: the map's effects start again from
// the room's own effect project, never from the one registered in the pool of the first visit.
TEST_F(RoomProgram, TheRoomOpensAgainOnAPoolTakenAfresh) {
    for (int visit = 0; visit < 2; visit++) {
        SCOPED_TRACE(visit);
        ClubroomManager* m = enter(5, 0);  // summer
        ASSERT_NE(m, nullptr);
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(m->m_map.effect(k).getId(), 1) << k;
            EXPECT_NE(m->m_map.effect(k).getHandle(), 0u) << k;
        }
        leave();
        gwork_align(16);  // the free pool opened as scratch, which the sanitizer build checks
        std::memset(klvPtr<void>(app_wk.gwork_top), 0xA5, app_wk.gwork_end - app_wk.gwork_top);
    }
}

TEST(RoomEffect, IdsOutsideTheTablesStartNothingAndNearEffectsHide) {
    ClubroomEffect e;
    e.initialize();
    const colli::_Vec3D at{1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(e.generate(15, true, nullptr, &at, 0.0f));
    EXPECT_FALSE(e.generate(23, false, nullptr, &at, 0.0f));
    EXPECT_FALSE(e.generate(-1, false, nullptr, &at, 0.0f));
    EXPECT_EQ(e.getId(), -1);
    EXPECT_FALSE(e.release()) << "never started";
    const ClubroomEffect::Setting& s = ClubroomEffect::s_effectNoSettingTbl[0];
    struct Case {
        float eye[3];
        float z;
    } const cases[] = {{{1.0f, 6.9f, 50.0f}, 1000.0f}, {{4.9f, 2.0f, 0.0f}, 1000.0f}, {{1.0f, 7.1f, 3.0f}, 3.0f}, {{6.0f, 2.0f, 3.0f}, 3.0f}};
    for (const Case& c : cases) {
        float p[3];
        ClubroomEffect::placeOf(at, s, nullptr, c.eye, p);
        EXPECT_FLOAT_EQ(p[2], c.z) << c.eye[0] << "," << c.eye[1];
        EXPECT_FLOAT_EQ(p[0], 1.0f);
    }
}

TEST(RoomItem, ModelLookups) {
    EXPECT_EQ(ClubroomItem::getItemKind(0, 1, 1, 4, false), 3955);
    EXPECT_EQ(ClubroomItem::getItemKind(0, 0, 1, 4, false), -1) << "the club room has no shelf items";
    EXPECT_EQ(ClubroomItem::getItemEffKind(0, 1, 3, 2, false), 22);
    EXPECT_EQ(ClubroomItem::getTrophyKind(0, 0, 3), 3926);
    EXPECT_EQ(ClubroomItem::getTrophyKind(0, -1, 3), -1) << "not won";
    EXPECT_EQ(ClubroomItem::getTobrinKind(0), -1);
    EXPECT_EQ(ClubroomItem::getTobrinKind(1), 3944);
    EXPECT_EQ(ClubroomItem::getFoodKind(9), -1);
    EXPECT_EQ(ClubroomItem::getFoodEffKind(3), 13);
    std::memset(&g_Savedata_Usr.team, 0, sizeof g_Savedata_Usr.team);
    EXPECT_EQ(ClubroomItem::getFoodType(0, 0, 0, false), 0);
    EXPECT_EQ(ClubroomItem::getFoodType(0, 1, 0, true), -1);
    for (int k = 0; k < 20; k++) {
        const int f = ClubroomItem::getFoodType(0, 0, 0, true);
        EXPECT_TRUE(f == 1 || f == 4) << f;
    }
    g_Savedata_Usr.team.member[3].player = 219;
    g_Savedata_Usr.team.member[9].player = 402;
    for (int season = 0; season < 4; season++) EXPECT_EQ(ClubroomItem::getFoodType(0, 0, season, true), 7);
    std::memset(&g_Savedata_Usr.team, 0, sizeof g_Savedata_Usr.team);
}

TEST(RoomMap, PlacesAndMarkerFrames) {
    struct Case {
        int mapType, roomType, season, id;
        u32 block;
    } const cases[] = {{0, 1, 2, 24, 0x50102}, {0, 0, 3, 29, 0x50107}, {1, 0, 0, 30, 0x50108}, {1, 1, 3, 30, 0x50108}};
    for (const Case& c : cases) {
        int id = 0;
        u32 block = 0;
        ClubroomMap::mapOf(c.mapType, c.roomType, c.season, &id, &block);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(block, c.block);
    }
    // a node at (1, 2, 3) of the 3D library turned a quarter about its upright axis, then read as
    // the game's axes
    const float t[3] = {1.0f, 2.0f, 3.0f};
    ClubroomMap::Node n{};
    ClubroomMap::nodePlace(t, 30.0f, &n);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    EXPECT_NEAR(n.y, 3.0f, 1e-5f);
    EXPECT_NEAR(n.z, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(n.facing, 120.0f);
    for (int k = 5; k < 10; k++) EXPECT_EQ(ClubroomMap::effectIdOf(0, 1, k), -1) << "summer: nothing on " << k;
    EXPECT_EQ(ClubroomMap::effectIdOf(0, 3, 7), 6);
    EXPECT_EQ(ClubroomMap::effectIdOf(1, 0, 1), 7);
    EXPECT_EQ(ClubroomMap::effectIdOf(1, 0, 0), -1);
    ClubroomMap map;
    map.initialize();
    EXPECT_EQ(map.getObjectNode(8, 0), nullptr);
    EXPECT_STREQ(map.getObjectNode(ClubroomMap::NODE_CAM_EYE, 0)->name, "") << "a record, empty";
}

}  // namespace
