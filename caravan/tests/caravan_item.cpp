// Item events and the item games: what a box or a key gives and marks, the prize draws, the slot's
// merge of equal reels and the roulette's ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "caravan/caravan_item.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "ui/ClubroomComment.h"
#include "ui/Popup.h"

namespace {

// Covers item events and the three item games on one small map whose cell (4, 6) holds the event.
// An item event is pushed as a step, and the popup, the save and the stack are compared with what
// its kind should give. The games are mostly tested through their draw and motion functions, which
// read and write the shared game state in the work, so a test fills that state, calls the function
// and reads it back. Where a step is run, the test plays the pad and the animations itself. The
// save is put back after each test.
class CaravanItem : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        saved = std::make_unique<SAVEDATA_USR>(g_Savedata_Usr);
        work = caravantest::freshWork(grid);
        std::memset(static_cast<void*>(events), 0, sizeof events);
        work->event = events;
        work->event_num = 2;
        // Item names are looked up in the first shop section, the same rows that formatted() reads
        // below.
        work->item_num = app_wk.shop_num[0];
        work->item_tbl = app_wk.shop_sec[0];
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        work->player = &player;
        work->roll_cell[0] = work->roll_cell[1] = -1;
        // The walker stands on the cell it was heading for, so its place and its target agree.
        player.crv_cell[0] = player.crv_trg_cell[0] = 4;
        player.crv_cell[1] = player.crv_trg_cell[1] = 6;
        grid[4 + 10 * 6].value = 1;
        gpCaravan_Work = work.get();
        caravantest::steadyFrames();
    }
    void TearDown() override {
        caravantest::leaveWork(task);
        g_Savedata_Usr = *saved;
    }
    void item_event(s32 item, s32 count, s32 chara) {
        events[1].kind = CARAVAN_EV_OTHER;
        events[1].sub = CARAVAN_SUB_ITEM;
        events[1].arg3 = item;
        events[1].arg4 = count;
        events[1].chara = chara;
    }
    // Runs the stack with OK pressed every other frame until `step` is no longer on it.
    void run_off(TASK_STEP step) {
        const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0));
        // Steps below the top count too: the asking step stays on the stack while others run above
        // it.
        auto on = [&] {
            for (s32 i = task.top; i < task.capacity; i++)
                if (task.entries[i].step == step) return true;
            return false;
        };
        for (int f = 0; f < 600 && on(); f++) {
            // Released on even frames, so that a popup sees a new press each time and not one long
            // hold.
            klvwk.pad[0].pressed = (f & 1) ? ok : 0;
            task.Update();
        }
        klvwk.pad[0].pressed = 0;
    }
    std::string popup_line() const {
        const cPopup* p = static_cast<const cPopup*>(work->popup);
        return p != nullptr && p->pItems != nullptr ? std::string(p->pItems[0].pText) : std::string();
    }
    std::string formatted(int msg, s32 item, int count) const {
        // Rows are 12 bytes long and begin with a big-endian 16-bit message number for the name.
        // An item past the table, such as a key, gets an empty name instead of a read beyond the
        // end.
        const u8* row = item < work->item_num ? static_cast<const u8*>(work->item_tbl) + 12 * item : nullptr;
        const COMMENT_ARG a[2] = {{0, row != nullptr ? MESSGet(1, s16(get_be16(row))) : ""}, {count, nullptr}};
        char out[COMMENT_TEXT_SIZE];
        ClubroomComment_Format(out, MESSGet(1, msg), a, 2);
        return out;
    }
    std::vector<TASK_STEP> stack() const {
        std::vector<TASK_STEP> s;
        for (s32 i = task.top; i < task.capacity; i++) s.push_back(task.entries[i].step);
        return s;
    }

    std::unique_ptr<SAVEDATA_USR> saved;
    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    CARAVAN_EVENT_DATA events[2];
    cTASK task;
    _PWORK player{};
};

