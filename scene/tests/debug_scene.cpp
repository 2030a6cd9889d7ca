// The window test scene (1, 5): its menu, the chosen test's run and the restart button, which only
// some tests leave to the scene.
#include "scene/tests/exhibition_testing.h"
#include "ui/Popup.h"

void mpprg_deb_05kit(int step);

namespace DEB_05KIT {
struct WORK;
extern WORK* gpWork;
}  // namespace DEB_05KIT

namespace {

using namespace exhibitiontest;

class DebugScene : public ExhibitionRun {
protected:
    void TearDown() override {
        if (DEB_05KIT::gpWork != nullptr) mpprg_deb_05kit(MAPPRG_CLEANUP);
        ExhibitionRun::TearDown();
    }
    void step(u32 pad = 0) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pad;
        klvwk.frame_count++;
        mpprg_deb_05kit(MAPPRG_EXEC);
        mpprg_deb_05kit(MAPPRG_DRAW);
        sink.Frame();
    }
};

// Item k of the menu (1-6) chosen with the pad: test k - 1 starts; the restart button brings the
// menu back for tests 0, 3 and 4 only.
TEST_F(DebugScene, MenuStartsTheChosenTestAndTheRestartButtonIsLeftToSomeTests) {
    const struct {
        int item;
        bool restarts;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, true}, {5, true}, {6, false}};
    for (const auto& c : cases) {
        programs.clear();
        mpprg_deb_05kit(MAPPRG_DATASET);
        mpprg_deb_05kit(MAPPRG_TOPLOOP);
        step();
        step();
        for (int i = 0; i < 60; i++) step();  // the menu opens
        for (int k = 1; k < c.item; k++) {
            step(PAD_DOWN);
            step();
        }
        step(A);
        for (int i = 0; i < 40; i++) step();
        for (int i = 0; i < 3; i++) step(0x20);
        EXPECT_EQ(!programs.empty() && programs.last().h == 1 && programs.last().l == 5, c.restarts) << "item " << c.item;
        mpprg_deb_05kit(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
    }
}

}  // namespace
