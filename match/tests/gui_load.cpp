// The match GUI's cut tables and layouts: a file shorter than the rows the GUI reads stops the
// game with an error naming the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/gui.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"
#include "platform/testing/temp_dir.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/container.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"

namespace {

// UI.BIN: 30001 three cuts, 30002 a layout of three cells, 30003 a layout whose third cell ends early.
class GuiLoad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The threadsafe style starts the test binary afresh for each EXPECT_DEATH and runs the
        // test again up to that statement, so both set-ups below also run in the child process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OSInit();
        // Being a static, the heaps are made once per process however often the suite is set up; a
        // second call only checks the first result again.
        static bool heaps = klvInitMem() != 0;
        ASSERT_TRUE(heaps);
    }
    void SetUp() override {
        dir = testdir::make("guiload");
        ASSERT_FALSE(dir.empty());
        const std::vector<TexCutRec> cuts = {{0, 0, 8, 8, 0, 0x80808080}, {8, 0, 8, 8, 0, 0x80808080}, {16, 0, 8, 8, 1, 0x80808080}};
        std::vector<LayoutRec> cells(3);
        // Word 3 of a cell is what the GUI reads back as x, so the three cells stand at x 0, 10
        // and 20.
        for (int i = 0; i < 3; i++) cells[i].f[3] = u16(10 * i);
        std::vector<u8> cut_layout = layoutFile(cells);
        cut_layout.resize(cut_layout.size() - 4);  // the last cell loses its colour word
        auto packed = [](const std::vector<u8>& v) { return klvPack(v.data(), v.size()); };
        // The place in the archive gives the file number: entry 0 is 30001, entry 1 is 30002 and
        // entry 2 is 30003. A new file has to go at the end, or the numbers asked for below shift.
        std::vector<std::vector<u8>> ui = {packed(texCutFile(cuts)), packed(layoutFile(cells)), packed(cut_layout)};
        std::vector<u8> arc;
        std::string err;
        ASSERT_TRUE(arcBuild(ui, arc, &err)) << err;
        ASSERT_TRUE(toolWriteFile(dir + "/UI.BIN", arc));
        ASSERT_TRUE(arcBuild({}, arc, &err));
        // The remaining archives exist but hold no entries; they have to be on the disc root
        // before file_init runs.
        for (const char* n : {"GRP.BIN", "DAT.BIN", "SCN.BIN", "SCN_SH.BIN"}) ASSERT_TRUE(toolWriteFile(dir + "/" + n, arc));
        DVDHostSetRoot(dir);
        DVDHostSetLatency(0);
        klvwk.mode = 0;
        klvwk.flag = 0;
        pool = static_cast<u8*>(klvMemGet(0x40000 + 64, 64, 1));
        ASSERT_NE(pool, nullptr);
        // Base, top and reset mark start at one address, so each test begins with an empty work
        // pool of 0x40000 bytes.
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + 0x40000;
        app_wk.gwork_sp = 32;
        gworkMemoryMode = 0;
        mcb = static_cast<u8*>(klvMemGet(0x10000, 32, 1));
        klvsys.mcb_buf = mcb;
        klvsys.mcb_buf_size = 0x10000;
        file_init();
    }
    void TearDown() override {
        klvMemFree(pool);
        klvMemFree(mcb);
        std::system(("rm -rf " + dir).c_str());
    }
    std::string dir;
    u8* pool = nullptr;
    u8* mcb = nullptr;
};

TEST_F(GuiLoad, FilesHoldingTheRowsTheGuiReadsLoad) {
    KLV_TEXCUT* cuts = GUI::LoadCuts(30001, 3);
    ASSERT_NE(cuts, nullptr);
    EXPECT_EQ(cuts[2].u, 16);
    EXPECT_EQ(cuts[2].kind, 1);
    STRUC_LAYOUT* layout = GUI::LoadLayout(30002, 3);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout[2].x, 20);
    EXPECT_NE(GUI::LoadLayout(30003, 2), nullptr) << "two whole cells are enough when two are read";
}

TEST_F(GuiLoad, ShortFilesAreFatalNamingTheFile) {
    EXPECT_DEATH(GUI::LoadCuts(30001, 4), "cut file 30001 has 3 rows, 4 needed");
    EXPECT_DEATH(GUI::LoadLayout(30002, 4), "layout file 30002 has 3 rows, 4 needed");
    // The file is 4 bytes short of three cells. Only whole cells count, so the error says 2 rows,
    // and the same file loads when 2 are asked for.
    EXPECT_DEATH(GUI::LoadLayout(30003, 3), "layout file 30003 has 2 rows, 3 needed");
}

}  // namespace
