// The character select's model loader on the sample disc: what a pick queues, a run on its own
// thread, a stop in the middle of a run, the HOME button while it runs, and a refused thread.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "library/wii_thread.h"
#include "match/PlayerDef.h"
#include "menu/MenuMgCharacterSelect.h"
#include "menu/tests/team_testing.h"
#include "platform/host/faults.h"
#include "platform/os/os.h"

namespace {

// Each test takes a player whose models are not registered yet, queues his load requests, starts a
// run and then checks the model table and the loader's counters. The model table outlives a single
// test, so the fixture picks unregistered models afresh each time and puts back the flags it
// forced. A run on its own thread has to be waited for before its results are read.
class CharacterLoader : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_once()); }
    void SetUp() override {
        teamtest::fresh_menu_state();
        t = static_cast<MenuMgCharacterSelectThread*>(gwork_alloc(sizeof(MenuMgCharacterSelectThread), 32));
        ASSERT_NE(t, nullptr);
        std::memset(static_cast<void*>(t), 0, sizeof *t);
        MenuMgCharacterSelectThread::s_pThread = t;
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed an assertion, so t can still be null here.
        if (t != nullptr) t->release();
        MenuMgCharacterSelectThread::s_pThread = nullptr;
        // Cleared here rather than in the test, because a failed assertion there returns early and
        // would leave the fault set for the next test.
        hostFaultClear("os.createthread");
        for (auto& [id, flags] : restore_) MDLGet(id)->flags = flags;
        restore_.clear();
    }
    // A master player whose face model is not registered yet, with a body model (a side list's
    // word; the master table leaves it to the team) that is not either; skips the first `skip`.
    const PLAYER_DEF* fresh_player(int skip = 0) {
        // Holds the last face accepted, so neighbouring ids that share a face count as one
        // candidate. With skip 1 the first distinct face is passed over and the second is taken,
        // which gives a test two players with different faces.
        int face = -1;
        for (int id = 1; id < 400; id++) {
            const PLAYER_DEF* d = GetPlayerDefMaster(id);
            if (d == nullptr || s32(d->face_mdl[0]) <= 0 || MDLIsRegist(s32(d->face_mdl[0]))) continue;
            if (s32(d->face_mdl[0]) == face) continue;
            face = s32(d->face_mdl[0]);
            if (skip-- > 0) continue;
            defs_[n_] = *d;
            // The search starts one id higher for each player already handed out, and runs up to
            // 1136.
            for (int b = 1101 + n_; b <= 1136; b++)
                if (!MDLIsRegist(b)) {
                    defs_[n_].body_mdl = b;
                    return &defs_[n_++];
                }
            return nullptr;
        }
        return nullptr;
    }
    // The returned pointers point into this array, so they stay valid for the whole test; it has
    // room for four players.
    PLAYER_DEF defs_[4] = {};
    int n_ = 0;
    // Sets only the loaded flag, without loading anything, and saves the old flag word first so
    // that TearDown can restore it.
    void mark_registered(int id) {
        PCHRDT* m = MDLGet(id);
        restore_.push_back({id, u32(m->flags)});
        m->flags = u32(m->flags) | MDLF_LOADED;
    }
    // Polls for at least 20 seconds before giving up. A fatal assertion leaves only this helper,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void wait_run() {
        for (int i = 0; i < 20000 && !t->isFinished(); i++) OSSleepMilliseconds(1);
        ASSERT_TRUE(t->isFinished());
    }
    MenuMgCharacterSelectThread* t = nullptr;
    std::vector<std::pair<int, u32>> restore_;
};

TEST_F(CharacterLoader, ARegisteredPlayerQueuesNothing) {
    const PLAYER_DEF* d = fresh_player();
    ASSERT_NE(d, nullptr);
    mark_registered(s32(d->face_mdl[0]));
    mark_registered(s32(d->body_mdl));
    EXPECT_EQ(t->queuePlayer(*d, 3, false), 0);
    EXPECT_EQ(t->pendingNum, 0);
    EXPECT_EQ(t->start(), 0) << "nothing to run";
    EXPECT_EQ(MenuMgCharacterSelectThread_isCanUseHomeButton(), 1);
}