TEST_F(CaravanItem, AnItemEventGivesMarksAndTellsAsItsKindSays) {
    const struct {
        s32 item, count, chara, owned;
        s32 after;
        bool rare, given;
        int msg;
    } cases[] = {
        {99, 1, 0, 0, 0, false, false, 2591},   // the key: only its cell
        {5, 1, 0, 0, 1, false, true, 2591},
        {5, 2, 0, 3, 5, false, true, 2592},
        {17, 1, 0, 0, 1, false, true, 2591},
        {18, 1, 0, 0, 1, true, true, 2591},
        {24, 3, 0, 0, 3, true, true, 2592},
        {25, 1, 0, 0, 1, false, true, 2591},
        {6, 1, 1201, 0, 1, false, false, 2591},  // handed over by a character
        {7, 4, 0, 99, 99, false, true, 2592},    // the save keeps 99
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The journey is wiped for each row, or the flags and the cleared cell of the row before
        // would make this one pass. The map number goes with it and has to be set again.
        std::memset(&g_Savedata_Usr.work_67788, 0, sizeof g_Savedata_Usr.work_67788);
        g_Savedata_Usr.work_67788.cur_map = 1;
        Savedata_SetItemNum(c.item, c.owned);
        item_event(c.item, c.count, c.chara);
        task.Clear();
        task.Push(Task_AskGetItem, nullptr);
        task.Update();
        // recorded on the first frame, before the popup is closed
        EXPECT_TRUE(work->flag & CARAVAN_FLAG_POPUP);
        const std::string line = popup_line(), want = formatted(c.msg, c.item, c.count);
        // Only the end of the popup line is compared, as other text may stand before the message.
        // The length is tested first because the subtraction is unsigned and would wrap on a
        // shorter line.
        EXPECT_TRUE(line.size() >= want.size() && line.compare(line.size() - want.size(), want.size(), want) == 0)
            << line << " / " << want;
        if (c.item != 99) {
            // An added count stops at 99: 99 + 4 stays 99, while 3 + 2 gives 5. The key is left
            // out here and checked after the loop.
            EXPECT_EQ(Savedata_GetItemNum(c.item), c.after);
        }
        const u32 f = u32(caravan_sv().flags);
        // Items 18 and 24 set bit 0x20, while 17 and 25 on either side do not. Bit 0x400 stays
        // clear for the key and for an item handed over by a character.
        EXPECT_EQ((f & 0x20) != 0, c.rare);
        EXPECT_EQ((f & 0x400) != 0, c.given);
        EXPECT_TRUE(caravan_is_cleared(1, 4 + 10 * 6));
        EXPECT_EQ(caravan_sv().cell[0][0], 4);
        EXPECT_EQ(caravan_sv().cell[0][1], 6);
        run_off(Task_AskGetItem);
        EXPECT_FALSE(work->flag & CARAVAN_FLAG_POPUP);
        EXPECT_EQ(work->popup, nullptr);
        if (c.chara != 0) {
            EXPECT_TRUE(stack().empty()) << "the character's closing steps take the map back";
            EXPECT_FALSE(work->flag & CARAVAN_FLAG_ROUTE_CHANGED);
        } else {
            const std::vector<TASK_STEP> want = {Task_TurnMovePlayer, Task_StopPlayer, Task_SetInitDispRoute};
            EXPECT_EQ(stack(), want);
            EXPECT_TRUE(work->flag & CARAVAN_FLAG_ROUTE_CHANGED);
        }
        // The work's flags are not part of the save wiped above, so they are cleared apart from
        // it.
        work->flag = 0;
    }
    // Picking up the key marked its cell but must not have added to the item counts.
    EXPECT_EQ(Savedata_GetItemNum(99), 0);
}

