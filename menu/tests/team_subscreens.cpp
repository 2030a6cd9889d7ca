// The team setting's item, assist and supporter sub-screens: the rules that decide what a user may
// do, the bookkeeping after a use, and the texts built for their popups; on the sample disc's master
// data (both sides team 14).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuSelectAssist.h"
#include "menu/MenuSelectItem.h"
#include "menu/MenuSelectSupporter.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/tests/team_testing.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "app/tests/disc_files.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "app/file.h"
#include "app/mess.h"
#include "library/tests/lib_testing.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace {

// Untextured sprites queued on one layer: left, top (screen pixels) and colour.
std::vector<std::array<float, 3>> solid_sprites(int layer) {
    // Walks the layer's linked list of tags through 32-bit addresses that klvPtr turns into
    // pointers; address 0 ends the chain. Tags other than sprites and entries with a texture page
    // are passed over, and one entry may hold several sprites. The packed colour is stored as a
    // float, which keeps 24 significant bits, so its low bits may be lost; the supporter test
    // reads only the top byte.
    std::vector<std::array<float, 3>> v;
    for (u32 a = klvsys.ot[layer].first; a; a = klvPtr<OT_TAG>(a)->next) {
        const OT_TAG* tag = klvPtr<OT_TAG>(a);
        if (tag->type != OTP_SPR0) continue;
        const ENTRY_INFO* i = klvPtr<ENTRY_INFO>(tag->payload);
        if (i->tex >= 0) continue;
        for (int k = 0; k < i->count; k++) {
            const ENTRY_PRM& p = klvPtr<ENTRY_PRM>(i->prm)[k];
            v.push_back({p.xy[0][0], p.xy[0][1], float(p.col[0])});
        }
    }
    return v;
}

using namespace MENU_SELECT_ITEM;

// Fixture for the tests that need the master data. The boot runs once for the suite, while the
// save, the match setting and the place are set afresh for each test. Tests that loop over cases
// also call SetUp themselves, so it must stay repeatable.
class TeamSubScreens : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A failed boot returns from here at once, so the sprite animation pools are not set up on
        // top of a half-started system.
        ASSERT_NO_FATAL_FAILURE(teamtest::boot_once());
        SprAnim_Initialize();  // the application's start-up makes the player's scratch pools
    }
    void SetUp() override {
        // A zeroed save means no supporter is unlocked; tests set the flags they need one by one.
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        MatchSetting_Init();
        MatchSetting_InitItemUse(0);
        cur_maph = 2;
        saved_maph = cur_maph;
    }
    void TearDown() override { cur_maph = saved_maph; }
    // The item and supporter rules read the place from cur_maph: 4 is the club room, 2 stands for
    // a place outside it. SetUp puts 2 back, so room() has to come after it.
    static void room(bool on) { cur_maph = on ? 4 : 2; }
    int saved_maph = 0;
};

// ---- Items ----

TEST_F(TeamSubScreens, ItemTableFromTheMasterData) {
    for (int k = 0; k < 28; k++) {
        SCOPED_TRACE(k);
        const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(k);
        // An assertion rather than an expectation, since the lines below read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->place == 1 || d->place == 2);
        EXPECT_GT(d->name.get(), 0);
    }
    // past the goods the records are empty up to the caravan's key, which only has a name: none
    // is of use in a menu
    EXPECT_EQ(MenuCmnTeamMember_ItemGetDef(100), nullptr);
    EXPECT_EQ(MenuCmnTeamMember_ItemGetDef(-1), nullptr);
    // 99 is the last number with a record and 100 is already outside the table, so these lines pin
    // the upper bound from both sides.
    ASSERT_NE(MenuCmnTeamMember_ItemGetDef(99), nullptr);
    EXPECT_GT(MenuCmnTeamMember_ItemGetDef(99)->name.get(), 0);
    EXPECT_TRUE(MenuCmnTeamMember_ItemIsPossibleUse(10));
    EXPECT_FALSE(MenuCmnTeamMember_ItemIsPossibleUse(18)) << "a club-room item";
    for (int k : {28, 99}) EXPECT_FALSE(MenuCmnTeamMember_ItemIsPossibleUse(k)) << k;
    // Changing the place swaps the answers: item 18 becomes usable and item 10 stops being so,
    // while 28 and 99 stay unusable in both places.
    room(true);
    EXPECT_TRUE(MenuCmnTeamMember_ItemIsPossibleUse(18));
    EXPECT_FALSE(MenuCmnTeamMember_ItemIsPossibleUse(10));
    for (int k : {28, 99}) EXPECT_FALSE(MenuCmnTeamMember_ItemIsPossibleUse(k)) << k;
}

TEST_F(TeamSubScreens, ItemClassification) {
    // Pairs of item number and expected attribute bit. The bits don't follow the item order (12
    // gives 0x80, 13 gives 0x08), so they can't be worked out from the number alone; items 0 and
    // 10 have no bit and must give 0.
    const int atb[][2] = {{5, 0x01}, {6, 0x02}, {11, 0x04}, {12, 0x80}, {13, 0x08}, {14, 0x20}, {15, 0x10}, {16, 0x40}, {0, 0}, {10, 0}};
    for (const auto& a : atb) EXPECT_EQ(MenuSelectItem_GetItemToStatusAtb(a[0]), a[1]) << a[0];
    // Item 10 is the one team item among the 28; type 0 items are used on a single player.
    for (int k = 0; k < 28; k++) EXPECT_EQ(MenuSelectItem_GetItemToType(k), k == 10 ? 1 : 0) << k;
    // the status window's boost bit of the item's parameter is the item's attribute bit
    for (int k = 11; k <= 16; k++) EXPECT_EQ(0x04 << MenuSelectItem_GetItemToParam(k), MenuSelectItem_GetItemToStatusAtb(k)) << k;
}

