// Awakened moves end to end on the sample disc's boot data: the levels the save module reads from
// the table the boot filled, the special-move window naming a woken move by its awakened name, and
// the match reading the same levels after the window has gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "ui/HissatsuWaza.h"
#include "ui/HissatsuWazaWindow.h"

namespace {

struct Texts : HissatsuDrawLog {
    std::vector<std::string> names;
    void row(int, u32, int, int) override {}
    void text(int r, const char* t) override {
        if (r == 115) names.push_back(t);
    }
};

class HissatsuAwake : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
};

// The first row of the boot's table that wakes a move at level 1 and one at level 3.
const u8* sample_row() {
    for (int n = 0; n < g_SvMaster.awake_num; n++) {
        const u8* r = g_SvMaster.awake_tbl + 68 * n;
        if (get_be32(r) == 0) break;
        if (get_be32(r + 4) != 0 && get_be32(r + 36) != 0) return r;
    }
    return nullptr;
}

TEST_F(HissatsuAwake, TheBootsTableWakesMovesByListAndTheWindowNamesThemSo) {
    ASSERT_NE(g_SvMaster.awake_tbl, nullptr) << "filled at boot";
    const u8* r = sample_row();
    ASSERT_NE(r, nullptr);
    const int player = s32(get_be32(r));
    const int first = s32(get_be32(r + 4)), second = s32(get_be32(r + 36));
    int other = 0;
    for (int m = 1; m < app_wk.waza_num && other == 0; m++) {
        bool listed = false;
        for (int i = 1; i < 17; i++) listed |= s32(get_be32(r + 4 * i)) == m;
        if (!listed) other = m;
    }
    const struct {
        int move, level;
        bool awake;
    } table[] = {{first, 0, false}, {first, 1, true},  {second, 2, false}, {second, 3, true},
                 {other, 1, false}, {other, 2, true}};
    for (const auto& c : table)
        EXPECT_EQ(isWazaAwakeLevel(c.level, player, c.move), c.awake) << "move " << c.move << " level " << c.level;

    // the window shows the awakened name of the first list's move at level 1
    PLAYER_DEF* def = UtilityKit::getPlayerDefAddrBase(player);
    ASSERT_NE(def, nullptr);
    const u8* tbl = g_SvMaster.awake_tbl;
    auto w = std::make_unique<stHissatsuWazaWindow>();
    w->init(60, stHissatsuWazaWindow::TYPE_SINGLE, stHissatsuWazaWindow::RESMODE_INIT, stHissatsuWazaWindow::USER_0,
            stHissatsuWazaWindow::MODE_VIEW, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::DEPTH_LIST);
    EXPECT_EQ(g_SvMaster.awake_tbl, tbl) << "the window keeps the boot's table";
    stHissatsuWazaData d{};
    d.init(def, false);
    d.awakeLevel = 1;
    const int cat = WAZGetCategory(first), lv = Hissatsu_GetLevel(first);
    ASSERT_GE(cat, 0);
    ASSERT_GE(lv, 0);
    d.set[cat][(cat == 1 || cat == 2) ? 3 : lv] = first;
    w->registPage(&d);
    w->setPage2(0);
    w->pages[0].set[cat][(cat == 1 || cat == 2) ? 3 : lv] = first;
    w->pages[0].createWazList();
    w->setOpen(true);
    for (int i = 0; i < 30; i++) w->exec();
    w->category = cat;
    Texts log;
    g_HissatsuDrawLog = &log;
    w->draw();
    g_HissatsuDrawLog = nullptr;
    const std::string awakened = std::string(MESSGet(0, 76)) + MESSGet(1, s32(get_be32(app_wk.waza_tbl + 100 * size_t(first) + 16)));
    bool shown = false;
    for (const auto& n : log.names) shown |= n == awakened;
    EXPECT_TRUE(shown) << "awakened name " << awakened;
    // not yet woken at level 0: the plain name
    w->pages[0].awakeLevel = 0;
    log.names.clear();
    g_HissatsuDrawLog = &log;
    w->draw();
    g_HissatsuDrawLog = nullptr;
    const std::string plain = std::string(MESSGet(0, 76)) + MESSGet(1, s32(get_be32(app_wk.waza_tbl + 100 * size_t(first) + 8)));
    EXPECT_EQ(log.names, std::vector<std::string>{plain});
    w->term();
    // the match still reads the same levels
    EXPECT_EQ(g_SvMaster.awake_tbl, tbl);
    for (const auto& c : table) EXPECT_EQ(isWazaAwakeLevel(c.level, player, c.move), c.awake);
}

}  // namespace