// A prize table: group 4 with every rank, group 6 without rank 3, group 8 a run of thirteen.
std::vector<CARAVAN_RANDOM_ITEM_DATA> prizes() {
    // The rows of a group stand together: group 4 fills rows 0 to 5, group 6 rows 6 and 7, group 8
    // rows 8 to 20 and group 9 the last three. Tests below rely on group 4 coming first, and on
    // groups 6, 8 and 9 listing their items in rising order.
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t;
    auto add = [&](s32 g, s32 item, s32 rank) {
        CARAVAN_RANDOM_ITEM_DATA r;
        r.group = g, r.item = item, r.rank = rank;
        t.push_back(r);
    };
    add(4, 1, 1), add(4, 2, 2), add(4, 3, 1), add(4, 10, 3), add(4, 11, 2), add(4, 12, 3);
    add(6, 1, 1), add(6, 2, 2);
    for (int i = 0; i < 13; i++) add(8, 20 + i, 1 + i % 3);
    add(9, 5, 1), add(9, 6, 2), add(9, 7, 3);
    return t;
}

TEST_F(CaravanItem, TheSlotsReelsStayInTheirGroupWithAtMostOneTopRankAndSixInAll) {
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t = prizes();
    work->random_item = t.data();
    work->random_item_num = u32(t.size());
    klvRndInit(7);
    int threes = 0, twos = 0;
    for (int n = 0; n < 3000; n++) {
        set_slot_item_id(t.data(), 4);
        int sum = 0, top = 0;
        for (s16 r : work->ig.reel) {
            ASSERT_GE(r, 0);
            ASSERT_LT(r, 6) << "inside group 4's run";
            // A reel holds a row of the table and not an item number, so the rank is read straight
            // through it.
            const int rank = t[r].rank;
            sum += rank;
            top += rank == 3;
            twos += rank == 2;
        }
        // This limit asks for more than the next one: 3 + 2 + 2 has a single top rank but adds up
        // to 7, while 3 + 2 + 1 is allowed.
        EXPECT_LE(sum, 6);
        EXPECT_LE(top, 1);
        threes += top;
    }
    // With one chance in twenty on each of three reels, a draw holds a rank 3 with a chance of 1 -
    // 0.95 x 0.95 x 0.95, about 0.143. That makes some 428 of 3000, well inside both limits.
    EXPECT_GT(threes, 300) << "rank 3 about one draw in twenty per reel";
    EXPECT_LT(threes, 600);
    EXPECT_GT(twos, 2000);
}

TEST_F(CaravanItem, APrizeGroupOrARankMissingStopsNamingIt) {
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t = prizes();
    work->random_item = t.data();
    work->random_item_num = u32(t.size());
    // Group 5 falls in a gap between existing groups and 77 lies past the last one, so both ways
    // of not finding a group are tried. Each call dies in a child process and leaves this one
    // running.
    EXPECT_DEATH(set_slot_item_id(t.data(), 5), "prize group 5 missing");
    EXPECT_DEATH(set_roulette_item_id(t.data(), 77), "prize group 77 missing");
    // group 6 lacks rank 3: a low draw on the first reel asks for it
    EXPECT_DEATH(
        {
            for (u32 s = 0; s < 200; s++) {
                // Most seeds never ask for rank 3, so many are tried until one of them ends the
                // process.
                klvRndInit(s);
                set_slot_item_id(t.data(), 6);
            }
        },
        "prize group 6 lacks rank 3");
}

TEST_F(CaravanItem, EqualReelsMergeIntoTheFirstInOrderOfAppearance) {
    const struct {
        s16 in[3];
        s16 rec[3], num[3];
    } cases[] = {
        {{2, 2, 2}, {2, -1, -1}, {3, 0, 0}},
        {{5, 1, 5}, {5, 1, -1}, {2, 1, 0}},
        {{1, 5, 5}, {1, 5, -1}, {1, 2, 0}},
        {{0, 1, 2}, {0, 1, 2}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; i++) work->ig.reel[i] = c.in[i];
        // Merges in place: 5, 1, 5 becomes 5, 1, -1 with counts 2, 1, 0. A place left over holds
        // -1 with a count of 0, and the counts still add up to three.
        caravan_slot_merge();
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(work->ig.reel[i], c.rec[i]) << i;
            EXPECT_EQ(work->ig.reel_num[i], c.num[i]) << i;
        }
    }
}

