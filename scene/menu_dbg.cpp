// Debug scenes. The window test scene (1, 5) offers a menu of window tests and runs the chosen
// one; the other debug programs are empty and only fill their places in the program table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "scene/mapsys.h"
#include "scene/menu_dbg.h"
#include "ui/CharViewWindow.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/UtilityKit.h"

// Runs one window or loading test at a time through a table of four functions: init, main, draw
// and term. mpprg_deb_05kit receives the program steps, and its exec step drives mode_Main, which
// builds the menu, waits for the choice, calls the test's init and from then on its main function.
// The chosen test constructs its own record inside the area of gpWork, and its four functions
// share their state through that buffer. The data-set step must come before exec, draw and
// clean-up, and clean-up calls the test's term only if its init has run.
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

// Valid from the data-set step to the clean-up step, which sets it back to null.
WORK* gpWork;


namespace {

// Fills the slots of a menu entry without a test, so the callers can call through the table
// without checking for null.
void none(void*, u32) {}

// Status window: one page per player of the saved team. The cursor picks a parameter (the row
// after the six is the TP gauge); A uses a temporary item on it, X a base-value item (on the TP
// row: a TP maximum update); L1/R1 turn the page, ZR cycles the window animations, Y registers
// the pages afresh.
void status_regist(STATUS_TEST* t) {
    t->win.init(100, 0);
    int n = 0;
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) {
        const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(s32(u32(m.player)));
        // Skipped members leave no gap, because n counts registered pages only: ids 5, 0, 9 give
        // pages 0 and 1 if both players are found. The limit on n also keeps the copy below inside
        // def.
        if (u32(m.player) == 0 || d == nullptr || n >= STATUS_PAGES) continue;
        t->def[n] = *d;
        stStatusData s{};
        s.init(&t->def[n], 2);
        t->win.registPage(&s);
        n++;
    }
    // With no usable member there is no first page to select; func_Main allows for that by testing
    // page() for null.
    if (n > 0) t->win.initPage(0, false);
    t->win.setWindowAnm(0, false);
    t->anm = 0;
    t->tpMax = 0;
}
void func_init(void* area, u32) {
    // The record is constructed in the scene's buffer, not on the heap, so func_Term has to call
    // the destructor itself. The static_assert in the header keeps the record within kTestArea.
    STATUS_TEST* t = new (area) STATUS_TEST{};
    t->cursor = 0;
    status_regist(t);
}
void func_Main(void* area, u32) {
    STATUS_TEST* t = static_cast<STATUS_TEST*>(area);
    using UtilityKit::isPad;
    using UtilityKit::PADSTATE_TRG;
    // Adding kStatusRows - 1 steps back one row without going negative, since % would keep the
    // minus sign: with 7 rows, row 0 gives (0 + 7 - 1) % 7 = 6, the TP row.
    if (isPad(0, PAD_UP | PAD_LEFT, PADSTATE_TRG)) t->cursor = (t->cursor + kStatusRows - 1) % kStatusRows;
    if (isPad(0, PAD_DOWN | PAD_RIGHT, PADSTATE_TRG)) t->cursor = (t->cursor + 1) % kStatusRows;
    if (isPad(0, PAD_L, PADSTATE_TRG)) t->win.changePageBack();
    if (isPad(0, PAD_R, PADSTATE_TRG)) t->win.changePageForward();
    if (isPad(0, PAD_ZR, PADSTATE_TRG)) {
        // open, shown, close, then open again
        t->anm = (t->anm + 1) % 3;
        t->win.setWindowAnm(t->anm, false);
    }
    stStatusData* page = t->win.page();
    if (page != nullptr && t->cursor < stStatusData::PARM_NUM) {
        const auto p = stStatusData::PARM(t->cursor);
        // The cursor row doubles as the shift, so row 2 uses ITEM_BOOST0 << 2. This needs the
        // boost flags to be consecutive bits in the order of PARM.
        if (isPad(0, PAD_A, PADSTATE_TRG)) t->win.updateItem(stStatusData::ITEM_FLAG(stStatusData::ITEM_BOOST0 << p));
        if (isPad(0, PAD_X, PADSTATE_TRG)) t->win.updateParm(p, page->value[p] + 10);
    } else if (page != nullptr) {
        if (isPad(0, PAD_A, PADSTATE_TRG)) t->win.updateItem(stStatusData::ITEM_A);
        if (isPad(0, PAD_X, PADSTATE_TRG)) {
            // The first press starts from the maximum the page shows and later ones from the last
            // value set, as 0 means none set yet: a shown 120 gives 130, then 140. status_regist
            // puts tpMax back to 0.
            t->tpMax = (t->tpMax > 0 ? t->tpMax : page->tpMaxShown) + 10;
            t->win.setTpMaxUpdateInfo(t->tpMax);
            t->win.updateTecniqueParm(page->tp, t->tpMax);
        }
    }
    if (isPad(0, PAD_Y, PADSTATE_TRG)) {
        // status_regist calls init on the same window again, so the window is ended first. The
        // cursor keeps its row, while the page and the animation start again at 0.
        t->win.term();
        status_regist(t);
    }
    t->win.exec();
}
void func_Draw(void* area, u32) {
    STATUS_TEST* t = static_cast<STATUS_TEST*>(area);
    t->win.draw();
    disp_zen_ot("#x20ＵＤＬＲ　カーソル移動　Ａ一時アイテム使用　Ｘ基本値アイテム使用", 32, 380, 100, 10);
    disp_zen_ot("#x20Ｌ１Ｒ１　ページ切り替え　ＺＲ　ウィンドウアニメーション切り替え", 32, 400, 100, 10);
    disp_zen_ot("#x20Ｙ　　データの再登録（リセット）", 32, 420, 100, 10);
}
void func_Term(void* area, u32) {
    STATUS_TEST* t = static_cast<STATUS_TEST*>(area);
    // The window is ended while its object still exists; the destructor follows, and the memory
    // itself goes with gpWork.
    t->win.term();
    t->~STATUS_TEST();
}