// Deciding on a list entry, in the order of the rules.
TEST_F(TeamSubScreens, ItemDecideRules) {
    struct Case {
        const char* what;
        bool inRoom;
        int item, stock, limit;
        int usedBefore;  // an item entered before, -1 none; 99: the use list filled
        int action, message;
    } cases[] = {
        {"no stock", false, 0, 0, 3, -1, DO_BAD, 0},
        {"no uses left", false, 0, 1, 0, -1, DO_MESSAGE, 169},
        {"no uses left, team item", false, 10, 1, 0, -1, DO_MESSAGE, 169},
        {"club-room item here", false, 18, 1, 3, -1, DO_BAD, 0},
        {"player item", false, 13, 1, 3, -1, DO_SELECT_PLAYER, 0},
        {"team item", false, 10, 1, 3, -1, DO_ASK_TEAM, 0},
        {"team item twice", false, 10, 1, 3, 10, DO_MESSAGE, 171},
        {"use list full", false, 10, 1, 3, 99, DO_MESSAGE, 169},
        {"club room: the limit is not tested", true, 18, 1, 0, -1, DO_SELECT_PLAYER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run by hand so that each case starts without the uses entered by the one before. It also
        // resets the place, which is why room() follows it.
        SetUp();
        room(c.inRoom);
        match_setting.team[0].item_use_limit = s8(c.limit);
        // Fills the use list until the match setting refuses another entry, whatever its capacity.
        // The entries are for item 0, so the case with item 10 is turned down because the list is
        // full (169) and not because the item was used before (171).
        if (c.usedBefore == 99)
            while (MatchSetting_IsEntryUseItem(0)) MatchSetting_EntryUseItem(0, 0, 0);
        else if (c.usedBefore >= 0)
            MatchSetting_EntryUseItem(0, 0, c.usedBefore);
        // The stock is passed in by the caller, whereas the uses left, the earlier uses and the
        // place are read from the match setting and cur_maph. The message is 0 unless the action
        // is DO_MESSAGE.
        const RULE r = decide_rule(0, c.item, c.stock);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.message, c.message);
    }
}

// Choosing the player of a player item.
TEST_F(TeamSubScreens, ItemPlayerRules) {
    // Cases for one target player. The rank test looks at the parameter without its item and key
    // player parts: 100 with an item part of 60 counts as 40 and may be raised, while a plain 100
    // is refused with message 172. A repeated parameter item also gives 172, but a repeated spirit
    // item gives 171.
    struct Case {
        const char* what;
        bool inRoom;
        int item, param, limit;
        int usedBefore;  // entered on the same player before, -1 none
        int action, message;
        int status;  // the target's status page shown with the message
        int itemBonus = 0, keyBonus = 0;  // parts of the parameter the status page leaves out
    } cases[] = {
        {"parameter item, rank 2", false, 11, 50, 3, -1, DO_ASK_PLAYER, 0, 0},
        {"parameter item, rank above 4", false, 11, 100, 3, -1, DO_MESSAGE, 172, 0},
        {"rank above 4 only by an item", false, 11, 100, 3, -1, DO_ASK_PLAYER, 0, 0, 60},
        {"rank above 4 only as key player", false, 11, 100, 3, -1, DO_ASK_PLAYER, 0, 0, 0, 60},
        {"the same parameter item again", false, 11, 50, 3, 11, DO_MESSAGE, 172, 1},
        {"the spirit item again", false, 5, 50, 3, 5, DO_MESSAGE, 171, 1},
        {"no uses left", false, 5, 50, 0, -1, DO_MESSAGE, 169, 0},
        {"club room, no uses left", true, 5, 50, 0, -1, DO_ASK_PLAYER, 0, 0},
    };
    const int slot = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        room(c.inRoom);
        MATCH_SETTING_TEAM& t = match_setting.team[0];
        // The rules are about a real player, so an empty slot would make the cases below
        // meaningless.
        ASSERT_NE(t.player[slot].ply_id, 0);
        t.item_use_limit = s8(c.limit);
        // Only parameter 0 is filled in, which is the one item 11 raises; the two parts set below
        // are for the same index.
        t.player[slot].param[0] = s8(c.param);
        t.player[slot].item_delta[0] = s8(c.itemBonus);
        t.player[slot].keyman_delta[0] = s8(c.keyBonus);
        // Entered on the same slot that is asked about. The limit of 3 set above leaves uses over,
        // so the refusal comes from the repeat and not from the count.
        if (c.usedBefore >= 0) MatchSetting_EntryUseItem(0, slot, c.usedBefore);
        const RULE r = player_rule(0, c.item, slot);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.status, c.status);
    }
}

// A row's stock and the uses left as cuts of the result-score digits and marks.
TEST(ItemCounts, StockAndUsesAsCuts) {
    // The times mark comes first, then the digits without a leading zero: 7 gives one digit, 42
    // gives 4 and 2. Stocks above 99 are shown as 99, so 150 gives 9 and 9.
    struct Stock {
        int stock;
        std::vector<int> cuts;
    } stocks[] = {{0, {CUT_TIMES, 0}}, {7, {CUT_TIMES, 7}}, {10, {CUT_TIMES, 1, 0}}, {42, {CUT_TIMES, 4, 2}}, {150, {CUT_TIMES, 9, 9}}};
    for (const Stock& c : stocks) {
        // Three places are enough because the number never takes more than two digits after the
        // mark; lifting the cap at 99 would need a larger array here and in callers that size
        // theirs the same way.
        int cuts[3];
        const int n = StockCuts(c.stock, cuts);
        EXPECT_EQ(std::vector<int>(cuts, cuts + n), c.cuts) << c.stock;
    }
    // Each number is held between 0 and 3 so that it fits one digit cut: 5 of 9 is shown as 3/3,
    // and -1 of 0 as 0/0. In the club room both numbers give way to CUT_ROOM, whatever the counts
    // are.
    struct Uses {
        bool room;
        int left, max;
        std::vector<int> cuts;
    } uses[] = {{false, 2, 3, {2, CUT_SLASH, 3}}, {false, 5, 9, {3, CUT_SLASH, 3}}, {false, -1, 0, {0, CUT_SLASH, 0}},
                {true, 2, 3, {CUT_ROOM, CUT_SLASH, CUT_ROOM}}};
    for (const Uses& c : uses) {
        int cuts[3];
        EXPECT_EQ(UsesCuts(c.room, c.left, c.max, cuts), 3);
        EXPECT_EQ(std::vector<int>(cuts, cuts + 3), c.cuts) << c.room << " " << c.left << "/" << c.max;
    }
}

