// The room's characters on the sample disc with event tables of the test's own: room actions and
// their endings, faces, emotes and held items; command scripts; the manager's actor and held-item
// services.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/master.h"
#include "chara/ChrAttach.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_calc.h"
#include "library/klvScnMdl.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "platform/endian.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/InfoBar.h"
#include "ui/MenuTpData.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"

namespace {

using clubroomtest::RoomProgram;
using EM = ClubroomEventManager;

// Event tables of a test, put in place of the loaded ones.
struct Tables {
    std::vector<stRoomAction> act;
    std::vector<be<s16>> cmd;
    std::vector<stRoomCmdIdx> cmdIdx;
    std::vector<be<s32>> param = std::vector<be<s32>>(EM::ROOMPARAM_NUM, be<s32>(0));
    std::vector<u8> joint = std::vector<u8>(448 * EM::JOINTITEM_KINDS, 0);
    const u8* saved[EM::TBL_NUM] = {};
    s32 savedCount[EM::TBL_NUM] = {};
    bool installed = false;

    // anm, next, pick, end mode, loops, loops extra, time extra, face, facial, head, emote, keep,
    // -, left, right, item animation
    int action(std::initializer_list<s32> w) {
        stRoomAction a;
        s32 v[16] = {-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, -1, 0, 0, -1, -1, 0};
        int k = 0;
        for (s32 x : w) v[k++] = x;
        be<s32>* out = reinterpret_cast<be<s32>*>(&a);
        for (int i = 0; i < 16; i++) out[i] = v[i];
        act.push_back(a);
        return int(act.size()) - 1;
    }
    int script(std::initializer_list<s16> words) {
        stRoomCmdIdx i;
        i.start = s32(cmd.size());
        i.size = s32(2 * words.size());
        for (s16 w : words) cmd.push_back(be<s16>(w));
        cmdIdx.push_back(i);
        return int(cmdIdx.size()) - 1;
    }
    void install() {
        if (!installed)
            for (int k = 0; k < EM::TBL_NUM; k++) saved[k] = EM::s_evtmgr.table[k], savedCount[k] = EM::s_evtmgr.count[k];
        installed = true;
        auto put = clubroomtest::putTable;
        put(EM::TBL_ACT, act.data(), act.size());
        put(EM::TBL_CMD_DATA, cmd.data(), cmd.size());
        put(EM::TBL_CMD_IDX, cmdIdx.data(), cmdIdx.size());
        put(EM::TBL_ROOMPARAM, param.data(), param.size());
        put(EM::TBL_JOINTITEM, joint.data(), EM::JOINTITEM_KINDS);
    }
    void restore() {
        if (!installed) return;
        installed = false;
        for (int k = 0; k < EM::TBL_NUM; k++) EM::s_evtmgr.table[k] = saved[k], EM::s_evtmgr.count[k] = savedCount[k];
    }
};

class RoomCharacters : public RoomProgram {
protected:
    ClubroomManager* m = nullptr;
    Tables t;
    void SetUp() override {
        RoomProgram::SetUp();
        m = enter(5, 0);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->m_actor[0].getWork(), nullptr) << "member 0 has a model";
        t.param[56] = 360;
        ClubroomManager::getInstance()->m_menu.m_curObject = 10000;
    }
    void TearDown() override {
        t.restore();
        ClubroomManager::getInstance()->m_menu.m_curObject = 10000;
        klvwk.frame_step = 32;
        RoomProgram::TearDown();
    }
    // The actor placed with that action and script at the origin, facing 0.
    ClubroomActor& place(int slot, int action, int script = -1) {
        ClubroomActor& a = m->m_actor[slot];
        const ClubroomActor::stActionDataInit init{m, action, 0.0f, 0.0f, 0.0f, 0, 0, script};
        a.actionSetting(&init);
        return a;
    }
    static int frames_until(ClubroomActor& a, int max, bool (*done)(ClubroomActor&)) {
        for (int f = 1; f <= max; f++) {
            a.execute();
            if (done(a)) return f;
        }
        return -1;
    }
};