TEST_F(CaravanItem, ThePressBeforeTheFirstRedrawKeepsTheStartingDraw) {
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t = prizes();
    work->random_item = t.data();
    work->random_item_num = u32(t.size());
    events[1].kind = CARAVAN_EV_OTHER, events[1].sub = CARAVAN_SUB_ITEMGAME, events[1].arg4 = 4;
    klvRndInit(11);
    set_slot_item_id(t.data(), 4);
    // Kept before the step runs, to show later that the press did not draw again.
    const s16 first[3] = {work->ig.reel[0], work->ig.reel[1], work->ig.reel[2]};
    task.Push(Task_RandomSlot01, nullptr);
    task.Update();  // the timer set, the reels still
    klvwk.pad[0].pressed = appButtonMask(BTN_OK, wiiConGetExtension(0));
    task.Update();
    klvwk.pad[0].pressed = 0;
    EXPECT_TRUE(task.IsEmpty());
    // A reel that holds -1 is replaced by its starting value here, so only the reels that still
    // name a row are really compared.
    for (int i = 0; i < 3; i++) EXPECT_EQ(work->ig.reel[i] >= 0 ? work->ig.reel[i] : first[i], first[i]);
}

TEST_F(CaravanItem, TheRouletteFillsAtMostTwelveCellsInRandomOrder) {
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t = prizes();
    work->random_item = t.data();
    work->random_item_num = u32(t.size());
    const struct {
        s32 group;
        int filled;
    } cases[] = {{8, 12}, {9, 3}, {6, 2}};
    for (const auto& c : cases) {
        klvRndInit(u32(c.group));
        set_roulette_item_id(t.data(), c.group);
        // After the draw, step holds the number of filled cells: 12 of group 8's thirteen, but 3
        // and 2 for the shorter groups. Unlike the slot, the roulette accepts group 6 without a
        // rank 3.
        EXPECT_EQ(work->step, c.filled);
        u32 run;
        const CARAVAN_RANDOM_ITEM_DATA* r = caravan_prize_run(t.data(), u32(t.size()), c.group, &run);
        std::vector<s16> want, got;
        for (int i = 0; i < c.filled; i++) want.push_back(s16(s32(r[i].item)));
        for (int k = 0; k < 12; k++) {
            // Filled cells come first without gaps, and the rest of the twelve must be -1.
            if (k < c.filled) got.push_back(work->ig.cell[k]);
            else EXPECT_EQ(work->ig.cell[k], -1) << k;
        }
        // Sorting removes the random order. The wanted list is already rising, 20 to 31 for group
        // 8, so item 32 is the one left out.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << "the run's first twelve, each once";
    }
}

