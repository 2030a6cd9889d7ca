// Pictures of the sprite player from the sample disc: a test card (parents, rotation, flips,
// colours, corner offsets, a wide slot, on a 4:3 and a 16:9 screen) and the saving indicator
// (panel, message and turning ball) played to its end. The PNGs are left in the temporary folder
// for a person to look at; the checks read the drawing order table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/host/present.h"
#include "tools/lib/ssa_build.h"
#include "ui/SprAnim.h"

namespace fs = std::filesystem;

namespace {

class SsadCard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        disc = disctest::disc();
        if (!disctest::startFiles(32, 0x40000)) return;
        // What the boot loads for the indicator: the font and messages, page 7 and its cut
        // table 30008, the texture-list table, the sprite player's pools.
        disctest::loadMessages();
        TEXLoad(30012, 7);
        app_wk.tcut_res_num[1] = TCLoad(30008, &app_wk.tcut_res[1], nullptr);
        u8* tl = static_cast<u8*>(DCLoad(40105, -1));
        TEXListSet(tl, 0x100000);
        SprAnim_Initialize();
        app_wk.gwork_reset = app_wk.gwork_top;
    }
    void SetUp() override {
        ASSERT_TRUE(fs::exists(disc + "/UI.BIN")) << "sample disc not built";
        klvResetOT();
        klvSetSprtMend();
        klvwk.wide = 0;
        klvwk.frame_step = 32;
        klvwk.frames_f = 1.0f;
    }
    static std::vector<OT_TAG*> packets(int layer) { return disctest::packets(layer); }
    static std::string shot(const std::string& name) {
        // the text renderer's glyph pages are sent as the frame ends
        disctest::endSprites();
        int W = 0, H = 0;
        std::vector<u8> rgb = libtest::renderRGB(W, H);
        const fs::path dir = fs::temp_directory_path() / ("sprite_card_" + std::to_string(getpid()));
        fs::create_directories(dir);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(hostWritePng(path, rgb.data(), W, H));
        std::printf("picture: %s\n", path.c_str());
        return path;
    }
    static std::string disc;
};
std::string SsadCard::disc;

void background(int layer) {
    PRIM_SPR bg{};
    bg.tex = -1;
    bg.layer = s16(layer);
    bg.col = 0x80304050;
    bg.pos[1][0] = 852, bg.pos[1][1] = 480;
    klvSetSprt(&bg);
}

// Parents and inheritance, a turning arm, flips, one colour and corner colours, corner offsets.
const char* kCard = R"(anim end 120 rate 60 unit 1000
root root
part plate picture 0 image 1 65 254 62 origin 127 31
  key posx 0 426 step
  key posy 0 60 step
part arm picture 0 image 1 1 30 30 origin 15 15
  key posx 0 200 step
  key posy 0 240 step
  key angl 0 0 linear
  key angl 120 6.283 linear
  key scax 0 2 step
  key scay 0 2 step
part hand parent arm picture 0 image 1 1 30 30 origin 15 15
  inherit posx
  inherit posy
  inherit angl
  key posx 0 60 step
  colour 0 one 0xFF40C0FF step
part mirrored picture 0 image 1 1 30 30 origin 15 15
  key posx 0 420 step
  key posy 0 240 step
  key scax 0 -2 step
  key scay 0 2 step
  flag flph 0 1
part corners picture 0 image 1 65 254 62 origin 127 31
  key posx 0 600 step
  key posy 0 380 step
  colour 0 corners 0xFF0000FF 0xFF00FF00 0xFFFF0000 0xFFFFFFFF step
  vertex 0 -20 0 20 0 40 0 -40 0 step
part fading picture 0 image 1 1 30 30 origin 15 15
  key posx 0 640 step
  key posy 0 240 step
  key tran 0 0.5 step
  key scax 0 3 step
  key scay 0 3 step
)";

TEST_F(SsadCard, TestCardOnBothScreens) {
    SsaAnim anim;
    std::string err;
    ASSERT_TRUE(ssaParseSource(kCard, "card", &anim, &err)) << err;
    static std::vector<u8> bytes = ssaWrite(anim, "card", &err);
    ASSERT_FALSE(bytes.empty()) << err;
    CSprAnim a;
    a.SSA_alloc(2);
    ASSERT_EQ(a.SSA_load_data(0, bytes.data(), int(bytes.size())), 0);
    ASSERT_EQ(a.SSA_load_data(1, bytes.data(), int(bytes.size())), 0);
    a.SSA_set_texture(7, 30012);  // pictures 0 and 1: page 7, the window skin
    for (int wide : {0, 1}) {
        SetUp();
        klvwk.wide = s8(wide);
        background(100);
        a.PlaySsa(0, 200, 0, 0, 0x48, nullptr);   // wide layout
        a.PlaySsa(1, 201, 0, 120, 0x08, nullptr); // the same, placed as on a 640 screen, lower
        a.Exec(32, 0);
        a.UpdateFrame(0, 15 * 32);
        a.UpdateFrame(1, 15 * 32);
        a.Draw();
        EXPECT_EQ(packets(200).size(), 6u) << wide;
        shot(wide ? "card_16x9.png" : "card_4x3.png");
        a.EndSsa(0);
        a.EndSsa(1);
    }
}

TEST_F(SsadCard, SavingIndicatorPlaysToItsEnd) {
    SavingInfo_Init();
    ASSERT_TRUE(SAVING::ss3.HasParts());
    ASSERT_EQ(SAVING::ss3.pstData[0].stData.lEndTime, 100 * 32) << "set 598: the panel";
    ASSERT_EQ(SAVING::ss3.pstData[1].stData.lEndTime, 60 * 32) << "file 32789: the ball";
    ASSERT_GT(SAVING::ss3.SSA_getTextureMax(), 0);
    EXPECT_EQ(SAVING::ss3.SSA_getTexturePage(0), 7) << "the panel is cut from the resident page 7";
    SavingInfo_Start(3);
    int frames = 0;
    bool ballSeen = false;
    std::string picture;
    while (SavingInfo_IsExec() && frames < 400) {
        SetUp();
        if (frames == 40) background(100);
        SavingInfo_Exec();
        for (OT_TAG* t : packets(4120)) ballSeen |= klvPtr<ENTRY_INFO>(t->payload)->tex == 7;
        if (frames == 40) {
            EXPECT_FALSE(packets(4120).empty());
            picture = shot("saving.png");
        }
        frames++;
    }
    EXPECT_EQ(SavingInfo_IsExec(), 0);
    EXPECT_TRUE(ballSeen) << "the ball is drawn from page 7";
    // one frame starts the slot, the next sets its time to 0, 100 more play it to its last
    // frame (drawn once more with the ended bit), and one more sees the bit and stops
    EXPECT_EQ(frames, 103);
    EXPECT_EQ(SAVING::ss3.SlotFlags(0), 0u);
    EXPECT_FALSE(picture.empty());
}

}  // namespace