// Special-move window: pages for a fixed list of players; A opens it while it is closed, B
// switches the window type (full or compact).

void hissatsu_open(HISSATSU_TEST* t) {
    t->win.init(60, stHissatsuWazaWindow::TYPE(t->type), stHissatsuWazaWindow::RESMODE_INIT, stHissatsuWazaWindow::USER_0,
                stHissatsuWazaWindow::MODE_EDIT, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::DEPTH_LIST);
    t->pages = 0;
    for (size_t i = 0; i < std::size(kHissatsuPlayers); i++) {
        const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(kHissatsuPlayers[i]);
        if (d == nullptr) continue;
        t->def[i] = *d;
        // The copy carries the id from the list, whatever id the base record holds.
        t->def[i].ply_id = kHissatsuPlayers[i];
        stHissatsuWazaData data{};
        data.init(&t->def[i], true);
        t->win.registPage(&data);
        t->pages++;
    }
    t->win.setPage2(0);
}
void func_init01(void* area, u32) {
    HISSATSU_TEST* t = new (area) HISSATSU_TEST{};
    // Must be set before hissatsu_open, which passes it to the window's init.
    t->type = stHissatsuWazaWindow::TYPE_SINGLE;
    hissatsu_open(t);
}
void func_Main01(void* area, u32) {
    HISSATSU_TEST* t = static_cast<HISSATSU_TEST*>(area);
    // Buttons are read here only while the window is closed. The type is an argument of init, so
    // changing it means ending the window and registering the pages again.
    if (!t->win.isOpen()) {
        if (IsButtonPushed_OK(0)) {
            t->win.setOpen(true);
        } else if (IsButtonPushed_Cancel(0)) {
            t->type = t->type == stHissatsuWazaWindow::TYPE_SINGLE ? stHissatsuWazaWindow::TYPE_MULTI
                                                                    : stHissatsuWazaWindow::TYPE_SINGLE;
            t->win.term();
            hissatsu_open(t);
        }
    }
    t->win.exec();
}
void func_Draw01(void* area, u32) {
    HISSATSU_TEST* t = static_cast<HISSATSU_TEST*>(area);
    t->win.draw();
    // The page is held within 0 to pages - 1, so with 6 pages -1 becomes 0 and 9 becomes 5.
    // Without pages that range would be empty, hence the null and the empty name.
    const PLAYER_DEF* d = t->pages > 0 ? &t->def[std::min(std::max(t->win.page, 0), t->pages - 1)] : nullptr;
    char line[96];
    std::snprintf(line, sizeof line, "#x20#Q4#=[ %s ][%d/%d]\n", d != nullptr ? NameTblGet(d->name_no) : "",
                  t->win.page + 1, t->pages);
    disp_zen_ot(line, 32, 32, 100, 10);
    if (!t->win.isOpen()) disp_zen_ot("[a start] [b change wintype]", 32, 420, 100, 10);
}
void func_Term01(void* area, u32) {
    HISSATSU_TEST* t = static_cast<HISSATSU_TEST*>(area);
    t->win.term();
    t->~HISSATSU_TEST();
}