// Every item has an icon of its own among the result-score cuts, clear of the digits and marks
// and inside the page the cuts are on; a parameter item's list name is its status page row's.
TEST_F(TeamSubScreens, ItemIconsAndNames) {
    KLV_TEXCUT* cuts = nullptr;
    const int n = TCLoad(30121, &cuts, nullptr);
    // The highest icon checked by number below is 68, so the page needs at least 69 cuts.
    ASSERT_GE(n, 69);
    std::vector<int> seen;
    for (int k = 0; k < 28; k++) {
        SCOPED_TRACE(k);
        const ITEM_DEF* d = MenuCmnTeamMember_ItemGetDef(k);
        ASSERT_NE(d, nullptr);
        // Both bounds are assertions because the icon is used as an index into the cuts a few
        // lines down.
        ASSERT_GT(d->icon, CUT_ROOM);
        ASSERT_LT(d->icon, n);
        // Counted before the icon is added to the list, so any earlier item with the same icon
        // makes this 1.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), int(d->icon)), 0);
        seen.push_back(d->icon);
        const KLV_TEXCUT& c = cuts[d->icon];
        EXPECT_GE(c.w.get(), 24);
        EXPECT_LE(c.u + c.w, 256);
        EXPECT_LE(c.v + c.h, 256);
    }
    EXPECT_EQ(MenuCmnTeamMember_ItemGetDef(5)->icon, 61) << "the status window's icons";
    EXPECT_EQ(MenuCmnTeamMember_ItemGetDef(6)->icon, 68);
    // the status page's rows by the names the items use: shoot, dribble, keeper, defence, speed, pass
    const char* const kRow[6] = {"\x83\x56\x83\x85\x81\x5B\x83\x67", "\x83\x68\x83\x8A\x83\x75\x83\x8B", "\x83\x4C\x81\x5B\x83\x70\x81\x5B",
                                 "\x83\x66\x83\x42\x83\x74\x83\x46\x83\x93\x83\x58", "\x83\x58\x83\x73\x81\x5B\x83\x68",
                                 "\x83\x70\x83\x58"};
    for (int k = 11; k <= 16; k++) {
        const char* name = MESSGet(1, MenuCmnTeamMember_ItemGetDef(k)->listName.get());
        ASSERT_NE(name, nullptr) << k;
        // Compares only as many bytes as the row's name has, so a list name may go on after it.
        // The row is found through the item's parameter number, which ties the text, the parameter
        // and the status page together.
        EXPECT_EQ(std::strncmp(name, kRow[MenuSelectItem_GetItemToParam(k)], std::strlen(kRow[MenuSelectItem_GetItemToParam(k)])), 0) << k;
    }
}

// The list holds this place's items with a stock; a use takes one unit and one use; the last unit
// takes the entry off and the cursor stays inside the list.
TEST_F(TeamSubScreens, ItemListAndUseBookkeeping) {
    auto w = std::make_unique<MenuSelectItem_WORK>();
    w->side = 0;
    MATCH_SETTING_TEAM& t = match_setting.team[0];
    // Clears the stocks that came with the match setting, so that only the items given here can
    // reach the list.
    std::memset(t.item_num, 0, sizeof t.item_num);
    // Five different items with two units each: the list counts entries, not units, so itemCount
    // is 5. Item 18 stays out because the test is outside the club room, and item 7 stays out in
    // spite of its three units.
    for (int k : {0, 1, 3, 13, 15}) t.item_num[k] = 2;
    t.item_num[18] = 4;  // the club room's
    t.item_num[7] = 3;   // never counted
    w->make_itemlist();
    ASSERT_EQ(w->itemCount, 5);
    // Five entries don't fit the window of four rows, so the scroll flag must be on; it goes off
    // again below when the list shrinks to four.
    EXPECT_TRUE(w->flags & F_SCROLL);
    const int order[5] = {0, 1, 3, 13, 15};
    for (int i = 0; i < 5; i++) EXPECT_EQ(w->items[i].item, order[i]);

    const int limit = t.item_use_limit;
    // The pointed entry is top plus row, here 1 + 3 = 4, the last of the five.
    w->top = 1, w->row = 3;  // the last entry
    w->chosenItem = 15;
    // Takes a unit of chosenItem, counts the limit down and rebuilds the list. One unit is left
    // after this call, so the entry stays.
    w->use_item();
    EXPECT_EQ(MatchSetting_GetItemNum(0, 15), 1);
    EXPECT_EQ(t.item_use_limit, limit - 1);
    EXPECT_EQ(w->itemCount, 5);
    w->use_item();
    EXPECT_EQ(MatchSetting_GetItemNum(0, 15), 0);
    EXPECT_EQ(w->itemCount, 4) << "the entry goes";
    EXPECT_FALSE(w->flags & F_SCROLL);
    EXPECT_LT(w->index(), w->itemCount) << "the cursor stays inside";
    EXPECT_GE(w->row, 0);
    // With item 15 gone the list is 0, 1, 3, 13. The old index 4 would point past the end, so the
    // cursor moves back to index 3, which is item 13.
    EXPECT_EQ(w->items[w->index()].item, 13);
    EXPECT_EQ(t.item_use_limit, limit > 1 ? limit - 2 : 0);

    // the club room: the limit counts down though no decide tests it
    room(true);
    // One use left but two units of item 0 in stock, so the second use still has a unit to take
    // and shows that the limit is held at 0.
    t.item_use_limit = 1;
    w->chosenItem = 0;
    w->use_item();
    EXPECT_EQ(t.item_use_limit, 0);
    w->use_item();
    EXPECT_EQ(t.item_use_limit, 0) << "not below 0";
}

// The list cursor over its four-row window: a held direction stops at the ends, a fresh press
// wraps; unchanged and decide picks the entry; an empty list decides nothing.
TEST_F(TeamSubScreens, ItemListCursor) {
    auto w = std::make_unique<MenuSelectItem_WORK>();
    w->side = 0;
    w->user = 0;
    // Maps user 0 to pad 0, the pad whose state is written below.
    app_wk.user_pad[0] = 0;
    constexpr u32 UP = 0x800, DOWN = 0x400;
    // Start position, input and expected position. While there is more list below, the window
    // scrolls before the cursor reaches the bottom row: with 6 entries, down from 0/2 gives 1/2.
    // Only at the end of the list does the cursor go on to row 3, as from 2/2 to 2/3. Going up,
    // 2/1 becomes 1/1 in the same way, and a fresh down on 2/3 wraps to 0/0.
    struct Case {
        int count, top, row;
        u32 dir;
        bool fresh;
        int wantTop, wantRow;
    } cases[] = {
        {3, 0, 0, DOWN, true, 0, 1},  {3, 0, 2, DOWN, false, 0, 2}, {3, 0, 2, DOWN, true, 0, 0},
        {3, 0, 0, UP, false, 0, 0},   {3, 0, 0, UP, true, 0, 2},    {6, 0, 1, DOWN, true, 0, 2},
        {6, 0, 2, DOWN, true, 1, 2},  {6, 2, 2, DOWN, true, 2, 3},  {6, 2, 3, DOWN, false, 2, 3},
        {6, 2, 3, DOWN, true, 0, 0},  {6, 0, 0, UP, true, 2, 3},    {6, 2, 3, UP, true, 2, 2},
        {6, 2, 1, UP, true, 1, 1},    {6, 1, 0, UP, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries from " << c.top << "/" << c.row << (c.dir == UP ? " up" : " down")
                                        << (c.fresh ? " fresh" : " held"));
        w->itemCount = c.count;
        // Each entry's item number equals its index, so the chosenItem checked further down tells
        // directly which entry was picked.
        for (int i = 0; i < c.count; i++) w->items[i] = {i, 1};
        w->top = c.top, w->row = c.row;
        klvwk.pad[0] = KLV_PAD{};
        klvwk.pad[0].repeat = c.dir;
        // A held direction shows up only in the repeat mask, while a fresh press sets both masks.
        // Wrapping depends on this difference.
        if (c.fresh) klvwk.pad[0].pressed = c.dir;
        // accept() returns 0 when nothing is decided, moving the cursor included, 1 for a decided
        // entry and -1 for cancel.
        EXPECT_EQ(w->accept(), 0);
        EXPECT_EQ(w->top, c.wantTop);
        EXPECT_EQ(w->row, c.wantRow);
    }
    klvwk.pad[0] = KLV_PAD{};
    klvwk.pad[0].pressed = appButtonMask(BTN_OK, 0);
    // Index 1 + 2 = 3 in the six entries left by the last case.
    w->top = 1, w->row = 2;
    EXPECT_EQ(w->accept(), 1);
    EXPECT_EQ(w->chosenItem, 3);
    w->itemCount = 0;
    EXPECT_EQ(w->accept(), 0) << "nothing to decide on";
    klvwk.pad[0].pressed = appButtonMask(BTN_CANCEL, 0);
    EXPECT_EQ(w->accept(), -1);
    // The cancel button is still pressed from the check above, which gave -1; the pause alone
    // turns the answer into 0.
    w->Pause(true);
    EXPECT_EQ(w->accept(), 0) << "paused by the host";
    // The pad state is global, so a button left pressed would be seen by the tests that follow.
    klvwk.pad[0] = KLV_PAD{};
}