TEST_F(CaravanItem, TheRingSlowsThenCreepsToABoundaryUnderThePointer) {
    CARAVAN_ITEM_GAME& g = work->ig;
    for (int filled : {3, 1, 12}) {
        SCOPED_TRACE(filled);
        work->step = u8(filled);
        // This step is in radians, while the angle and the speed are in degrees.
        g.cell_step = (360.0f / f32(filled)) * float(M_PI) / 180.0f;
        g.angle = 0.0f, g.speed = 10.0f, g.spin = 0, g.tick = 0.0f;
        // The call with true starts the slowing and moves spin to 1; the calls with false only
        // advance the ring.
        caravan_roulette_spin(true);
        int slowing = 0;
        while (g.spin == 1 && slowing < 500) {
            caravan_roulette_spin(false);
            slowing++;
        }
        // Ten times 0.975 to the power of 90 is about 1.02 and to the power of 91 about 0.998, so
        // the 91st frame is the first to fall below 1.
        EXPECT_EQ(slowing, 91) << "2.5 % a frame from 10 to 1 degree";
        int creep = 0;
        while (g.spin == 2 && creep < 400) {
            caravan_roulette_spin(false);
            creep++;
        }
        ASSERT_EQ(g.spin, 3);
        const f32 d = 360.0f / f32(filled);
        // At about one degree a frame the next boundary is at most one cell away: 120 frames for
        // three cells, 360 for a single one. The loop's limit of 400 leaves room for that.
        EXPECT_LE(creep, int(d) + 1);
        const f32 past = std::fmod(g.angle, d);
        // Rounding can leave the angle a hair past a boundary or a hair short of it, and the
        // remainder is then near 0 or near d.
        EXPECT_TRUE(past < 1e-3f || d - past < 1e-3f) << g.angle;
        // the result is the cell standing at the top
        EXPECT_LT(g.result, filled + 1);
        // The cells run against the angle: with three cells, an angle of 240 puts cell 1 on top,
        // since 240 + 120 is a full turn. The remainder by filled lets a result equal to filled
        // count as cell 0.
        EXPECT_NEAR(std::fmod(g.angle + f32(g.result % filled) * d, 360.0f), 0.0f, 1e-2f);
    }
    // stopping at exactly 0 gives cell 0
    work->step = 3;
    g.cell_step = 120.0f * float(M_PI) / 180.0f;
    // Half a degree short of a full turn, so the stop falls where the angle wraps and the result
    // must come out as 0 and not 3.
    g.angle = 359.5f, g.speed = 1.0f, g.spin = 2;
    caravan_roulette_spin(false);
    caravan_roulette_spin(false);
    EXPECT_EQ(g.spin, 3);
    EXPECT_EQ(g.result, 0);
}

TEST_F(CaravanItem, TheShuffleHidesOneItemOfEachRankInRandomBoxes) {
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t = prizes();
    work->random_item = t.data();
    work->random_item_num = u32(t.size());
    klvRndInit(5);
    std::set<std::vector<int>> orders;
    for (int n = 0; n < 200; n++) {
        set_shuffle_item_id(t.data(), 4);
        std::vector<int> ranks;
        for (s16 item : work->ig.box_item) {
            // The boxes hold item numbers and not rows, so the rank is found by searching. Only
            // the first six rows are searched, which are group 4, and no item occurs twice among
            // them.
            const auto it = std::find_if(t.begin(), t.begin() + 6, [&](const CARAVAN_RANDOM_ITEM_DATA& r) { return s32(r.item) == item; });
            ASSERT_NE(it, t.begin() + 6) << "an item of group 4";
            ranks.push_back(it->rank);
        }
        // A copy is sorted, because the unsorted ranks are needed to count the orders.
        std::vector<int> sorted = ranks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3}));
        orders.insert(ranks);
    }
    // Three ranks in three boxes can stand in 3 x 2 x 1 = 6 orders, and 200 draws must show them
    // all.
    EXPECT_EQ(orders.size(), 6u) << "every box may hold every rank";
}