_PANM* body_anm(ClubroomActor& a) {
    _PWORK* w = a.getWork();
    _PDISP* d = (w->kind & PW_KIND_HEAD) && w->disp->next != nullptr ? w->disp->next : w->disp;
    return d->anm;
}

TEST_F(RoomCharacters, ActionsRequestAndEnd) {
    const int stand = t.action({}), timed = t.action({-1, stand, -1, 0});
    const int looped = t.action({-1, stand, -1, -1, 1, 0}), held = t.action({-1, -1, -1, -2});
    const int five = t.action({-1, -1}), pickEnd = t.action({-1, stand, -1, -2});
    t.install();
    ClubroomActor& a = place(0, five);
    a.execute();
    CClubroomAction& r = a.action();
    ASSERT_EQ(r.getCurrent(), five);
    for (int f = 0; f < 3; f++) a.execute();
    EXPECT_GT(r.getStepCount(), 0);
    EXPECT_FALSE(r.setReq(five, 10, false)) << "already running";
    EXPECT_EQ(r.getRequest(), -1);
    EXPECT_TRUE(r.setReq(five, 10, true));
    a.execute();
    EXPECT_EQ(r.getCurrent(), five);
    EXPECT_EQ(r.getStepCount(), 0) << "forced: restarted";
    EXPECT_EQ(r.getBlend(), 10);

    r.setReq(timed, 10, false);
    r.setReq(stand, 5, false);
    a.execute();
    EXPECT_EQ(r.getCurrent(), stand) << "the later request wins";

    // end mode 0: the next action asked at the second main call
    r.setReq(timed, 10, true);
    a.execute();
    EXPECT_EQ(r.getRequest(), -1);
    a.execute();
    EXPECT_EQ(r.getRequest(), stand);
    a.execute();
    EXPECT_EQ(r.getCurrent(), stand);

    // end mode -1, one loop: the first animation end
    r.setReq(looped, 10, true);
    for (int f = 0; f < 5; f++) a.execute();
    EXPECT_EQ(r.getCurrent(), looped);
    EXPECT_EQ(r.getRequest(), -1);
    body_anm(a)->flag |= 0x1;
    a.execute();
    EXPECT_EQ(r.getLoopCount(), 1);
    EXPECT_EQ(r.getRequest(), stand);

    // next -1 with end mode -2: never ends, pointed at or not
    r.setReq(held, 10, true);
    for (int f = 0; f < 20; f++) a.execute();
    EXPECT_EQ(r.getCurrent(), held);
    EXPECT_EQ(r.getRequest(), -1);
    // with a next action, -2 ends once the character is no longer pointed at
    ClubroomManager::getInstance()->m_menu.m_curObject = 0;
    r.setReq(pickEnd, 10, true);
    for (int f = 0; f < 5; f++) a.execute();
    EXPECT_EQ(r.getCurrent(), pickEnd);
    ClubroomManager::getInstance()->m_menu.m_curObject = 10000;
    a.execute();
    EXPECT_EQ(r.getRequest(), stand);
}