// Texts caught by the drawing hook. It lives outside the test because the hook is a lambda without
// captures; the draw helper empties it before every frame.
std::vector<std::string> g_texts;

// Drawing the list: with five or more entries the thumb runs down its track with the pointed
// entry; a second item menu drawn in the same frame writes its rows through the second text
// queue; an empty list says so.
TEST_F(TeamSubScreens, ItemListDrawing) {
    auto a = std::make_unique<MenuSelectItem_WORK>();
    auto b = std::make_unique<MenuSelectItem_WORK>();
    a->Init(0, 0);
    b->Init(1, 1);
    a->ot = b->ot = 3856;
    // A state function that does nothing, so the lists and cursors change only where the test sets
    // them.
    auto idle = [](int, void*) {};
    a->task->Push(idle, a.get());
    b->task->Push(idle, b.get());
    for (int side : {0, 1}) std::memset(match_setting.team[side].item_num, 0, sizeof match_setting.team[side].item_num);
    // Six entries over four rows, so the thumb has to show more positions than there are rows.
    for (int k : {0, 1, 2, 3, 5, 13}) match_setting.team[0].item_num[k] = 1;
    match_setting.team[1].item_num[11] = 2;
    a->make_itemlist();
    b->make_itemlist();
    ASSERT_EQ(a->itemCount, 6);
    ASSERT_TRUE(a->flags & F_SCROLL);
    zen_text_capture = [](const char* t, int, int, int) { g_texts.push_back(t != nullptr ? t : ""); };
    // Makes one frame: the texts and the ordering table are emptied and the frame counter goes up
    // before the menus draw. Without a new count, a menu drawn alone could still be taken for the
    // second one of the same frame and use the other text queue.
    auto draw = [&](std::initializer_list<MenuSelectItem_WORK*> works) {
        g_texts.clear();
        klvResetOT();
        klvwk.frame_count++;
        for (MenuSelectItem_WORK* w : works) w->Draw();
    };
    const STRUC_LAYOUT& track = a->layout[2];
    std::vector<int> thumb;
    for (int i = 0; i < 6; i++) {
        // Places the cursor on entry i with the smallest scroll: entries 0 to 3 have top 0, entry
        // 4 gives top 1 and row 3, and entry 5 gives top 2 and row 3.
        a->top = i < 4 ? 0 : i - 3;
        a->row = i - a->top;
        draw({a.get()});
        thumb.push_back(a->thumbY);
    }
    EXPECT_EQ(thumb.front(), s16(track.y));
    EXPECT_EQ(thumb.back(), s16(track.y) + s16(track.dh) - 24) << "the last entry at the track's end";
    EXPECT_TRUE(std::is_sorted(thumb.begin(), thumb.end()));
    // is_sorted accepts equal neighbours, so this asks for a real step. Entries 2 and 3 share top
    // 0, which shows that the thumb follows the pointed entry and not the window's top.
    EXPECT_LT(thumb[2], thumb[3]);
    // Counts the caught texts that contain the given string: a queue tag for the rows, or the
    // whole message for the empty list.
    auto rows = [](const char* queue) {
        int n = 0;
        for (const std::string& t : g_texts) n += t.find(queue) != std::string::npos;
        return n;
    };
    draw({a.get(), b.get()});
    // Only the visible rows are written, so the six entries give four texts.
    EXPECT_EQ(rows("#W#Q10#="), 4) << "the first menu's rows";
    EXPECT_EQ(rows("#W#Q11#="), 1) << "the second menu's row";
    // The same menu that used the second queue a frame ago now uses the first: the queue depends
    // on the order of drawing within the frame and not on the side.
    draw({b.get()});
    EXPECT_EQ(rows("#W#Q10#="), 1) << "alone in its frame";
    std::memset(match_setting.team[1].item_num, 0, sizeof match_setting.team[1].item_num);
    b->make_itemlist();
    draw({b.get()});
    const char* empty = MESSGet(1, 170);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(rows(empty), 1);
    // Taken out before the test ends so that later drawing isn't recorded into g_texts.
    zen_text_capture = nullptr;
    a->Term();
    b->Term();
}

// A Shift-JIS line is whole: every lead byte has its second byte.
bool whole_sjis(const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) {
        const u8 c = u8(s[i]);
        // The two lead byte ranges of Shift-JIS. Bytes from 0xA1 to 0xDF lie between them and are
        // characters of one byte, so they don't ask for a second.
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            if (i + 1 >= s.size()) return false;
            // Steps over the second byte, which may itself lie in a lead range and would otherwise
            // be taken for the start of a character.
            i++;
        }
    }
    return true;
}