TEST_F(CaravanItem, TheChainOfMovesEndsWithOneBoxOnEachPosition) {
    CARAVAN_ITEM_GAME& g = work->ig;
    // three boxes whose animations last eight frames each
    static _PDISP disp[3];
    static _PANM anm[3];
    static f32 lengths[10] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    int age[3] = {}, last[3] = {};
    for (int b = 0; b < 3; b++) {
        anm[b] = _PANM{};
        // Ten animations are declared because the boxes end on number 9.
        anm[b].anm_num = 10, anm[b].frames = lengths;
        disp[b].anm = &anm[b];
        work->shuffle_box[b][0] = &disp[b];
    }
    for (u32 seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        klvRndInit(seed);
        for (int b = 0; b < 3; b++) {
            // Box b starts on position b with no destination, and its item 10 + b makes a swap
            // between boxes visible at the end.
            g.box_at[b] = s16(b), g.box_dest[b] = -1, g.box_anm[b] = 1, g.box_item[b] = s16(10 + b);
            anm[b].no = 1, anm[b].flag = 0, last[b] = 1, age[b] = 0;
        }
        work->step = 20;
        task.Clear();
        task.Push(Task_RandomShuffle01, nullptr);
        int frames = 0;
        for (; !task.IsEmpty() && frames < 2000; frames++) {
            task.Update();
            for (int b = 0; b < 3; b++) {
                // a change (or a restart of the same animation) starts its count again
                if (anm[b].no != last[b] || anm[b].blend_cnt == 0) last[b] = anm[b].no, age[b] = 0;
                // Set to 1 after each look, so finding 0 again means that a step has started an
                // animation since, even one with the same number.
                anm[b].blend_cnt = 1;
                age[b]++;
                // Plays the part of the animation player: on the eighth counted frame bit 0x2
                // reports the end, which lets the chain go on to its next move.
                anm[b].flag = u16(age[b] >= 8 ? 0x2 : 0);
            }
        }
        EXPECT_TRUE(task.IsEmpty());
        // Which box ends where depends on the seed, so only the sorted positions are compared: no
        // two boxes may share a place.
        std::vector<int> at(g.box_at, g.box_at + 3);
        std::sort(at.begin(), at.end());
        EXPECT_EQ(at, (std::vector<int>{0, 1, 2}));
        for (int b = 0; b < 3; b++) {
            EXPECT_EQ(g.box_item[b], 10 + b) << "items travel with their boxes";
            EXPECT_EQ(g.box_anm[b], 9);
            EXPECT_EQ(g.box_dest[b], -1);
        }
    }
    for (int b = 0; b < 3; b++) work->shuffle_box[b][0] = nullptr;
    // the table of moves: every draw leaves its position for another one
    for (int p = 0; p < 3; p++)
        for (int d = 0; d < 2; d++) {
            int anm;
            // Tries both draws from each position. From 2 to 0 is two places towards 0 and needs
            // animation 4, from 0 to 2 needs 6, and a single place towards 0 needs 3.
            const int to = caravan_shuffle_target(p, d, &anm);
            EXPECT_NE(to, p);
            EXPECT_EQ(anm == 3 || anm == 4, to < p) << "towards position 0";
            EXPECT_EQ(anm == 4 || anm == 6, std::abs(to - p) == 2) << "two places";
        }
}

TEST_F(CaravanItem, TheShuffleCursorStartsInTheMiddleAndStopsAtTheEnds) {
    SSA::ITEM::CSetCallback item_cb;
    work->cb.pItem = &item_cb;
    std::vector<CARAVAN_RANDOM_ITEM_DATA> t = prizes();
    work->random_item = t.data();
    work->random_item_num = u32(t.size());
    events[1].kind = CARAVAN_EV_OTHER, events[1].sub = CARAVAN_SUB_ITEMGAME, events[1].arg3 = 3, events[1].arg4 = 9;
    for (int b = 0; b < 3; b++) work->ig.box_at[b] = s16(b);
    // Called directly and not through the stack, since only its start phase is wanted, which puts
    // the cursor on 1.
    Task_RandomShuffleStart(TASK_PHASE_START, nullptr);
    EXPECT_EQ(item_cb.nState, 1);
    task.Push(Task_RandomShuffle02, nullptr);
    // The step gets one frame without a press before the cursor is moved.
    task.Update();
    const struct {
        u32 pad;
        int cursor;
    } presses[] = {{PAD_LEFT, 0}, {PAD_LEFT, 0}, {PAD_RIGHT, 1}, {PAD_RIGHT, 2}, {PAD_RIGHT, 2}};
    // The second left and the last right show that the cursor stays at 0 and 2 and does not wrap
    // round.
    for (const auto& p : presses) {
        klvwk.pad[0].pressed = p.pad;
        task.Update();
        EXPECT_EQ(item_cb.nState, p.cursor);
    }
    klvwk.pad[0].pressed = 0;
    // The callback object is local and is gone before the work is, so the work must not keep its
    // address.
    work->cb.pItem = nullptr;
}