TEST_F(RoomCharacters, EmotesAndHeldItems) {
    const int emoteA = t.action({-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, 3, 0});
    const int emoteA2 = t.action({-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, 3, 0});
    const int none = t.action({-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, -1, 0});
    const int cupR = t.action({-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, -1, 0, 0, -1, 3, 1});
    const int cupKept = t.action({-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, -1, 0, 0, -1, 3, 0});
    const int ballL = t.action({-1, -1, -1, 0, 0, 0, 0, -1, 0, 2, -1, 0, 0, 2, -1, 0});
    t.install();
    ClubroomActor& a = place(0, emoteA);
    a.execute();
    ASSERT_EQ(a.emote().getId(), 3);
    const u32 handle = a.emote().getHandle();
    a.action().setReq(emoteA2, 10, false);
    a.execute();
    EXPECT_EQ(a.emote().getHandle(), handle) << "the same emote keeps running";
    a.action().setReq(none, 10, false);
    a.execute();
    EXPECT_EQ(a.emote().getId(), -1) << "removed at the first frame";

    a.action().setReq(cupR, 10, false);
    a.execute();
    const int h = a.getItemHandle(1);
    ASSERT_GE(h, 7);
    ASSERT_LE(h, 10);
    EXPECT_EQ(a.getItemKind(1), 3);
    ChrAttachWork* work = m->allocAttachItemAttachWork(h);
    const ChrAttachWork before = *work;
    EXPECT_EQ(before.place, reinterpret_cast<const f32*>(EM::getJointItemDataTbl(3) + 56 * s32(a.def->body_type) + 28))
        << "the right hand's block of the body kind";
    ClubroomItem* item = m->getAttachItem(h);
    EXPECT_FALSE(item->isForceNoDraw());
    item->setAnmFrame(ClubroomItem::ANM_CHR, 5.0f);
    a.action().setReq(cupKept, 10, false);
    a.execute();
    EXPECT_EQ(a.getItemHandle(1), h) << "kept, not attached again";
    EXPECT_EQ(std::memcmp(work, &before, sizeof before), 0);
    EXPECT_EQ(item->getAnmFrame(ClubroomItem::ANM_CHR), 0.0f);
    a.action().setReq(none, 10, false);
    a.execute();
    EXPECT_EQ(a.getItemHandle(1), -1);
    EXPECT_TRUE(item->isForceNoDraw()) << "let go and hidden";
    EXPECT_EQ(m->m_jointItemUseMask & (u64(1) << h), 0u);

    // the manager's body kind 4 holds with the block of kind 6
    ClubroomActor& mgr = m->m_actor[17];
    ASSERT_NE(mgr.getWork(), nullptr);
    mgr.def->body_type = 4;
    place(17, ballL);
    mgr.execute();
    ASSERT_GE(mgr.getItemHandle(0), 0);
    EXPECT_EQ(m->allocAttachItemAttachWork(mgr.getItemHandle(0))->place,
              reinterpret_cast<const f32*>(EM::getJointItemDataTbl(2) + 56 * 6));
}

bool script_ended(ClubroomActor& a) { return a.getScript() < 0; }
bool stay_left(ClubroomActor& a) { return a.getOpcode() != ClubroomActor::CMD_STAY; }
bool turned(ClubroomActor& a) { return a.getOpcode() != ClubroomActor::CMD_TURN; }

TEST_F(RoomCharacters, ScriptsWaitTurnLoopAndEnd) {
    const int stand = t.action({});
    const int stay100 = t.script({3, -1, 100, 0, -1, 0, 2, 4, 4, 4});
    const int turn170 = t.script({5, -1, 170, 2, 4, 4, 4});
    const int looping = t.script({3, -1, 10, 0, -1, 0, 0, -3});
    const int loneSet = t.script({2, 9, 9, 9});
    const int snap = t.script({4, -1, 0, -1, 5, 6, 7, 8});
    const int spin = t.script({0, 0});
    t.install();
    // STAY 100: 60 frames at 60 Hz, 30 frame steps of 2 at 30 Hz
    ClubroomActor& a = place(0, stand, stay100);
    EXPECT_EQ(frames_until(a, 200, stay_left), 60);
    place(0, stand, stay100);
    klvwk.frame_step = 64;
    EXPECT_EQ(frames_until(a, 200, stay_left), 30);
    klvwk.frame_step = 32;
    // TURN by 170 degrees at 360 a second: 29 frames
    place(0, stand, turn170);
    EXPECT_EQ(frames_until(a, 200, turned), 29);
    EXPECT_FLOAT_EQ(a.getFacing(), 170.0f);
    // LOOP -3 goes back to the first command: the script never ends
    place(0, stand, looping);
    EXPECT_EQ(frames_until(a, 100, script_ended), -1);
    EXPECT_EQ(a.getScript(), looping);
    // a lone SET ends in its first frame; the placement's action stays
    place(0, stand, loneSet);
    a.execute();
    EXPECT_EQ(a.getScript(), -1);
    EXPECT_EQ(a.getSelector(), 9);
    EXPECT_EQ(a.action().getCurrent(), stand);
    // MOVE_TO_POINT with -1 first: snaps to where it stands, done
    ClubroomActor& b = m->m_actor[1];
    const ClubroomActor::stActionDataInit init{m, stand, 1.5f, -2.0f, 0.25f, 0, 0, snap};
    b.actionSetting(&init);
    b.execute();
    EXPECT_EQ(b.getScript(), -1);
    EXPECT_FLOAT_EQ(b.getPos().x, 1.5f);
    EXPECT_FLOAT_EQ(b.getPos().y, -2.0f);
    // a script of only LOOP 0 waits for the next frame instead of spinning
    place(0, stand, spin);
    for (int f = 0; f < 3; f++) a.execute();
    EXPECT_EQ(a.getScript(), spin);
}