// Splits at the two characters "#n" and at a line feed, reading by whole characters. The size of a
// line includes its end mark: size 6 leaves five bytes, which hold two double-byte characters and
// not a third, and size 5 holds "a" and one such character, as a second would leave no room for
// the end mark.
TEST(ItemTexts, SplitAtLineBreaksKeepsCharactersWhole) {
    // 0x83 0x6E: a character whose second byte is 'n'; 0x82 0xA0: another
    struct Case {
        const char* what;
        const char* text;
        int lineSize;
        std::vector<std::string> want;
    } cases[] = {
        {"plain", "ab#ncd", 16, {"ab", "cd"}},
        {"line feed", "ab\ncd", 16, {"ab", "cd"}},
        {"double-byte around the break", "\x83\x6E#n\x83\x6E\x82\xA0", 16, {"\x83\x6E", "\x83\x6E\x82\xA0"}},
        {"second byte 'n' before a '#'", "\x83\x6E#\x83\x6E", 16, {"\x83\x6E#\x83\x6E"}},
        {"a line too long is cut before a character", "\x82\xA0\x82\xA0\x82\xA0", 6, {"\x82\xA0\x82\xA0"}},
        {"odd room", "a\x82\xA0\x82\xA0", 5, {"a\x82\xA0"}},
        {"a lone lead byte at the end", "ab\x83", 16, {"ab"}},
        {"empty", "", 16, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The splitter gets one flat buffer and a line size. The cases that give two lines use 16,
        // the width of a row here, so lines[i] finds them; the smaller sizes come with a single
        // line.
        char lines[4][16] = {};
        const int n = MenuSelectItem_SplitLines(c.text, lines[0], c.lineSize, 4);
        ASSERT_EQ(n, int(c.want.size()));
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(std::string(lines[i]), c.want[size_t(i)]) << i;
            EXPECT_TRUE(whole_sjis(lines[i])) << i;
            EXPECT_LT(std::strlen(lines[i]), size_t(c.lineSize));
        }
    }
    // more breaks than lines: the last line ends there
    char few[2][16] = {};
    // The text has three parts but room for two; "c" is dropped and does not run on into the
    // second line.
    EXPECT_EQ(MenuSelectItem_SplitLines("a#nb#nc", few[0], 16, 2), 2);
    EXPECT_STREQ(few[1], "b");
}

// A message format takes its one conversion; the name is always an argument.
TEST(ItemTexts, FormatTakesOneConversionOnly) {
    // Only the first %s is replaced and %% becomes a single percent sign. Other conversions, and a
    // second %s, are copied as plain text, so they never ask for an argument that isn't there. The
    // argument is copied unread, so percent signs in a name stay as they are.
    struct Case {
        const char* fmt;
        const char* arg;
        const char* want;
    } cases[] = {
        {"%s\x82\xF0\x8E\x67\x82\xA2\x82\xDC\x82\xB7\x82\xA9\x81\x48", "ABC", "ABC\x82\xF0\x8E\x67\x82\xA2\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
        {"%d %s", "x", "%d x"},
        {"%s%s", "a", "a%s"},
        {"100%% %s", "a", "100% a"},
        {"%n%s%x", "a", "%na%x"},
        {"name: %s", "%s%n%x%%", "name: %s%n%x%%"},
        {"no conversion", "a", "no conversion"},
    };
    for (const Case& c : cases) {
        char out[64];
        MenuSelectItem_FormatOne(out, sizeof out, c.fmt, c.arg);
        EXPECT_STREQ(out, c.want) << c.fmt;
    }
    char tiny[4];
    // Four bytes hold three characters and the end mark, so the text is cut at "abc".
    MenuSelectItem_FormatOne(tiny, sizeof tiny, "%s", "abcdef");
    EXPECT_STREQ(tiny, "abc");
}

// ---- Assists ----

using namespace MENU_SELECT_ASSIST;

// Puts together just the state the assist rules read, without the menu's own start-up: the given
// users are active, both characters have a picture and nobody holds a role or has joined. With
// join set, the work runs in the mode that uses the join panels.
struct AssistWork {
    explicit AssistWork(std::initializer_list<int> active, bool join = false) {
        // Clears the whole work, so every field not set below is zero. It has to come first, as
        // the setters after it write into the same object.
        std::memset(static_cast<void*>(&w), 0, sizeof w);
        w.flags = join ? u32(F_JOIN) : 0u;
        w.SetAssistTexture(98, 99);
        w.SetAssistID(201, 198);
        w.ResUser();
        w.activeCount = 0;
        for (int u : active) w.activeUser[w.activeCount++] = u;
        // Set for all panels because zeroed memory need not mean JOIN_NO.
        for (JOIN_PANEL& j : w.joinPanel) j.joinState = JOIN_NO;
    }
    MenuSelectAssist_WORK w;
};

// Keeps the users' controller types and marks all four as connected with 0; the tests write -1 to
// disconnect one. The types are global, so they are put back afterwards.
class AssistRules : public testing::Test {
protected:
    void SetUp() override {
        for (int u = 0; u < 4; u++) saved[u] = app_wk.user_contype[u], app_wk.user_contype[u] = 0;
    }
    void TearDown() override {
        for (int u = 0; u < 4; u++) app_wk.user_contype[u] = saved[u];
    }
    s32 saved[4] = {};
};

// At least one active user must remain without a role to play the match: one user can take none,
// two can fill one role between them, three can fill both. Besides that, a user holds one role at
// most and a role has one holder.
TEST_F(AssistRules, WhoMayTakeARole) {
    {
        SCOPED_TRACE("one active user");
        AssistWork a({0});
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_COACH, 0));
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_MANAGER, 0));
    }
    {
        SCOPED_TRACE("two: one role only");
        AssistWork a({0, 1});
        EXPECT_TRUE(a.w.chk_possible_select_user(ROLE_MANAGER, 1));
        a.w.SetUser(ROLE_COACH, 1);
        EXPECT_EQ(a.w.userState[1].userRole, ROLE_COACH);
        EXPECT_EQ(a.w.assist[ROLE_MANAGER].unselectable, 1) << "the other window greys at once";
        // User 0 holds nothing and the role is free, but with user 1 as coach he is the only one
        // left to play.
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_MANAGER, 0));
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_COACH, 0)) << "held";
    }
    {
        SCOPED_TRACE("three: both roles");
        AssistWork a({0, 1, 2});
        a.w.SetUser(ROLE_COACH, 1);
        // With three active users one role taken still leaves two free users, so the other window
        // stays selectable.
        EXPECT_EQ(a.w.assist[ROLE_MANAGER].unselectable, 0);
        EXPECT_TRUE(a.w.chk_possible_select_user(ROLE_MANAGER, 2));
        a.w.SetUser(ROLE_MANAGER, 2);
        EXPECT_EQ(a.w.assist[ROLE_MANAGER].assistUser, 2);
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_MANAGER, 0)) << "a user holding a role takes no other";
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_COACH, 2));
    }
    {
        SCOPED_TRACE("a missing character is never offered");
        AssistWork a({0, 1, 2});
        // Picture page 0 marks the manager as missing. The coach is still offered to the same
        // user, so the refusal comes from the picture and not from the user count.
        a.w.SetAssistTexture(98, 0);
        EXPECT_TRUE(a.w.chk_possible_select_user(ROLE_COACH, 1));
        EXPECT_FALSE(a.w.chk_possible_select_user(ROLE_MANAGER, 1));
    }
}

