// The caravan's loaded tables as the loader checks them: containers written out by hand from the
// records' byte layouts; a broken common, map or prize table stops the game naming its container.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/tests/master_boot.h"
#include "caravan/caravan_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "platform/testing/be_words.h"
#include "tools/lib/container.h"

namespace {

std::vector<u8> words(std::initializer_list<u32> w) { return gametest::beWords(w); }

DcSection section(std::vector<u8> data, u32 count) {
    DcSection s;
    s.data = std::move(data);
    s.count = count;
    return s;
}

// The container relocated in the game's heap, as the loader holds it.
struct Loaded {
    explicit Loaded(const std::vector<DcSection>& secs, int label) {
        std::string err;
        const std::vector<u8> bytes = dcBuild(secs, &err);
        EXPECT_FALSE(bytes.empty()) << err;
        blk = std::make_unique<fuzz::ArenaBlock>(bytes.data(), bytes.size());
        DCReloc(blk->data(), blk->size(), label);
    }
    std::unique_ptr<fuzz::ArenaBlock> blk;
};

// 40119: four background records (model, name, band height, top, bottom, attributes), one
// animation record, the name-texture pairs ended by player id 0, one uniform set.
std::vector<DcSection> common(int bg_records, bool names_end) {
    std::vector<u8> bg;
    for (int m = 0; m < bg_records; m++) {
        const std::vector<u8> r = words({u32(m ? 4089 + m : 0), 100u + m, 40, 0xFF102030u, 0xFF405060u, 0x1});
        bg.insert(bg.end(), r.begin(), r.end());
    }
    std::vector<u8> names = words({0, 0, 189, 30900});
    const std::vector<u8> end = words({names_end ? 0u : 7u, 0});
    names.insert(names.end(), end.begin(), end.end());
    return {section(bg, u32(bg_records)), section(words({103, 104, 106, 105}), 1), section(names, 3),
            section(words({12, 1, 2, 3, 0, 0, 0}), 1)};
}

// A map: record 0 unused and one match; roads ended by 0; the grid with the start on (0, 0) and
// the match on (1, 0), road east between them; targets and appearing characters ended by 0.
std::vector<DcSection> map(s32 second_cell, u32 first_road, bool roads_end) {
    std::vector<u8> ev(80, 0);
    const std::vector<u8> match = words({2000, 12, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ev.insert(ev.end(), match.begin(), match.end());
    std::vector<u8> roads = words({1, 0, 4, 1, 1, 0, 0, 0});
    if (roads_end) {
        const std::vector<u8> z(32, 0);
        roads.insert(roads.end(), z.begin(), z.end());
    }
    std::vector<u8> grid = words({1000, first_road, u32(second_cell), 0x10});
    grid.resize(800, 0);
    return {section(ev, 2), section(roads, roads_end ? 2 : 1), section(grid, 100), section(std::vector<u8>(28, 0), 1),
            section(std::vector<u8>(64, 0), 1)};
}

class CaravanTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
};

TEST_F(CaravanTables, CommonTablesNeedThreeMapsAndTheirEnds) {
    Loaded good(common(4, true), 40119);
    CaravanCommon_Check(good.blk->data(), good.blk->size(), 40119);
    const CARAVAN_BG_DATA* bg = reinterpret_cast<const CARAVAN_BG_DATA*>(DCSection(good.blk->data(), 0));
    EXPECT_EQ(s32(bg[2].model), 4091);
    EXPECT_EQ(u32(bg[3].band_bottom), 0xFF405060u);
    Loaded short_bg(common(3, true), 40119);
    EXPECT_DEATH(CaravanCommon_Check(short_bg.blk->data(), short_bg.blk->size(), 40119),
                 "container=40119 table 0 holds fewer than 4 maps");
    Loaded open(common(4, false), 40119);
    EXPECT_DEATH(CaravanCommon_Check(open.blk->data(), open.blk->size(), 40119), "container=40119 table 2 has no end");
}

TEST_F(CaravanTables, MapTablesStayInsideThemselvesAndTheGrid) {
    Loaded good(map(1, 0x1, true), 40121);
    CaravanMap_Check(good.blk->data(), good.blk->size(), 40121);
    const struct {
        s32 cell;
        u32 road;
        bool roads_end;
        const char* why;
    } cases[] = {
        {2, 0x1, true, "container=40121 cell 1 names event 2"},
        {-1, 0x1, true, "container=40121 cell 1 names event -1"},
        {1, 0x1 | 0x20, true, "container=40121 cell 0 road 5 leaves the grid"},
        {1, 0x1, false, "container=40121 table 1 has no end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Loaded bad(map(c.cell, c.road, c.roads_end), 40121);
        EXPECT_DEATH(CaravanMap_Check(bad.blk->data(), bad.blk->size(), 40121), c.why);
    }
}

TEST_F(CaravanTables, EveryItemGameGroupHoldsEachRankInOneRun) {
    // prizes (group, item, rank): group 0 whole, group 1 without rank 3, group 2 split by group 3
    const std::vector<u8> prizes = words({0, 1, 1, 0, 2, 2, 0, 4, 3, 1, 5, 1, 1, 6, 2, 2, 18, 1, 3, 0, 1, 3, 1, 2, 3, 4, 3,
                                          2, 19, 2, 2, 24, 3});
    Loaded items({section(prizes, 11)}, 40127);
    std::vector<CARAVAN_EVENT_DATA> ev(3);
    for (CARAVAN_EVENT_DATA& e : ev) std::memset(static_cast<void*>(&e), 0, sizeof e);
    ev[1].kind = CARAVAN_EV_OTHER;
    ev[1].sub = CARAVAN_SUB_ITEMGAME;
    ev[2].kind = CARAVAN_EV_OTHER;
    ev[2].sub = CARAVAN_SUB_ITEM;  // an item without a game names no group
    ev[2].arg4 = 9;
    const auto check = [&](s32 group) {
        ev[1].arg4 = group;
        return CaravanItems_Check(items.blk->data(), items.blk->size(), 40127, ev.data(), u32(ev.size()));
    };
    EXPECT_EQ(check(0), 11u);
    EXPECT_EQ(check(3), 11u);
    const struct {
        s32 group;
        const char* why;
    } cases[] = {
        {1, "container=40127 prize group 1 lacks a rank"},
        {2, "container=40127 prize group 2 lacks a rank"},
        {7, "container=40127 prize group 7 lacks a rank"},
    };
    for (const auto& c : cases) EXPECT_DEATH(check(c.group), c.why) << c.group;
}

}  // namespace