TEST_F(RoomCharacters, PointedCharactersHoldStillAndAnEmptyReloadEmpties) {
    const int stand = t.action({});
    const int stay = t.script({3, -1, 10, 0, -1, 0});
    const int turn = t.script({5, -1, 90});
    t.install();
    ClubroomManager::getInstance()->m_menu.m_curObject = 0;
    ClubroomActor& a = place(0, stand, stay);
    for (int f = 0; f < 30; f++) a.execute();
    EXPECT_EQ(a.getOpcode(), ClubroomActor::CMD_STAY) << "held while pointed at";
    place(0, stand, turn);
    for (int f = 0; f < 30; f++) a.execute();
    EXPECT_FLOAT_EQ(a.getFacing(), 0.0f);
    ClubroomManager::getInstance()->m_menu.m_curObject = 10000;
    EXPECT_EQ(frames_until(a, 30, turned), 16) << "90 degrees at 6 a frame";

    EXPECT_TRUE(a.reqReLoad(0, -1, -1, -1, -1));
    EXPECT_FALSE(m->isAllActorLoaded());
    a.execute();
    EXPECT_EQ(a.getModelState(), ClubroomActor::MODEL_EMPTY);
    EXPECT_EQ(a.getWork(), nullptr);
    EXPECT_EQ(a.playerId, 0);
    EXPECT_TRUE(m->isAllActorLoaded());
}

TEST_F(RoomCharacters, ManagerServices) {
    // held items of kind 7: slots 17-24 in order, then none until one is let go
    m->m_jointItemUseMask = 0;
    for (int n = 17; n <= 24; n++) EXPECT_EQ(m->allocAttachItemHandle(7), n);
    EXPECT_EQ(m->allocAttachItemHandle(7), -1);
    m->relAttachItem(20);
    EXPECT_EQ(m->allocAttachItemHandle(7), 20);
    for (int k : {-1, 11, 100}) EXPECT_EQ(m->allocAttachItemHandle(k), -1) << k;
    // the saved state of an empty slot: only the camera
    klvwk.cam_eye[0] = 3.0f;
    klvwk.cam_fov = 33;
    m->m_actor[15].release(true);
    m->saveActorState(15);
    klvwk.cam_eye[0] = 9.0f;
    klvwk.cam_fov = 20;
    m->loadActorState();
    EXPECT_EQ(klvwk.cam_eye[0], 3.0f);
    EXPECT_EQ(klvwk.cam_fov, 33);
    EXPECT_EQ(m->m_saved.slot, -1);
    EXPECT_EQ(m->m_saved.valid, 0);
    // pausing with the same value and no force does nothing
    m->setPause(false, true);
    m->m_actor[0].requestPause();
    m->setPause(false, false);
    m->m_actor[0].execute();
    m->m_actor[0].execute();
    EXPECT_TRUE(m->m_actor[0].isPaused()) << "the actor's own request, untouched";
    m->setPause(false, true);
    EXPECT_FALSE(m->m_actor[0].isPaused());
    // lookups
    EXPECT_EQ(ClubroomActor::getKantokuAndManagerBodyID(198), 61);
    EXPECT_EQ(ClubroomActor::getKantokuAndManagerBodyID(5), -1);
    m->m_mapType = 1;
    for (int room : {0, 1}) {
        m->m_roomType = room;
        EXPECT_EQ(ClubroomManager::getBNXChangeClothBG(), 30215);
    }
    m->m_mapType = 0;
    EXPECT_EQ(ClubroomManager::getBNXChangeClothBG(), 30214);
}

}  // namespace