// chk_user_assist() keeps the match from being left without a player. If no joined user other than
// user 0 is free of a role, user 0 loses his, while the roles of the others are left alone.
TEST_F(AssistRules, MainUserGivesHisRoleBack) {
    {
        SCOPED_TRACE("the only other joined user takes a role");
        AssistWork a({0, 1}, true);
        a.w.joinPanel[1].joinState = JOIN_YES;
        a.w.SetUser(ROLE_COACH, 0);
        a.w.SetUser(ROLE_MANAGER, 1);
        a.w.chk_user_assist();
        EXPECT_EQ(a.w.userState[0].userRole, ROLE_NONE);
        EXPECT_EQ(a.w.assist[ROLE_COACH].assistUser, NO_USER);
        EXPECT_EQ(a.w.assist[ROLE_MANAGER].assistUser, 1) << "the other keeps his";
    }
    {
        SCOPED_TRACE("nobody else joined");
        AssistWork a({0}, true);
        a.w.SetUser(ROLE_MANAGER, 0);
        a.w.chk_user_assist();
        EXPECT_EQ(a.w.userState[0].userRole, ROLE_NONE);
        EXPECT_EQ(a.w.assist[ROLE_MANAGER].assistUser, NO_USER);
    }
    {
        SCOPED_TRACE("another joined user plays");
        AssistWork a({0, 1, 2}, true);
        a.w.joinPanel[1].joinState = JOIN_YES;
        // User 2 has joined and holds no role, so there is someone to play and user 0 may stay
        // coach.
        a.w.joinPanel[2].joinState = JOIN_YES;
        a.w.SetUser(ROLE_COACH, 0);
        a.w.SetUser(ROLE_MANAGER, 1);
        a.w.chk_user_assist();
        EXPECT_EQ(a.w.userState[0].userRole, ROLE_COACH);
    }
    {
        SCOPED_TRACE("the other leaves: entering again gives both back");
        AssistWork a({0, 1}, true);
        a.w.SetUser(ROLE_COACH, 0);
        // The user is disconnected before StartSetting, which counts the active users again from
        // the controller types and finds only user 0.
        app_wk.user_contype[1] = -1;
        a.w.StartSetting();
        EXPECT_EQ(a.w.activeCount, 1);
        EXPECT_EQ(a.w.assist[ROLE_COACH].assistUser, NO_USER);
        EXPECT_EQ(a.w.assist[ROLE_MANAGER].assistUser, NO_USER);
    }
}

TEST_F(AssistRules, DisconnectedRemoteReleasesItsRole) {
    AssistWork a({0, 1, 2}, true);
    for (int u : {1, 2}) a.w.joinPanel[u].joinState = JOIN_YES;
    a.w.SetUser(ROLE_MANAGER, 2);
    // The first update runs with the remote still connected and must not touch the role; only the
    // second, after the type turned to -1, releases it.
    a.w.remocon_updatestat();
    EXPECT_EQ(a.w.assist[ROLE_MANAGER].assistUser, 2);
    app_wk.user_contype[2] = -1;
    a.w.remocon_updatestat();
    EXPECT_EQ(a.w.assist[ROLE_MANAGER].assistUser, NO_USER);
    EXPECT_EQ(a.w.userState[2].userRole, ROLE_NONE);
    // Slot 0 is the panel's picture for a user without a controller.
    EXPECT_EQ(a.w.joinPanel[2].slot, 0);
}

// Follows a panel through its states, with slot as the picture shown: 1 not joined, 3 while
// joining, 2 joined, 4 blocked. The state moves in remocon_updatestat(), so each change made by
// the test needs an update before its slot can be checked.
TEST_F(AssistRules, JoinPanels) {
    AssistWork a({0}, true);
    a.w.joinPanel[1].joinState = JOIN_START;
    a.w.remocon_updatestat();
    EXPECT_EQ(a.w.joinPanel[1].slot, 3);
    EXPECT_EQ(a.w.joinPanel[1].joinState, JOIN_RUN);
    // The joining takes several updates. The bound of 60 lets the test fail instead of hanging if
    // the state never gets to JOIN_YES.
    for (int i = 0; i < 60 && a.w.joinPanel[1].joinState != JOIN_YES; i++) a.w.remocon_updatestat();
    EXPECT_EQ(a.w.joinPanel[1].joinState, JOIN_YES);
    a.w.remocon_updatestat();
    EXPECT_EQ(a.w.joinPanel[1].slot, 2);
    EXPECT_EQ(a.w.joinPanel[2].slot, 1) << "not joined";
    // both roles taken: users who hold none and did not join are blocked
    a.w.SetUser(ROLE_COACH, 2);
    a.w.SetUser(ROLE_MANAGER, 3);
    a.w.remocon_updatestat();
    // User 1 holds no role, but he has joined already, so both roles being taken does not block
    // him.
    EXPECT_EQ(a.w.joinPanel[1].slot, 2);
    a.w.joinPanel[1].joinState = JOIN_NO;
    app_wk.user_contype[1] = 0;
    a.w.joinPanel[2].joinState = JOIN_YES;
    // Only the user's own entry is cleared; the coach window was given to user 2 above and is not
    // touched here. User 1, no longer joined and without a role, is then the one to be blocked.
    a.w.userState[2].userRole = ROLE_NONE;  // a joined player
    a.w.remocon_updatestat();
    EXPECT_EQ(a.w.joinPanel[1].joinState, JOIN_BLOCKED);
    EXPECT_EQ(a.w.joinPanel[1].slot, 4);
}