// The decide button's icon stands in its part's rectangle, a part as the sprite player hands it over
// (four corners in 1/16 pixel, laid out for 16:9): one icon of the cut's size at the part's corner,
// on a 4:3 screen 106 pixels further left.
TEST_F(CaravanItem, TheButtonIconStandsInItsPart) {
    KLV_TEXCUT cuts[30]{};
    // Every cut has the same size, so the result does not depend on which one the icon uses.
    for (KLV_TEXCUT& c : cuts) c.w = 34, c.h = 34;
    work->panel_cut[1] = cuts;
    SSA::ITEM::CSetCallback item_cb;
    SSAL_USER_DATA ud{};
    ud.lRect[0] = 3;
    constexpr int kLayer = 3862;
    const u8 wide = klvwk.wide;
    for (int w : {1, 0}) {
        SCOPED_TRACE(w);
        klvwk.wide = u8(w);
        // Emptied for each screen shape, so the count below sees only this round's drawing.
        klvResetOT();
        klvSetSprtMend();
        PRIM_SPR q{};
        q.col = 0xFF808080u;
        const int c[4][2] = {{566, 420}, {566, 454}, {600, 454}, {600, 420}};
        // Positions are in sixteenths of a pixel: 566 becomes 9056, and the largest, 600, becomes
        // 9600 and still fits 16 bits.
        for (int k = 0; k < 4; k++) q.pos[k][0] = s16(c[k][0] * 16), q.pos[k][1] = s16(c[k][1] * 16);
        q.attr = SPR_WIDE | SPR_FREE_POS | SPR_SUBPIXEL;
        q.layer = kLayer;
        q.tex = 5;
        EXPECT_EQ(item_cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &q), 1);
        klvSetSprtMend();
        std::vector<const ENTRY_PRM*> drawn;
        // The layer is a linked list of tags, each pointing to an entry that holds a run of
        // primitives; all of them are gathered to prove that just one was drawn.
        for (u32 a = klvsys.ot[kLayer].first; a; a = klvPtr<OT_TAG>(a)->next) {
            const ENTRY_INFO* in = klvPtr<ENTRY_INFO>(klvPtr<OT_TAG>(a)->payload);
            for (int i = 0; i < in->count; i++) drawn.push_back(klvPtr<ENTRY_PRM>(in->prm) + i);
        }
        ASSERT_EQ(drawn.size(), 1u);
        const f32 left = w ? 0.0f : -106.0f;
        // 566 on the wide screen and 460 on the 4:3 one.
        EXPECT_FLOAT_EQ(drawn[0]->xy[0][0], 566.0f + left);
        EXPECT_FLOAT_EQ(drawn[0]->xy[0][1], 420.0f);
        // The largest of the other three corners is taken, so the check does not depend on their
        // order.
        const f32 x1 = std::max({drawn[0]->xy[1][0], drawn[0]->xy[2][0], drawn[0]->xy[3][0]});
        const f32 y1 = std::max({drawn[0]->xy[1][1], drawn[0]->xy[2][1], drawn[0]->xy[3][1]});
        // the cut's size less its texel of margin on each side, not the part's corner
        EXPECT_FLOAT_EQ(x1 - drawn[0]->xy[0][0], 32.0f);
        EXPECT_FLOAT_EQ(y1 - drawn[0]->xy[0][1], 32.0f);
    }
    // The screen shape is global and would otherwise carry over into later tests.
    klvwk.wide = wide;
    klvResetOT();
    work->panel_cut[1] = nullptr;
}

}  // namespace