namespace {

class RoomServices : public RoomProgram {
protected:
    Tables t;
    void TearDown() override {
        t.restore();
        RoomProgram::TearDown();
    }
    // The loaded room parameters with the riverbed's times of day: starts 0, 100, 200; holds at
    // 50, 150, 250 for 40 frames.
    void riverbed_times() {
        const be<s32>* p = EM::getRoomParamTop();
        for (int i = 0; i < EM::ROOMPARAM_NUM; i++) t.param[size_t(i)] = p[i];
        for (int k = 0; k < 3; k++) {
            t.param[size_t(29 + 3 * k)] = 100 * k;
            t.param[size_t(30 + 3 * k)] = 100 * k + 50;
            t.param[size_t(31 + 3 * k)] = 40;
        }
        t.param[50] = t.param[52] = -1;
        const std::vector<stRoomAction> keep(reinterpret_cast<const stRoomAction*>(EM::getTable(EM::TBL_ACT)),
                                             reinterpret_cast<const stRoomAction*>(EM::getTable(EM::TBL_ACT)) + EM::getTableCount(EM::TBL_ACT));
        t.act = keep;
        const be<s16>* c = reinterpret_cast<const be<s16>*>(EM::getTable(EM::TBL_CMD_DATA));
        t.cmd.assign(c, c + EM::getTableCount(EM::TBL_CMD_DATA));
        const stRoomCmdIdx* ci = reinterpret_cast<const stRoomCmdIdx*>(EM::getTable(EM::TBL_CMD_IDX));
        t.cmdIdx.assign(ci, ci + EM::getTableCount(EM::TBL_CMD_IDX));
        std::memcpy(t.joint.data(), EM::getJointItemDataTbl(0), t.joint.size());
        t.install();
    }
};

TEST_F(RoomServices, TheRiverbedsTimeOfDayChangesTheSounds) {
    ClubroomManager* m = enter(5, 1);
    ASSERT_NE(m, nullptr);
    riverbed_times();
    m->m_riverTime = 0;
    m->m_riverTimeCount = 40;  // the hold is over
    m->soundRule();
    m->m_mode.lMode = 2;
    m->m_mode.lNextMode = -1;
    m->m_map.setAnmFrame(-1, 1, 100.0f);
    m->execMap();
    EXPECT_EQ(m->m_riverTime, 1);
    EXPECT_EQ(m->m_bgmType, -1) << "the music stopped";
    EXPECT_EQ(m->m_envSeType, -1) << "the ambient sounds stopped";
    EXPECT_EQ(m->m_bgmRestartTimer, 120.0f);
    for (int f = 0; f < 130 && m->m_bgmType < 0; f++) m->main();
    EXPECT_EQ(m->m_bgmType, 9);
    EXPECT_EQ(m->m_envSeType, 5);
    for (int i = 0; i < 4; i++)
        if (m->m_loopSe[i][0] >= 0) EXPECT_EQ(m->m_loopSe[i][0], EM::getRoomParam(42 + i)) << i;
}

TEST_F(RoomServices, TheHoldCountsTwiceInTheFreeRoom) {
    ClubroomManager* m = enter(5, 1);
    ASSERT_NE(m, nullptr);
    riverbed_times();
    for (int mode : {2, 19}) {
        m->m_riverTime = 0;
        m->m_riverTimeCount = 0;
        m->m_mode.lMode = mode;
        m->m_mode.lNextMode = -1;
        m->m_map.setAnmFrame(-1, 1, 60.0f);
        m->execMap();
        EXPECT_EQ(m->m_riverTimeCount, mode == 2 ? 2 : 1) << mode;
    }
}

TEST_F(RoomServices, InfoBarAndItemBox) {
    ClubroomManager* m = enter(5, 0);
    ASSERT_NE(m, nullptr);
    InfoBar_Init();
    m->m_mode.lMode = 2;
    m->m_mode.lNextMode = -1;
    ClubroomManager::getInstance()->m_menu.m_curObject = 1000;
    m->execInfoBar();
    EXPECT_EQ(InfoBar_getString(), 2784);
    InfoBar_setFormat(5);
    m->execInfoBar();
    EXPECT_EQ(INFOBAR::GetWork()->nNextFormat, 5) << "the same id is not written again";
    ClubroomManager::getInstance()->m_menu.m_curObject = 1001;
    m->execInfoBar();
    EXPECT_EQ(InfoBar_getString(), 2789);
    ClubroomManager::getInstance()->m_menu.m_curObject = 0;
    m->execInfoBar();
    int name = -1, partner = -1;
    ASSERT_EQ(EM::getPosActNameMsg(0, &name, &partner), 1);
    const int nameNo = m->m_actor[0].def->name_no;
    EXPECT_EQ(InfoBar_getString(), nameNo);
    EXPECT_EQ(InfoBar_getSource(), INFOBAR::SRC_NAME) << "a character's name is no menu text";
    const f32 rate = klvwk.frames_f;
    klvwk.frames_f = 1.0f;  // the bar fades at 60 Hz
    for (int i = 0; i < 120 && INFOBAR::GetWork()->nCurId != nameNo; i++) InfoBar_Exec();
    klvwk.frames_f = rate;
    char text[256];
    INFOBAR::BuildText(text, sizeof text);
    ASSERT_NE(*NameTblGet(nameNo), 0);
    EXPECT_NE(std::string(text).find(NameTblGet(nameNo)), std::string::npos) << text;
    ClubroomManager::getInstance()->m_menu.m_curObject = 1000;
    m->execInfoBar();
    EXPECT_EQ(InfoBar_getSource(), INFOBAR::SRC_MESSAGE);
    m->m_mode.lMode = 8;
    m->execInfoBar();
    EXPECT_EQ(INFOBAR::GetWork()->nNextId, 0) << "cleared while looking around";
    InfoBar_Term();

    // the lid opens half a frame a frame under the cursor and its sound starts once per approach
    ASSERT_TRUE(m->m_itemBox.isGenerate());
    m->m_hitObject = 1001;
    m->execItem();
    EXPECT_EQ(m->m_itemAnm.iboxFrame, 0.5f);
    EXPECT_EQ(m->m_itemAnm.iboxOpenSe, 1);
    m->execItem();
    EXPECT_EQ(m->m_itemAnm.iboxFrame, 1.0f);
    m->m_hitObject = -1;
    m->execItem();
    EXPECT_EQ(m->m_itemAnm.iboxOpenSe, 0) << "the next approach plays it again";
    EXPECT_LT(m->m_itemAnm.iboxFrame, 1.0f);
}

}  // namespace