// A join panel draws the user's controller from the host's page and the controller kind
// connected, in the user's colour, from the host's cuts.
TEST_F(AssistRules, JoinPanelControllerPictures) {
    AssistWork a({0}, true);
    a.w.ctrlPage[2] = 52;
    KLV_TEXCUT kinds[3] = {};
    // Three pictures side by side, 40 texels wide and 42 apart, so their left edges are 10, 52 and
    // 94, the values the table expects.
    for (int k = 0; k < 3; k++) kinds[k].u = s16(10 + 42 * k), kinds[k].v = 32, kinds[k].w = 40, kinds[k].h = 32;
    a.w.kindCuts = kinds;
    a.w.kindPage = 49;
    REMOCON::SSCB::CSetCallback cb;
    cb.work = &a.w;
    cb.user = 2;
    SSAL_USER_DATA ud{};
    const s8 savedExt = extension_typ[2];
    // Key 10 is the controller picture from the user's own page and keeps its colour. Key 100 is
    // the controller kind from the shared page, tinted in the user's colour, with the extension
    // type choosing the cut. A type of -1 falls back to the first cut, at 10.
    struct Case {
        int key, ext;
        int page, u;    // the picture: its page and left texel
        u32 col;
        int result;
    } cases[] = {
        {10, 0, 52, 0, 0x80808080u, 0},
        {100, 0, 49, 10, 0x803A8019u, 0},
        {100, 1, 49, 52, 0x803A8019u, 0},
        {100, 2, 49, 94, 0x803A8019u, 0},
        {100, -1, 49, 10, 0x803A8019u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.ext);
        extension_typ[2] = s8(c.ext);
        PRIM_SPR prim{};
        prim.attr = SPR_FREE_UV;
        prim.col = 0x80808080u;
        // A page that no case expects, so a callback that leaves the primitive alone is noticed.
        prim.tex = 7;
        ud.lRect[0] = c.key;
        // The return value tells the player what to do with the part: 0 draws it, 1 leaves it out.
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim), c.result);
        EXPECT_EQ(prim.tex, c.page);
        // Texture coordinates are held in sixteenths of a texel, so a left edge of 52 becomes 832.
        EXPECT_EQ(prim.uv[0][0], c.u * 16);
        EXPECT_EQ(prim.col, c.col);
    }
    extension_typ[2] = savedExt;
    // without the host's pictures the parts are not drawn
    a.w.ctrlPage[2] = 0;
    a.w.kindCuts = nullptr;
    PRIM_SPR prim{};
    for (int key : {10, 100}) {
        ud.lRect[0] = key;
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &prim), 1) << key;
    }
}

// ---- Supporters ----

// The candidates' faces go to their pages in list order, the coach list stopping at its first 0
// entry; leaving the panel frees only the pages that still hold the faces it put there.
TEST_F(TeamSubScreens, SupporterFacesIntoTheirPages) {
    // The coach candidates are entries of 4 bytes in the loaded parameter block. The test writes
    // into that shared block, so the entry it clears is saved first and put back after the panel
    // is closed.
    u8* list = const_cast<u8*>(app_wk.game_param) + 4 * 246;  // the block the test loaded
    u8 saved[4];
    std::memcpy(saved, list + 4 * 3, 4);
    std::memset(list + 4 * 3, 0, 4);  // the coach list ends after three
    MenuCmnTeamMember_Init(0);
    // Coaches start at page 141 and managers at 150, which leaves nine pages for the coaches
    // before the two ranges would meet.
    MenuCmnTeamMember_TexEntrySupporter(141, 150);
    for (int j = 0; j < 9; j++) {
        const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(MenuSelectSupporter_GetCandidate(0, j));
        if (j < 3) {
            ASSERT_NE(d, nullptr);
            // TEX_isUse gives the number of the resource held by a page, or 0 for a free one, so
            // this checks which face was loaded and not just that something was.
            EXPECT_EQ(TEX_isUse(141 + j), s32(d->face_tex)) << j;
            EXPECT_EQ(s32(d->serial), 141 + j) << "the pick reads the face page here";
        } else {
            EXPECT_EQ(TEX_isUse(141 + j), 0) << j;
        }
    }
    const PLAYER_DEF* m0 = UtilityKit::getPlayerDefAddrBase(MenuSelectSupporter_GetCandidate(1, 0));
    ASSERT_NE(m0, nullptr);
    EXPECT_EQ(TEX_isUse(150), s32(m0->face_tex));
    // someone else takes page 142 while the panel is open
    TEXFree(142);
    // Puts a different resource on a page the panel had filled, which Term must notice by
    // comparing the page's content with the face it loaded.
    TEXLoad(30424, 142);
    MenuCmnTeamMember_Term();
    std::memcpy(list + 4 * 3, saved, 4);
    EXPECT_EQ(TEX_isUse(141), 0);
    EXPECT_EQ(TEX_isUse(150), 0);
    EXPECT_EQ(TEX_isUse(142), 30424) << "not the panel's any more";
    // Term left this page alone, so the test that loaded it has to free it.
    TEXFree(142);
    const PLAYER_DEF* c0 = UtilityKit::getPlayerDefAddrBase(MenuSelectSupporter_GetCandidate(0, 0));
    EXPECT_EQ(s32(c0->serial), 0) << "no face page left pointing at a freed page";
}

TEST_F(TeamSubScreens, SupporterCandidatesEnabledBySave) {
    // SetUp cleared the save, so candidate 1 is locked simply because its flag is never set;
    // candidate 0 gets its flag below.
    const int locked = MenuSelectSupporter_GetCandidate(0, 1), open = MenuSelectSupporter_GetCandidate(0, 0);
    ASSERT_GT(locked, 0);
    ASSERT_GT(open, 0);
    Savedata_SetFlag(Savedata_GetSupporterFlag(open), true);
    // The save's flags count for a saved team in modes 0, 1 and 2, and in the club room whatever
    // the mode and team. Elsewhere, as for a team that is not a saved one in mode 1, or in modes 3
    // and 4, every candidate is open.
    struct Case {
        bool inRoom;
        int mode;
        int saved;
        bool lockedEnabled;
    } cases[] = {{false, 1, 0, true}, {false, 1, 1, false}, {false, 0, 1, false}, {false, 2, 1, false},
                 {false, 3, 1, true}, {false, 4, 1, true},  {true, 4, 0, false}};
    for (const Case& c : cases) {
        // Packs the case into one number for the failure text: mode 4, not a saved team, in the
        // club room gives 140.
        SCOPED_TRACE(c.mode * 10 + c.saved + (c.inRoom ? 100 : 0));
        room(c.inRoom);
        match_setting.game_mode = s16(c.mode);
        match_setting.team[0].saved_team = u8(c.saved);
        EXPECT_EQ(MenuSelectSupporter_IsEnable(0, locked), c.lockedEnabled);
        EXPECT_TRUE(MenuSelectSupporter_IsEnable(0, open));
    }
}

TEST_F(TeamSubScreens, SupporterSetupPages) {
    // Entry 0 is the coach and entry 1 the manager; both are filled by one call for the given
    // side.
    MenuSelectSupporter_WORK s[2] = {};
    for (int side = 0; side < 2; side++) {
        match_setting.team[side].coach_id = 201;
        match_setting.team[side].manager_id = 0;
        MenuSelectSupporter_Setup(side, s, nullptr, nullptr, nullptr);
        EXPECT_EQ(s[0].id, 201);
        // Without a list of pages from the caller, the face page depends on the side. The call
        // with pages below replaces it by the given 77.
        EXPECT_EQ(s[0].facePage, side == 0 ? 98 : 116);
        EXPECT_EQ(s[1].id, 0);
        EXPECT_EQ(s[1].facePage, 0) << "no manager, no face";
        EXPECT_EQ(s[0].user, -1);
        int pages[2] = {77, 0};
        MenuSelectSupporter_Setup(side, s, pages, nullptr, nullptr);
        EXPECT_EQ(s[0].facePage, 77);
    }
}

