// Debug scenes. The window test scene (1, 5) offers a menu of window tests and runs the chosen
// one; the other debug programs are empty and only fill their places in the program table.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/mchg.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "scene/mapsys.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"

void mpprg_deb_00(int) {}
void mpprg_deb_01(int) {}
void mpprg_deb_02(int) {}
void mpprg_deb_04(int) {}
void mpprg_deb_prev_se(int) {}
void mpprg_deb_prev_bgm(int) {}
void mpprg_deb_prev_voice(int) {}
void mpprg_deb_prev_voice_chara(int) {}
void mpprg_deb_prev_wazase(int) {}
void mpprg_deb_ssaprev(int) {}
void mpprg_deb_maptest(int) {}
void mpprg_deb_goaldirect(int) {}
void mpprg_deb_tga_prev(int) {}
void mpprg_deb_alltex_prev(int) {}
void mpprg_deb_mess_prev(int) {}
void mpprg_deb_staffroll_cap(int) {}

namespace DEB_05KIT {

constexpr u32 kTestArea = 1024000;

// A test: init, main, draw and term over the scene's test area.
struct MODE_FUNCS {
    void (*init)(void* area, u32 size);
    void (*main)(void* area, u32 size);
    void (*draw)(void* area, u32 size);
    void (*term)(void* area, u32 size);
};

struct WORK {
    u8 area[kTestArea];
    cPopup* popup;
    UtilityKit::CModeSwitch mode;
    s32 test;
    bool started;  // the test's init has run
};

WORK* gpWork;

namespace {

void none(void*, u32) {}

// Status window, special-move window, character view and the asynchronous loading test: stubs
// until their pad tests are written; they show their name only.
void func_init(void*, u32) {}
void func_Main(void*, u32) {}
void func_Draw(void*, u32) {}
void func_Term(void*, u32) {}
void func_init01(void*, u32) {}
void func_Main01(void*, u32) {}
void func_Draw01(void*, u32) {}
void func_Term01(void*, u32) {}
void func_init02(void*, u32) {}
void func_Main02(void*, u32) {}
void func_Draw02(void*, u32) {}
void func_Term02(void*, u32) {}
void func_init05(void*, u32) {}
void func_Main05(void*, u32) {}
void func_Draw05(void*, u32) {}
void func_Term05(void*, u32) {}

// Name entry: the window with its collision test on; B cycles its window animations.
struct NAME_TEST {
    stNameWindow win;
    s32 anm;
};
static_assert(sizeof(NAME_TEST) <= kTestArea);
void func_init04(void* area, u32) {
    NAME_TEST* t = new (area) NAME_TEST{};
    t->win.init(stNameWindow::MODE_USER, "", 0);
    t->win.enableCollisionTest(true);
    t->anm = -1;
}
void func_Main04(void* area, u32) {
    NAME_TEST* t = static_cast<NAME_TEST*>(area);
    t->win.exec();
    if (UtilityKit::isPad(0, 0x4000, UtilityKit::PADSTATE_TRG)) {
        t->anm = t->anm >= 3 ? 0 : t->anm + 1;
        t->win.setWindowAnm(t->anm);
    }
    char line[64];
    if (t->anm >= 0)
        std::snprintf(line, sizeof line, "anmno[%d][%s] anmend?[%d]\n", t->anm, "win", t->win.isWindowAnmEnd() ? 1 : 0);
    else
        std::snprintf(line, sizeof line, "anmno[none] \n");
    cprintf("%s", line);
}
void func_Draw04(void* area, u32) { static_cast<NAME_TEST*>(area)->win.draw(); }
void func_Term04(void* area, u32) {
    NAME_TEST* t = static_cast<NAME_TEST*>(area);
    t->win.term();
    t->~NAME_TEST();
}

}  // namespace

const MODE_FUNCS gs_pMode_StatusWindow = {func_init, func_Main, func_Draw, func_Term};
const MODE_FUNCS gs_pMode_HissatsuWindow = {func_init01, func_Main01, func_Draw01, func_Term01};
const MODE_FUNCS gs_pMode_HissatsuWindow2 = {none, none, none, none};
const MODE_FUNCS gs_pMode_KizunaWindow = {func_init02, func_Main02, func_Draw02, func_Term02};
const MODE_FUNCS gs_pMode_ASyncTest = {func_init05, func_Main05, func_Draw05, func_Term05};
const MODE_FUNCS gs_pMode_Name = {func_init04, func_Main04, func_Draw04, func_Term04};

const MODE_FUNCS* const kModes[6] = {&gs_pMode_StatusWindow, &gs_pMode_HissatsuWindow, &gs_pMode_HissatsuWindow2,
                                     &gs_pMode_KizunaWindow,  &gs_pMode_ASyncTest,      &gs_pMode_Name};
const char* const kItems[7] = {"#z80いろいろテストモード", "#z80ステータスウィンドウ", "#z80必殺技ウィンドウ", "#z80なし",
                               "#z80キャラビュー素材",     "#z80読み込み改良テスト",   "#z80名前入力画面"};

const MODE_FUNCS* test_funcs() {
    WORK* w = gpWork;
    return w->test >= 0 && w->test < 6 ? kModes[w->test] : nullptr;
}

void mode_Main() {
    WORK* w = gpWork;
    w->mode.update();
    switch (w->mode.lMode) {
    case 0:
        w->popup = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
        w->popup->alloc(7, 4100);
        w->popup->add_item(0, kItems[0], 0);
        for (int k = 1; k < 7; k++) w->popup->add_item(k, kItems[k], POPUP_CHOICE);
        w->popup->open(0, 0);
        w->mode.lNextMode = 1;
        break;
    case 1:
        if (w->popup->exec(0) != 0) {
            const int id = w->popup->nDecideId;
            w->test = id >= 1 && id <= 6 ? id - 1 : 0;
            w->popup->~cPopup();
            w->popup = nullptr;
            w->mode.lNextMode = 2;
        }
        break;
    case 2:
        test_funcs()->init(w->area, kTestArea);
        w->started = true;
        w->mode.lNextMode = 3;
        break;
    case 3:
        test_funcs()->main(w->area, kTestArea);
        // tests 1, 2 and 5 keep the button for themselves
        if (UtilityKit::isPad(0, 0x20, UtilityKit::PADSTATE_TRG) && (w->test == 0 || w->test == 3 || w->test == 4))
            MCHGSet(1, 5, 3);
        break;
    default: break;
    }
}

}  // namespace DEB_05KIT

void mpprg_deb_05kit(int step) {
    using namespace DEB_05KIT;
    switch (step) {
    case MAPPRG_DATASET:
        gpWork = new WORK;
        gpWork->popup = nullptr;
        gpWork->test = -1;
        gpWork->started = false;
        gpWork->mode = UtilityKit::CModeSwitch{};
        break;
    case MAPPRG_TOPLOOP: klvwk.flag &= ~2u; break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        UtilityKit::setFrameRate(true);
        mode_Main();
        break;
    case MAPPRG_DRAW:
        if (gpWork->mode.lMode == 3 && test_funcs() != nullptr) test_funcs()->draw(gpWork->area, kTestArea);
        if (gpWork->popup != nullptr) gpWork->popup->draw();
        break;
    case MAPPRG_CLEANUP:
        if (gpWork->started) test_funcs()->term(gpWork->area, kTestArea);
        if (gpWork->popup != nullptr) gpWork->popup->~cPopup();
        delete gpWork;
        gpWork = nullptr;
        break;
    default: break;
    }
}