namespace {

// The cursor at a point of the menu layout (the pointer keeps it in screen terms on a 4:3 screen).
void cursor_at(const colli::_Vec2D& p) {
    MenuCsrPointer_Init(true);
    MenuCsrPointer_Start(0, 0x1018, int(p.x), int(p.y));
}

TEST_F(RoomServices, ObjectsInFrontOfACharacterAndCharactersInFrontOfTheWall) {
    ClubroomManager* m = enter(5, 0);
    ASSERT_NE(m, nullptr);
    m->m_mode.lMode = 2;
    m->m_mode.lNextMode = -1;
    struct Case {
        ClubroomItem* item;
        int id;
        f32 a, b, c, d;
        bool objectWins;
    } const cases[] = {{&m->m_itemBox, 1001, -0.5f, -0.6f, 1.0f, 1.05f, true}, {&m->m_calendar, 1000, -0.6f, 0.2f, 1.2f, 1.75f, false}};
    ClubroomActor& a = m->m_actor[0];
    for (const Case& c : cases) {
        // the character stands on the object's spot; the cursor on the object's box centre
        a.setPos(colli::_Vec3D{c.item->getPosX(), c.item->getPosY(), c.item->getPosZ() - 0.3f});
        a.execute();
        // looked at square on, as the room's free camera does
        klvwk.cam_eye[0] = c.item->getPosX(), klvwk.cam_eye[1] = c.item->getPosY() + 6.0f, klvwk.cam_eye[2] = c.item->getPosZ() + 1.0f;
        klvwk.cam_trg[0] = c.item->getPosX(), klvwk.cam_trg[1] = c.item->getPosY(), klvwk.cam_trg[2] = c.item->getPosZ() + 0.5f;
        klvCalCamMat();
        colli::_Vec2D s0, s2;
        const colli::_Vec3D o0{-c.a, 0.0f, -c.b}, o2{-c.a - c.c, 0.0f, -c.b - c.d};
        c.item->get2DPos(&s0, &o0);
        c.item->get2DPos(&s2, &o2);
        const colli::_Vec2D mid{0.5f * (s0.x + s2.x), 0.5f * (s0.y + s2.y)};
        ASSERT_GE(c.item->chkHit2D(&mid, c.a, c.b, c.c, c.d), 0.0f) << c.id;
        if (a.chkHit2D(&mid) < 0.0f) {
            ADD_FAILURE() << "the character is not under the cursor at " << c.id;
            continue;
        }
        cursor_at(mid);
        m->chkCursorHit3DObject();
        EXPECT_EQ(ClubroomManager::getInstance()->m_menu.m_nextObject, c.objectWins ? c.id : 0) << c.id;
        m->m_mode.lMode = 8;
        m->chkCursorHit3DObject();
        EXPECT_EQ(ClubroomManager::getInstance()->m_menu.m_nextObject, 0) << "looking around hits characters only";
        m->m_mode.lMode = 2;
    }
    MenuCsrPointer_Term();
}

// The signboard's box (its table values) reaches down from the item's place: the pointer on the
// drawn panel picks it, a point under the floor below the sign does not.
TEST_F(RoomServices, TheSignboardIsPickedWhereItsPanelIsDrawn) {
    ClubroomManager* m = enter(5, 0);
    ASSERT_NE(m, nullptr);
    Savedata_SetFlag(3284, true);
    m->m_mode.lMode = 2;
    m->m_mode.lNextMode = -1;
    for (int s = 0; s < ClubroomManager::kActors; s++) {
        // the characters out of the way
        m->m_actor[s].setPos(colli::_Vec3D{100.0f, 100.0f, 0.0f});
        m->m_actor[s].execute();
    }
    ClubroomItem& sb = m->m_signboard;
    ASSERT_TRUE(sb.isGenerate());
    const nw4r::g3d::ResNode node = sb.getWork()->disp->mdl->GetResMdl().GetResNode("rsb_panel");
    ASSERT_TRUE(node.IsValid());
    Vec t;
    node.GetTranslate(&t);
    // the panel's centre lies straight above or below the item's place, so the item's turn keeps it
    const colli::_Vec3D panel{0.0f, 0.0f, t.y}, underFloor{0.0f, 0.0f, -sb.getPosZ() - 0.6f};
    // seen as the room sees it, from its side of the room and above
    klvwk.cam_eye[0] = sb.getPosX(), klvwk.cam_eye[1] = sb.getPosY() + 6.0f, klvwk.cam_eye[2] = sb.getPosZ() + 3.0f;
    klvwk.cam_trg[0] = sb.getPosX(), klvwk.cam_trg[1] = sb.getPosY(), klvwk.cam_trg[2] = sb.getPosZ();
    klvCalCamMat();
    const struct {
        const colli::_Vec3D* at;
        int want;
    } cases[] = {{&panel, 1004}, {&underFloor, 10000}};
    for (const int wide : {0, 1}) {
        wiiSetWideMode(wide);
        for (const auto& c : cases) {
            colli::_Vec2D p;
            sb.get2DPos(&p, c.at);
            cursor_at(p);
            m->chkCursorHit3DObject();
            EXPECT_EQ(m->m_menu.m_nextObject, c.want) << "wide " << wide << " at " << p.x << "," << p.y;
        }
    }
    wiiSetWideMode(0);
    MenuCsrPointer_Term();
    Savedata_SetFlag(3284, false);
}

}  // namespace