// Character view: decide closes the window; once closed, decide opens it again on the next
// player and team.
void charview_show(CHARVIEW_TEST* t) {
    // The two numbers run from 1 to 8 and from 1 to 20 independently: n = 9 gives 2 and 10, and
    // the same pair returns after 40 openings.
    t->win.reset(1 + t->n % 8, 1 + t->n % 20);
    t->closing = false;
}
void func_init02(void* area, u32) {
    CHARVIEW_TEST* t = new (area) CHARVIEW_TEST{};
    t->win.init(0x800, 1);
    charview_show(t);
}
void func_Main02(void* area, u32) {
    CHARVIEW_TEST* t = static_cast<CHARVIEW_TEST*>(area);
    if (IsButtonPushed_OK(0)) {
        // The closing flag splits the button's two meanings. A press between setClose and the end
        // of the closing animation does nothing.
        if (!t->closing) {
            t->win.setClose();
            t->closing = true;
        } else if (t->win.isCloseEnd()) {
            t->n++;
            charview_show(t);
        }
    }
    t->win.exec();
}
void func_Draw02(void* area, u32) { static_cast<CHARVIEW_TEST*>(area)->win.draw(); }
void func_Term02(void* area, u32) {
    CHARVIEW_TEST* t = static_cast<CHARVIEW_TEST*>(area);
    t->win.term();
    t->~CHARVIEW_TEST();
}

// Loading thread: each press enters a texture load and starts the room's resource thread; a
// press while it runs releases it.
void func_init05(void* area, u32) {
    ASYNC_TEST* t = new (area) ASYNC_TEST{};
    for (int i = 0; i < kAsyncItems; i++) t->page[i] = NSClubroomMenu::CHILDMENU_PAGE_FIRST + i;
    ClubroomThread::initialize();
}
void func_Main05(void* area, u32) {
    ASYNC_TEST* t = static_cast<ASYNC_TEST*>(area);
    if (!UtilityKit::isPad(0, PAD_A, UtilityKit::PADSTATE_TRG)) return;
    // This press only releases the thread; count stays as it is, and it takes another press to
    // start the next load.
    if (ClubroomThread::isExec()) {
        ClubroomThread::release();
        return;
    }
    ClubroomThread::initialize();  // forget the items of the last run
    // The pages are used in turn, so the ninth press (count 8) comes back to the first one. That
    // page may still hold its earlier texture, which is why it is freed before being set again.
    const s32 page = t->page[t->count % kAsyncItems];
    if (TEX_isUse(page)) TEXFree(page);
    TEX_PageSet(page, kAsyncLabel);
    const ClubroomThreadLoadItem it{ClubroomThreadLoadItem::KIND_TEX, kAsyncLabel, page};
    ClubroomThread::entryItem(&it);
    ClubroomThread::start(false);
    t->count++;
    cprintf("press a create thread [%d]\n", t->count);
}
void func_Draw05(void* area, u32) {
    char line[64];
    std::snprintf(line, sizeof line, "press a create thread [%d]", static_cast<ASYNC_TEST*>(area)->count);
    disp_zen_ot(line, 32, 32, 100, 10);
}
void func_Term05(void* area, u32) {
    ASYNC_TEST* t = static_cast<ASYNC_TEST*>(area);
    // The thread is released before the pages are freed, because it may still be loading into one
    // of them.
    ClubroomThread::release();
    for (s32 page : t->page)
        if (TEX_isUse(page)) TEXFree(page);
    t->~ASYNC_TEST();
}

