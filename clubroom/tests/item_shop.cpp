// The item shop's goods rules on a small table of entries: conditions, the availability latch, the
// list, the decide outcomes, the quantity and the purchase.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/master.h"
#include "app/savedata.h"
#include "app/work.h"
#include "clubroom/ClubroomMenuItem.h"

namespace {

// Runs the shop menu object directly against a four-entry table and a zeroed save. The fixture
// hands the table's address to app_wk, _ListRenew gathers pointers to the entries whose list
// condition holds, and cursor indexes that gathered list, not the table. From there decideMode
// gives the outcome, buyOpen fixes the quantity limit and payPurchase moves points and goods in
// the save. A test that changes the flags or the table has to renew the list before reading it
// again.
constexpr u32 RIGHT = 0x200, LEFT = 0x100, DOWN = 0x400, UP = 0x800;

// Each int is narrowed to the s16 the table stores, so arguments must lie within -32768 to 32767.
// The pairs lt, lv and st, sv are a condition type and its value.
SHOP_ENTRY entry(int kind, int id, int price, int max, int lt, int lv, int st, int sv) {
    SHOP_ENTRY e{};
    e.kind = s16(kind);
    e.id = s16(id);
    e.icon = -1;
    e.price = s16(price);
    e.max = s16(max);
    e.listType = s16(lt);
    e.listValue = s16(lv);
    e.saleType = s16(st);
    e.saleValue = s16(sv);
    return e;
}

class ItemShop : public testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        // 0 item 3 on sale always; 1 item 5 on sale with flag 4; 2 team 25's uniform listed once
        // opened; 3 team 43's uniform listed always (type 9), on sale with flag 5.
        tbl = {entry(0, 3, 100, 20, 2, 0, 2, 0), entry(0, 5, 50, 99, 2, 0, 1, 4), entry(1, 25, 800, 1, 0, -1, 2, 0),
               entry(1, 43, 1500, 1, 9, 0, 1, 5)};
        app_wk.shop_sec[1] = reinterpret_cast<u8*>(tbl.data());
        app_wk.shop_num[1] = s32(tbl.size());
    }
    void TearDown() override {
        // The vector dies with the fixture, so the global pointer to it is cleared first.
        app_wk.shop_sec[1] = nullptr;
        app_wk.shop_num[1] = 0;
    }
    std::vector<SHOP_ENTRY> tbl;
    ClubroomMenuItem shop;
};

TEST_F(ItemShop, ConditionTypes) {
    Savedata_SetItemFlag(7, 0, true);
    Savedata_SetFlag(4, true);
    Savedata_SetUniformFlagFromTeamID(25, 0, true);
    const SHOP_ENTRY item = entry(0, 7, 10, 99, 0, 0, 0, 0);
    const SHOP_ENTRY uniform = entry(1, 43, 10, 1, 0, 0, 0, 0);
    // Type 0 looks up an item or a uniform by the entry's kind, and value -1 stands for the
    // entry's own id: met for item 7, which was set, but not for uniform 43. Item values 32 and 40
    // are met with no flag set for them, and so is type 1 with 0 and 25, though only flag 4 was
    // set.
    const struct {
        const SHOP_ENTRY* e;
        int type, value;
        bool met;
    } cases[] = {
        {&item, 0, 7, true},     {&item, 0, 8, false},     {&item, 0, -1, true},    {&item, 0, 32, true},
        {&item, 0, 40, true},    {&uniform, 0, 25, true},  {&uniform, 0, -1, false}, {&uniform, 0, 26, false},
        {&item, 1, 4, true},     {&item, 1, 5, false},     {&item, 1, 0, true},     {&item, 1, 25, true},
        {&item, 2, 0, true},     {&item, -3, 999, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClubroomMenuItem::chkCondition(c.e, c.type, c.value), c.met)
            << "kind " << c.e->kind.get() << " type " << c.type << " value " << c.value;
}

// A successful check also writes: once flag 4 has put entry 1 on sale, flag 0 of item 5 is set,
// and that mark outlives flag 4.
TEST_F(ItemShop, AMetSaleConditionKeepsTheEntryOnSale) {
    EXPECT_FALSE(ClubroomMenuItem::isAvailable(&tbl[1]));
    Savedata_SetFlag(4, true);
    EXPECT_TRUE(ClubroomMenuItem::isAvailable(&tbl[1]));
    Savedata_SetFlag(4, false);
    EXPECT_TRUE(ClubroomMenuItem::isAvailable(&tbl[1]));
    EXPECT_TRUE(Savedata_ChkItemFlag(5, 0));
}

TEST_F(ItemShop, TheListTakesEntriesWhoseListConditionIsMet) {
    shop._ListRenew();
    ASSERT_EQ(shop.entryCount, 3) << "uniform 25 is not opened yet";
    // Entry 2 asks for its own uniform, 25, which is still closed, so entry 3 moves up to list
    // place 2.
    EXPECT_EQ(shop.list[2], &tbl[3]);
    EXPECT_EQ(shop.scrollPositions, 0);
    Savedata_SetUniformFlagFromTeamID(25, 0, true);
    shop._ListRenew();
    EXPECT_EQ(shop.entryCount, 4);
    EXPECT_EQ(shop.list[2], &tbl[2]);
}

TEST_F(ItemShop, DecideOutcomes) {
    shop._ListRenew();
    shop.cursor = 2;  // team 43's uniform, flag 5 unset
    EXPECT_EQ(shop.decideMode(), 12);
    Savedata_SetFlag(5, true);
    Savedata_SetVelkorPoint(1499);
    EXPECT_EQ(shop.decideMode(), 10);
    Savedata_SetVelkorPoint(1500);
    EXPECT_EQ(shop.decideMode(), 5) << "a balance equal to the price buys";
    shop.buyOpen();
    EXPECT_EQ(shop.quantityLimit, 1);
    shop.payPurchase();
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
    EXPECT_TRUE(Savedata_ChkUniformFlagFromTeamID(43, 2));
    Savedata_SetVelkorPoint(5000);
    EXPECT_EQ(shop.decideMode(), 11) << "an owned uniform";
}

TEST_F(ItemShop, QuantityRunsWithinTheLimit) {
    shop._ListRenew();
    shop.cursor = 0;  // item 3 at 100 points, at most 20
    Savedata_SetItemNum(3, 15);
    Savedata_SetVelkorPoint(300);
    shop.buyOpen();
    ASSERT_EQ(shop.quantityLimit, 3) << "three affordable, five more allowed";
    // quantityIndex counts from 0: index 0 buys one, index 2 buys three.
    EXPECT_EQ(shop.quantityIndex, 0);
    // The first argument holds the buttons newly pressed and the second those held down. Both step
    // the quantity, but only a new press wraps round at an end.
    shop.moveQuantity(RIGHT, RIGHT);
    shop.moveQuantity(0, RIGHT);
    EXPECT_EQ(shop.quantityIndex, 2);
    // buyState is 2 after a call that moved the quantity and 1 after one that left it alone.
    EXPECT_EQ(shop.buyState, 2);
    shop.moveQuantity(0, RIGHT);
    EXPECT_EQ(shop.quantityIndex, 2) << "a held right stops at 3";
    EXPECT_EQ(shop.buyState, 1);
    shop.moveQuantity(RIGHT, RIGHT);
    EXPECT_EQ(shop.quantityIndex, 0) << "a fresh right at 3 gives 1";
    shop.moveQuantity(LEFT, LEFT);
    EXPECT_EQ(shop.quantityIndex, 2) << "a fresh left at 1 gives 3";
    shop.moveQuantity(LEFT | RIGHT, LEFT | RIGHT);
    EXPECT_EQ(shop.quantityIndex, 2) << "left and right together";
    shop.moveQuantity(0, 0);
    EXPECT_EQ(shop.buyState, 1);
    // Paid once however often the effect passes its pay point.
    shop.payPurchase();
    shop.payPurchase();
    EXPECT_EQ(Savedata_GetItemNum(3), 18);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 0);
}