namespace {

// The riverbed opened at each of its times of day: the time follows the map's frame, and the music
// and ambient sounds are the time's.
TEST_F(RoomServices, TheRiverbedAtItsThreeTimesOfDay) {
    for (int time = 0; time < 3; time++) {
        SCOPED_TRACE(time);
        ClubroomManager* m = enter(5, 1);
        ASSERT_NE(m, nullptr);
        riverbed_times();
        m->BgmStop(true);
        m->m_riverTime = (time + 2) % 3;  // the time before
        m->m_riverTimeCount = 40;
        m->m_mode.lMode = 2;
        m->m_mode.lNextMode = -1;
        m->m_map.setAnmFrame(-1, 1, 100.0f * time + 1.0f);
        m->execMap();
        EXPECT_EQ(m->m_riverTime, time);
        m->m_bgmRestartTimer = 1.0f;
        m->main();
        EXPECT_EQ(m->m_bgmType, ClubroomManager::GetBgmType(time, m->m_roomType, m->m_season));
        EXPECT_EQ(m->m_bgmType, time == 0 ? 8 : 9);
        EXPECT_EQ(m->m_envSeType, time + 4);
        int ids[4];
        ClubroomManager::GetEnvSeID(ids, time + 4);
        for (int i = 0; i < 4; i++) EXPECT_EQ(ids[i], EM::getRoomParam(38 + 4 * time + i)) << i;
        t.restore();
        leave();
    }
}

}  // namespace