TEST_F(CharacterLoader, APickQueuesItsBlocksAndARunRegistersThem) {
    const PLAYER_DEF* d = fresh_player();
    ASSERT_NE(d, nullptr);
    const int id = s32(d->ply_id), main = s32(d->face_mdl[0]), second = s32(d->body_mdl);
    ASSERT_EQ(t->queuePlayer(*d, 5, true), 4);
    // The order matters: each block comes before the model request that follows it. With the index
    // 5 the third entry is 131072 + 5 + 256 = 131333.
    const MGCS_LOAD_REQ want[4] = {{MGCS_REQ_BLOCK, 98816 + id, 0},
                                   {MGCS_REQ_CHARACTER, main, id},
                                   {MGCS_REQ_BLOCK, 0x20000 + 5 + 0x100, 0},
                                   {MGCS_REQ_MODEL, second, s32(d->body_type)}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(t->pending[k].kind, want[k].kind) << k;
        EXPECT_EQ(t->pending[k].a, want[k].a) << k;
        EXPECT_EQ(t->pending[k].b, want[k].b) << k;
    }
    ASSERT_EQ(t->start(), 1);
    EXPECT_EQ(t->pendingNum, 0);
    ASSERT_NO_FATAL_FAILURE(wait_run());
    EXPECT_EQ(t->running.load(), 0);
    EXPECT_TRUE(MDLIsRegist(main));
    EXPECT_TRUE(MDLIsRegist(second));
    EXPECT_TRUE(u32(MDLGet(second)->flags) & MDLF_ANM_B);
    const s32 sets[6] = {96, 97, 99, 98, 100, 101};
    const int kind = s32(d->body_type);
    // A body type outside 0 to 5 falls back to the first entry: type 2 expects 99, type 7 expects
    // 96.
    EXPECT_EQ(s32(MDLGet(second)->anm_b), sets[kind >= 0 && kind < 6 ? kind : 0]);
    EXPECT_EQ(t->queuePlayer(*d, 5, true), 0) << "registered now";
}

TEST_F(CharacterLoader, LeavingDuringARunFinishesTheRequestInHandAndDropsTheRest) {
    const PLAYER_DEF* d = fresh_player();
    const PLAYER_DEF* e = fresh_player(1);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(t->queuePlayer(*d, 5, false), 4);
    // the worker holds in its first request (the load cache) until the menu has asked it to stop
    wiiLockMutexMcb();
    ASSERT_EQ(t->start(), 1);
    EXPECT_EQ(MenuMgCharacterSelectThread_isCanUseHomeButton(), 0) << "no HOME menu while it runs";
    // Queued while the first run is held, so these four requests wait in the pending list and show
    // below whether a stop drops them too.
    ASSERT_EQ(t->queuePlayer(*e, 5, false), 4);
    EXPECT_EQ(t->start(), 0) << "one run at a time";
    OSSleepMilliseconds(20);  // the worker waits in its first request by now
    // Set before the lock is released; the other way round the worker could go on to the next
    // request before seeing the stop.
    t->stop.store(1);
    wiiUnlockMutexMcb();
    ASSERT_NO_FATAL_FAILURE(wait_run());
    EXPECT_EQ(klvsys.mcb_last_id, 98816u + u32(s32(d->ply_id))) << "the request in hand is finished";
    EXPECT_EQ(MenuMgCharacterSelectThread_isCanUseHomeButton(), 1) << "and again once it ends";
    EXPECT_FALSE(MDLIsRegist(s32(d->face_mdl[0]))) << "the requests after the one in hand are skipped";
    EXPECT_EQ(t->pendingNum, 0) << "the queue is dropped";
    EXPECT_EQ(t->workingNum, 0);
    // The flag is back to 0 once the run has ended.
    EXPECT_EQ(t->stop.load(), 0);
}

TEST_F(CharacterLoader, ARefusedThreadLoadsInPlace) {
    const PLAYER_DEF* d = fresh_player();
    ASSERT_NE(d, nullptr);
    // Fails early if the fault name is not known, since the checks below rely on thread creation
    // being refused.
    ASSERT_TRUE(hostFaultKnown("os.createthread"));
    hostFaultSet("os.createthread", 0, 1);
    ASSERT_EQ(t->queuePlayer(*d, 5, false), 4);
    // The result is 1 as for a threaded run, but the requests were carried out inside the call, so
    // no wait_run is needed.
    EXPECT_EQ(t->start(), 1);
    EXPECT_EQ(t->running.load(), 0) << "done before start returns";
    EXPECT_TRUE(MDLIsRegist(s32(d->face_mdl[0])));
    EXPECT_EQ(MenuMgCharacterSelectThread_isCanUseHomeButton(), 1);
}

}  // namespace