// Name entry: the window with its collision test on; B cycles its window animations.
void func_init04(void* area, u32) {
    NAME_TEST* t = new (area) NAME_TEST{};
    t->win.init(stNameWindow::MODE_USER, "", 0);
    t->win.enableCollisionTest(true);
    // -1 means no animation has been set, so the first press gives 0; after that the numbers run
    // 0, 1, 2, 3 and back to 0.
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
    // The window is asked about the end of its animation only once one has been set.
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

// Indexed by WORK::test, which is the menu id minus 1. The order must match kItems, where entry 0
// is the heading: kItems[4] labels kModes[3]. mode_Main also compares against these indices.
const MODE_FUNCS* const kModes[6] = {&gs_pMode_StatusWindow, &gs_pMode_HissatsuWindow, &gs_pMode_HissatsuWindow2,
                                     &gs_pMode_KizunaWindow,  &gs_pMode_ASyncTest,      &gs_pMode_Name};
const char* const kItems[7] = {"#z80いろいろテストモード", "#z80ステータスウィンドウ", "#z80必殺技ウィンドウ", "#z80なし",
                               "#z80キャラビュー素材",     "#z80読み込み改良テスト",   "#z80名前入力画面"};

// Gives null while no test is chosen (test is -1). Modes 2 and 3 call through the result
// unchecked, because mode 1 has by then stored an index from 0 to 5.
const MODE_FUNCS* test_funcs() {
    WORK* w = gpWork;
    return w->test >= 0 && w->test < 6 ? kModes[w->test] : nullptr;
}

// The cases write only lNextMode, so for the rest of the frame, drawing included, lMode still
// names the mode that has just run.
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
            // Id 3 becomes test 2; an id outside 1 to 6 falls back to test 0, the status window.
            w->test = id >= 1 && id <= 6 ? id - 1 : 0;
            w->popup->~cPopup();
            // The null pointer tells the draw and clean-up steps that the menu no longer exists.
            w->popup = nullptr;
            w->mode.lNextMode = 2;
        }
        break;
    case 2:
        test_funcs()->init(w->area, kTestArea);
        // Clean-up relies on this flag: leaving from the menu must not call term on a record that
        // was never constructed.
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
        // Plain new leaves the large area unfilled, so the fields that later steps test are set
        // one by one here.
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
        // Waiting for mode 3 keeps draw away from the area until init has built the record and
        // main has run once.
        if (gpWork->mode.lMode == 3 && test_funcs() != nullptr) test_funcs()->draw(gpWork->area, kTestArea);
        if (gpWork->popup != nullptr) gpWork->popup->draw();
        break;
    case MAPPRG_CLEANUP:
        // Must precede the delete, since the test's record lies inside gpWork.
        if (gpWork->started) test_funcs()->term(gpWork->area, kTestArea);
        if (gpWork->popup != nullptr) gpWork->popup->~cPopup();
        delete gpWork;
        gpWork = nullptr;
        break;
    default: break;
    }
}