TEST_F(ItemShop, CountsStopAt99) {
    shop._ListRenew();
    shop.cursor = 1;  // item 5, at most 99
    Savedata_SetItemFlag(5, 0, true);
    Savedata_SetItemNum(5, 97);
    Savedata_SetVelkorPoint(10000);
    shop.buyOpen();
    // The maximum leaves 99 - 97 = 2, while 10000 points at 50 each would buy 200; the smaller
    // number is the limit.
    EXPECT_EQ(shop.quantityLimit, 2);
    shop.quantityIndex = 1;
    shop.payPurchase();
    EXPECT_EQ(Savedata_GetItemNum(5), 99);
    EXPECT_EQ(Savedata_GetVelkorPoint(), 9900);
}

// Ten entries scroll (top 0 to 5, one row of margin); four never do.
TEST_F(ItemShop, CursorWrapsOnATriggerAndStopsWhenHeld) {
    // assign may move the vector's storage, so the address and the count are both stored again
    // before the list is renewed.
    tbl.assign(10, entry(0, 3, 100, 20, 2, 0, 2, 0));
    app_wk.shop_sec[1] = reinterpret_cast<u8*>(tbl.data());
    app_wk.shop_num[1] = 10;
    shop._ListRenew();
    shop._ItemSelect(0, 0);
    EXPECT_FALSE(shop.moveCursor(0, UP)) << "a held up stops at the first";
    EXPECT_FALSE(shop.moveCursor(UP | DOWN, UP | DOWN)) << "up and down together";
    EXPECT_EQ(shop.cursor, 0);
    ASSERT_TRUE(shop.moveCursor(UP, UP));
    EXPECT_EQ(shop.cursor, 9) << "a triggered up on the first selects the last";
    EXPECT_EQ(shop.top, 5);
    EXPECT_EQ(shop.cursorRow, 4);
    EXPECT_FALSE(shop.moveCursor(0, DOWN)) << "a held down stops at the last";
    ASSERT_TRUE(shop.moveCursor(DOWN, DOWN));
    EXPECT_EQ(shop.cursor, 0);
    EXPECT_EQ(shop.top, 0);
    for (int i = 0; i < 4; i++) shop.moveCursor(0, DOWN);
    EXPECT_EQ(shop.cursor, 4);
    // Five rows are visible. Cursor 4 would sit on the last of them with top 0, so the margin
    // moves top to 1 and the cursor to row 3.
    EXPECT_EQ(shop.top, 1) << "one row of margin below";
    EXPECT_EQ(shop.cursorRow, 3);
    EXPECT_TRUE(Savedata_ChkItemFlag(3, 1)) << "seen once the cursor rested on it";

    tbl.resize(4);
    app_wk.shop_num[1] = 4;
    shop._ListRenew();
    // The ten-entry part left top at 1, so it is put back by hand before the no-scroll check.
    shop.top = 0;
    shop._ItemSelect(0, 0);
    ASSERT_TRUE(shop.moveCursor(UP, UP));
    EXPECT_EQ(shop.cursor, 3);
    EXPECT_EQ(shop.top, 0) << "four entries never scroll";
}

}  // namespace