namespace {

// The emblem on the wall wears the saved team emblem: its texture, taken from the emblem model's own
// texture file, is bound under the name of the file's first texture.
TEST_F(RoomServices, TheEmblemWearsTheSavedTeamsEmblem) {
    ClubroomManager* m = enter(5, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->m_emblem.isGenerate());
    _PDISP* d = m->m_emblem.getWork()->disp;
    ASSERT_NE(d->texres[0], nullptr) << "the emblem's model record names a texture set with the team emblems";
    nw4r::g3d::ResFile file(static_cast<nw4r::g3d::ResFileData*>(d->texres[0]));
    const std::string first = file.GetResTexName(0);
    // a saved emblem other than the file's first texture
    const MENU_TP_DATA::EmblemData* e = nullptr;
    for (int i = 0; i < MENU_TP_DATA::EMBLEM_NUM && e == nullptr; i++) {
        const MENU_TP_DATA::EmblemData* c = MENU_TP_DATA::GetEmblemData(i);
        if (c != nullptr && c->texture != nullptr && first != c->texture && file.GetResTex(c->texture).IsValid()) e = c;
    }
    ASSERT_NE(e, nullptr) << "the emblem file holds the team emblems";
    g_Savedata_Usr.emblem = e->emblem;
    m->changeEmblemTexture();
    int sampled = 0;
    for (u32 i = 0; i < d->mdl->GetNumMat(); i++) {
        if (d->mdl->GetMatState(i)->texBound == nullptr) continue;
        EXPECT_STREQ(d->mdl->GetMatTexName(i), e->texture) << i;
        sampled++;
    }
    EXPECT_GT(sampled, 0) << "a material of the first texture's name samples the emblem";
}

}  // namespace