// The coach and manager choice: a pick reaches the hub at once, a locked candidate is not drawn
// and cannot be taken, and cancelling afterwards keeps the pick.
TEST_F(TeamSubScreens, SupporterPickAppliesAtOnce) {
    auto hub = std::make_unique<TeamSettingS_WORK>();
    // The supporter menu reaches the hub through this global pointer. The hub belongs to the test,
    // so the pointer is cleared at the end, before the object goes away.
    gpTeamSettingS_Work = hub.get();
    match_setting.game_mode = 1;
    match_setting.team[0].saved_team = 1;  // the save's unlocks apply
    const int current = match_setting.team[0].coach_id;
    int pick = -1, locked = -1;
    // Takes the first candidate who isn't the current coach as the pick and unlocks him; the next
    // one stays locked. The current coach is passed over because picking him again would show no
    // change.
    for (int j = 0; j < 9; j++) {
        const int id = MenuSelectSupporter_GetCandidate(0, j);
        if (id == current) continue;
        if (pick < 0) {
            pick = j;
            Savedata_SetFlag(Savedata_GetSupporterFlag(id), true);
        } else if (locked < 0) {
            locked = j;
        }
    }
    // The current coach needs his flag as well, since the save's unlocks apply to him too.
    Savedata_SetFlag(Savedata_GetSupporterFlag(current), true);
    ASSERT_GE(pick, 0);
    ASSERT_GE(locked, 0);
    MenuCmnTeamMember_Init(0);
    MenuCsrPointer_Init(false);
    MenuCsrPointer_Start(0, 4119, 426, 240);
    const int boardPage = MenuTEXLoad_Alloc(30545);  // the rows' board, as the hub holds it
    MenuSelectSupporter_Init(0, 0);
    cTASK host;
    host.Create(4);
    host.Push(MenuSelectSupporter_MainTask, &host);
    // Runs one frame: clear the queues, set the buttons, then update, act and draw. The buttons
    // are overwritten on every call, so a press lasts for exactly one frame.
    auto frame = [&](u32 buttons) {
        klvResetOT();
        app_wk.user_pad[0] = 0;
        klvwk.pad[0].pressed = buttons;
        host.Update();
        MenuSelectSupporter_Exec();
        MenuSelectSupporter_Draw();
    };
    for (int i = 0; i < 60; i++) frame(0);  // the rows come in
    ASSERT_NE(gpSKWork, nullptr);
    // These references point into the menu's own work, so they may be used only until
    // MenuSelectSupporter_Term().
    const cSupporterInfo::CAND& c = gpSKWork->info->group[0].cand[pick];
    const cSupporterInfo::CAND& l = gpSKWork->info->group[0].cand[locked];
    EXPECT_EQ(l.enabled, 0);
    // A right edge left of the left edge makes the box empty, so no pointer position can fall
    // inside it.
    EXPECT_LT(l.hit[2], l.hit[0]) << "a locked candidate has no place to point at";
    ASSERT_GE(c.hit[2], c.hit[0]);
    // a point on the locked plate takes nothing
    MenuCsrPointer_SetCsr(0, l.frameX + 90 + 20, 150 + 20);
    frame(appButtonMask(BTN_OK, 0));
    EXPECT_EQ(MenuSelectSupporter_GetSupporter(0), current);
    MenuCsrPointer_SetCsr(0, (c.hit[0] + c.hit[2]) / 2, (c.hit[1] + c.hit[3]) / 2);
    frame(appButtonMask(BTN_OK, 0));
    EXPECT_EQ(MenuSelectSupporter_GetSupporter(0), c.id);
    EXPECT_EQ(hub->supporter[0].id, c.id) << "the hub has it at once";
    // The pick goes to the hub's copy only; the match setting keeps the old coach.
    EXPECT_EQ(match_setting.team[0].coach_id, current) << "the hub's finish step writes it";
    for (int i = 0; i < 3; i++) frame(0);
    // the pick's highlight and the locked plate sit on their own plates on a 4:3 screen as on a
    // wide one (the plates are not shifted for the wide layout, so neither are they)
    for (int wide : {0, 1}) {
        klvwk.wide = s8(wide);
        frame(0);
        const std::vector<std::array<float, 3>> hi = solid_sprites(3857), lk = solid_sprites(3859);
        ASSERT_EQ(hi.size(), 1u) << wide;
        // The highlight starts 4 pixels left of and above the plate's box in both screen modes.
        EXPECT_FLOAT_EQ(hi[0][0], float(c.hit[0] - 4)) << wide;
        EXPECT_FLOAT_EQ(hi[0][1], float(c.hit[1] - 4)) << wide;
        // The top byte of the colour is the opacity; it survives the way through the float, unlike
        // the lowest bits.
        EXPECT_EQ(u32(hi[0][2]) >> 24, 0x80u) << "opaque in the first user's colour";
        bool lockedShown = false;
        // Finds where the locked plate must be by moving the pick's box by the distance between
        // the two frames, as the locked one has no usable box. The values are small whole numbers,
        // so comparing floats for equality is exact.
        for (const auto& s : lk) lockedShown |= s[0] == float(c.hit[0] + (l.frameX - c.frameX)) && s[1] == float(c.hit[1]);
        EXPECT_TRUE(lockedShown) << wide;
    }
    klvwk.wide = 0;
    frame(0);
    disctest::shot("team_setting_supporters.png");
    frame(appButtonMask(BTN_CANCEL, 0));
    // Cancelling plays the rows out over some frames; the menu is finished when the host has no
    // state function left. The bound keeps a menu that never ends from hanging the test.
    for (int i = 0; i < 60 && !host.IsEmpty(); i++) frame(0);
    EXPECT_TRUE(host.IsEmpty());
    // The work outlives the host's tasks and is released by Term below, so its flags can still be
    // read here.
    EXPECT_TRUE(gpSKWork->flags & SK_CANCELLED);
    EXPECT_EQ(MenuSelectSupporter_GetSupporter(0), c.id) << "the pick survives the cancel";
    MenuSelectSupporter_Term();
    // Only a page that was really allocated is given back; the board belongs to the test here and
    // not to the menu.
    if (boardPage > 0) TEXFree(boardPage);
    MenuCsrPointer_Term();
    MenuCmnTeamMember_Term();
    // The array made by host.Create() is freed by hand, as the host is a plain local object.
    MEMFree(host.entries);
    gpTeamSettingS_Work = nullptr;
}

}  // namespace
