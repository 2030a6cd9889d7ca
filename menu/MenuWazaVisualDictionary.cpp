// The special-move dictionary's program: its loads (the bars and background on the scheduler's
// loader thread, the rest on the menu work's resource thread), the per-frame advance of its sprite
// players and top-menu movie, its drawing, the music and the new-move marks, and its clean-up.
#include "menu/MenuWazaVisualDictionary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/data.h"
#include "app/debug.h"
#include "app/file.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "colli/Math.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/movie.h"
#include "library/wii_thread.h"
#include "app/file_res.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/waza.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/SSManager.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Two work blocks carry the program. The program steps allocate s_pWVDWork and the menu work
// inside it, and loader_a is pointed at _thDataLoad for the background and bars. The top loop step
// then pushes the tasks and starts the load whose function, _MenuWazaVisualDictionary_Init,
// allocates s_pMWVDWork and fills it with pages, sprite players and tables. Per-frame functions
// reach that block through the pointer, and several return at once while it is null. On clean-up
// the menu work is terminated first, then both pointers go back to null.
MWVD_WORK* s_pMWVDWork = nullptr;
WVD_PRG_WORK* s_pWVDWork = nullptr;

WVD_MOVIE_LOG wvd_movie_log;
// Both values outlive the screen: s_bgmNo is the last track started, and s_bgmMax stays 0 until
// PlayBgm first counts the tracks.
s32 NS_WAZZKN::s_bgmNo = -1;
s32 NS_WAZZKN::s_bgmMax = 0;

namespace {

constexpr int CHANGE_CONTAINER = 40083;
constexpr int PLYCHG_CONTAINER = 40129;
constexpr int MCB_DATA = 0x3F0027;
constexpr int MCB_RES1 = 0x3F0031;
constexpr int MCB_RES2 = 0x3F0032;
constexpr int BG_SET = 1998;
constexpr int BG_FILE = 34196;
constexpr int BG_TEX = 30899;
constexpr int BG_TEX_ROOM1 = 30900;
constexpr int LAYOUTS[3] = {30898, 30687, 30132};
constexpr int CUTS[2] = {31352, 32525};
constexpr int MOVIE_NAME = 2674;
constexpr int MCB_MATCH_GUI = 0x3F000;
// This and the next two are bases of load-cache block numbers: the map, player or team id is
// added. The team block adds a further 0x100 for uniform kind 1, so team 5 gives 0x20005 or
// 0x20105.
constexpr int MCB_STADIUM = 0x40000;
constexpr int MCB_PLAYER = 0x18000;
constexpr int MCB_TEAM = 0x20000;
constexpr int BGM_PARAM = 93;
constexpr int REC_SIZE = 100;
constexpr int TEAM_FACES = 26;
constexpr int MOVE_IDS = 476;
// _isWazObtained accepts ids up to this limit, while the scan for new marks stops at MOVE_IDS.
constexpr int MOVE_OBTAIN_MAX = 499;

// A label's position here is its index in menuTex and menuTexLoaded, so moving an entry changes
// which picture every user of that index gets. The closing 0 makes _resLoad skip that entry and
// leave its page at -1.
constexpr int kMenuTexLabel[NSMWVD::MENU_TEX] = {
    30914, 30907, 30908, 30909, 30910, 30911, 30912, 30913, 30903, 30901, 30915, 30916, 30917, 30918,
    30919, 30920, 30921, 30922, 30923, 30924, 30925, 30926, 30927, 30928, 30929, 30930, 30905, 30503,
    30504, 30904, 30509, 30424, 30677, 30679, 30565, 30566, 30570, 30571, 30682, 30276, 30567, 30568,
    30275, 30117, 30544, 30543, 30217, 30218, 30668, 30274, 30558, 30505, 30530, 30506, 30507, 30663,
    30661, 30662, 30902, 30906, 30528, 30525, 30667, 30120, 30680, 30588, 32522, 0};

// The sprite players: slots' files in table order (a set, when given, takes slot 0).
struct PlayerFiles {
    int set;     // 0 none
    int first, last;
    int tpage;
};

MWVD_WORK* W() { return s_pMWVDWork; }

CSprAnim* new_player(const PlayerFiles& f) {
    CSprAnim* s = new (std::nothrow) CSprAnim;
    if (s == nullptr) app_err_prt("FAILED MenuWazaVisualDictionary: sprite player\n");
    // The slot count must match the loads below. With {2048, 34239, 34243, 2048} it is 1 + 5 = 6:
    // the set goes in slot 0 and the five files in slots 1 to 5.
    const int slots = (f.set ? 1 : 0) + (f.last >= f.first ? f.last - f.first + 1 : 0);
    s->SSA_alloc(slots);
    int slot = 0;
    if (f.set) SSALoadSet2(s, slot++, f.set);
    for (int l = f.first; l <= f.last && f.first > 0; l++) SSALoadSub(s, slot++, l);
    SSASetTPage(s, f.tpage);
    return s;
}

// This variant takes an explicit list, for files that are out of order or repeated. As in
// new_player, a set takes slot 0 and pushes the files up by one.
CSprAnim* new_player_files(std::initializer_list<int> files, int tpage, int set = 0) {
    CSprAnim* s = new (std::nothrow) CSprAnim;
    if (s == nullptr) app_err_prt("FAILED MenuWazaVisualDictionary: sprite player\n");
    s->SSA_alloc(int(files.size()) + (set ? 1 : 0));
    int slot = 0;
    if (set) SSALoadSet2(s, slot++, set);
    for (int l : files) SSALoadSub(s, slot++, l);
    SSASetTPage(s, tpage);
    return s;
}

// The counts split one flat file list into groups, so their sum must equal the number of files:
// the top menu's 3+2+3+1+4+5+1 matches its 19 files. Layers are given per group in the same order,
// and every group shares the one callback. The count array holds at most 8 groups.
CSSManager* new_manager(std::initializer_list<int> counts, std::initializer_list<int> files, int tpage,
                        std::initializer_list<int> layers, SpriteAnimationCallback* cb) {
    int c[8] = {};
    int n = 0;
    for (int v : counts) c[n++] = v;
    CSSManager* m = new (std::nothrow) CSSManager(n, c);
    if (m == nullptr) app_err_prt("FAILED MenuWazaVisualDictionary: sprite manager\n");
    int slot = 0;
    for (int l : files) SSALoadSub(m, slot++, l);
    SSASetTPage(m, tpage);
    int g = 0;
    for (int layer : layers) {
        m->SSM_SSA_SetOT(g, layer);
        m->SSM_SetCallback(g, cb);
        g++;
    }
    return m;
}

// Every sprite player in table order, the new marks last.
template <class F> void each_player(MWVD_WORK* w, F f) {
    f(w->listWin);
    f(w->sortWin);
    for (CSprAnim* s : w->sortBtn) f(s);
    f(w->sortMark);
    for (CSprAnim* s : w->label) f(s);
    f(w->listArrow);
    f(w->detailWin);
    f(w->detailFrame);
    f(w->sceneWin);
    for (CSprAnim* s : w->menuIcon) f(s);
    f(w->playerIconFrame);
    f(w->stadiumWin);
    f(w->stadiumIcon);
    f(w->uniformWin);
    for (CSprAnim* s : w->uniformIcon) f(s);
    f(w->uniformMark);
    f(w->sideArrow);
    f(w->uniformChara);
    f(w->uniformHelp);
    for (CSprAnim* s : w->newMark) f(s);
}

void load_players(MWVD_WORK* w) {
    w->cbTop = new NSMWVD_CB::TOP_MENU::CSetCallback;
    // File order matters, because groups take consecutive slots: 34204 comes before 34203 on
    // purpose of the layout of its group. File 34196 is absent since it is the background, which
    // the program plays by itself.
    w->topMgr = new_manager({3, 2, 3, 1, 4, 5, 1},
                            {34188, 34189, 34190, 34191, 34192, 34193, 34194, 34195, 34197, 34198, 34199, 34200, 34201,
                             34202, 34204, 34203, 34205, 34206, 34207},
                            1998, {1, 3843, 3845, 5, 2, 3, 4}, w->cbTop);
    w->cbScene = new NSMWVD_CB::WAZ_SCENE::CSetCallback;
    w->sceneMgr = new_manager({3, 1, 2, 3, 3}, {34248, 34249, 34250, 34252, 34253, 34254, 34255, 34256, 34257, 34258, 34259, 34260},
                              2048, {3853, 3855, 3856, 3856, 3856}, w->cbScene);
    w->listWin = new_player_files({34209, 34210}, 2018, 2018);
    w->cbListWin = new NSMWVD_CB::WAZ_LIST_WINDOW::CSetCallback;
    w->sortWin = new_player({0, 34211, 34213, 2018});
    w->cbSortWin = new NSMWVD_CB::SORT_WINDOW::CSetCallback;
    w->sortBtn[0] = new_player_files({34216, 34217}, 2018);
    int size = 0;
    // The file is read once, and its data is handed to each button from 1 upwards. These players
    // therefore share the block, which has to stay loaded as long as they do.
    w->sortBtnData = SSALoadSub(34214, &size);
    for (int k = 1; k < NSMWVD::SORT_OPTIONS; k++) {
        CSprAnim* s = new CSprAnim;
        s->SSA_alloc(1);
        s->SSA_load_data(0, w->sortBtnData, size);
        SSASetTPage(s, 2018);
        w->sortBtn[k] = s;
    }
    for (int k = 0; k < NSMWVD::SORT_OPTIONS; k++) w->cbSortBtn[k] = new NSMWVD_CB::SORT_BUTTON::CSetCallback(k);
    w->sortMark = new_player_files({34215}, 2018);
    w->label[LABEL_LV] = new_player_files({34218}, 2018);
    w->label[LABEL_LV_BTN] = new_player_files({34219}, 2018);
    w->cbLvBtn = new NSMWVD_CB::WAZ_LIST_SORT_LV_BTN::CSetCallback;
    w->label[LABEL_NAME] = new_player_files({34221, 34220, 34220, 34220, 34220, 34220, 34220, 34220, 34220, 34220}, 2018);
    w->label[LABEL_TWO] = new_player_files({34223, 34222}, 2018);
    w->label[LABEL_THREE] = new_player_files({34225, 34224, 34224}, 2018);
    w->label[LABEL_FOUR] = new_player_files({34227, 34226, 34226, 34226}, 2018);
    w->label[LABEL_FIVE] = new_player_files({34229, 34228, 34228, 34228, 34228}, 2018);
    w->listArrow = new_player({0, 34231, 34233, 2018});
    for (int i = 0; i < NSMWVD::NEW_MARKS; i++) {
        w->newMark[i] = new_player_files({34230}, 2018);
        w->cbNew[i] = new NSMWVD_CB::CMN_NEW_ICON::CSetCallback(i);
    }
    w->detailWin = new_player({0, 34234, 34236, 2018});
    w->cbDetailWin = new NSMWVD_CB::WAZ_DETAIL_WINDOW::CSetCallback;
    w->detailFrame = new_player_files({34237}, 2018);
    w->cbDetailFrame = new NSMWVD_CB::WAZ_DETAIL_WINDOW_POS::CSetCallback;
    w->sceneWin = new_player({2048, 34239, 34243, 2048});
    w->cbSceneWin = new NSMWVD_CB::WAZ_SCENE_MENU_POS::CSetCallback;
    w->menuIcon[0] = new_player_files({34246, 34247}, 2048);
    for (int k = 1; k < NSMWVD::MENU_ICONS; k++) w->menuIcon[k] = new_player_files({34244, 34245}, 2048);
    for (int k = 0; k < NSMWVD::MENU_ICONS; k++) w->cbMenuIcon[k] = new NSMWVD_CB::WAZ_SCENE_MENU_ICON::CSetCallback(k);
    w->playerIconFrame = new_player_files({34251}, 2048);
    w->cbPlayerIconFrame = new NSMWVD_CB::WAZ_SCENE_PLAYER_ICON_POS::CSetCallback;
    w->stadiumWin = new_player({0, 34261, 34263, 2048});
    w->cbStadiumWin = new NSMWVD_CB::STADIUM_SELECT_WINDOW::CSetCallback;
    w->stadiumIcon = new_player({0, 34264, 34267, 2048});
    w->cbStadiumIcon = new NSMWVD_CB::STADIUM_SELECT_ICON::CSetCallback;
    w->uniformWin = new_player_files({34269, 34270}, 2078, 2078);
    w->cbUniformWin = new NSMWVD_CB::UNIFORM_SELECT_WINDOW::CSetCallback;
    w->uniformIcon[0] = new_player_files({34273}, 2078);
    for (int k = 1; k < NSMWVD::UNIFORM_ICONS; k++) w->uniformIcon[k] = new_player_files({34272, 34271}, 2078);
    for (int k = 0; k < NSMWVD::UNIFORM_ICONS; k++) w->cbUniformIcon[k] = new NSMWVD_CB::UNIFORM_SELECT_LIST_ICON::CSetCallback(k);
    w->uniformMark = new_player_files({34275, 34274}, 2078);
    w->sideArrow = new_player({0, 34276, 34278, 2078});
    w->uniformChara = new_player_files({34279, 34280}, 2078);
    w->cbUniformChara = new NSMWVD_CB::UNIFORM_SELECT_CHARA_ICON::CSetCallback;
    w->uniformHelp = new_player_files({34281}, 2078);
    w->cbUniformHelp = new NSMWVD_CB::UNIFORM_SELECT_BTN_HELP::CSetCallback;
}

// The result move of every change rule, in rule order.
void collect_changed_moves(MWVD_WORK* w) {
    // Rule 0 is skipped, and each rule is five words with the result move first. With a rule count
    // of 4, three moves are taken from words 5, 10 and 15.
    const int rules = app_wk.wazchg_rule_num;
    w->changedMoveNum = rules > 1 ? rules - 1 : 0;
    w->changedMoves = w->changedMoveNum > 0 ? static_cast<s32*>(MEMAlloc(u32(4 * w->changedMoveNum), 4, MEMAREA_GWORK, 26)) : nullptr;
    // If the allocation fails the count drops to 0, so the loop below and _isChangedWaz see an
    // empty list and do not read through null.
    if (w->changedMoves == nullptr) w->changedMoveNum = 0;
    for (int r = 1; r <= w->changedMoveNum; r++) w->changedMoves[r - 1] = app_wk.wazchg_rule[5 * r].get();
}

template <class T> void del(T*& p) {
    delete p;
    p = nullptr;
}

// A page is given back only if this screen loaded it; a shared page is merely forgotten. Resetting
// both values means a second call frees nothing.
void free_page(s32& page, s32& loaded) {
    if (page > 0 && loaded) TEXFree(page);
    page = -1;
    loaded = 0;
}

void bg_callback_draw(PRIM_SPR* prim) {
    // The background file's own texture is replaced by the page chosen for the club room in
    // _thDataLoad.
    if (s_pWVDWork != nullptr) prim->tex = s16(s_pWVDWork->bgTex);
}

}  // namespace

// Rows are move types and columns are sort options. The one disabled pair is type 1 with option 2.
const u8 NSMWVD::_bSortEnableOfWazType[4][SORT_OPTIONS] = {{1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}};

int NSMWVD_CB::WVD::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                     PRIM_SPR* prim) {
    // A part is retextured only when it has user data whose first value is 0; other parts keep the
    // texture they came with.
    if (ud != nullptr && ud->lRect[0] == 0) bg_callback_draw(prim);
    return 0;
}

// ---- Record fields ----

int _wazRec32(int move, int at) {
    // Move 0 is not a valid record, and the whole field must lie inside the 100-byte record, so
    // the last usable offset for a 32-bit field is 96. Anything out of range reads as 0. Move 3 at
    // offset 68 reads the big-endian word at byte 368.
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num || at < 0 || at + 4 > REC_SIZE) return 0;
    return s32(get_be32(app_wk.waza_tbl + REC_SIZE * size_t(move) + size_t(at)));
}
int _wazRec16(int move, int at) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num || at < 0 || at + 2 > REC_SIZE) return 0;
    return s16(get_be16(app_wk.waza_tbl + REC_SIZE * size_t(move) + size_t(at)));
}
int _wazDef16(int move, int at) { return NS_WAZDT::DefWord16(move, at); }

bool _isWazObtained(int move) {
    if (move < 1 || move > MOVE_OBTAIN_MAX) return false;
    // Either of the two save flags is enough. The range test comes first, so ids outside 1 to 499
    // never reach the save data.
    return Savedata_ChkWazaEnableFlag(move) || Savedata_ChkCorvalenWazaEnableFlag(move);
}

bool _isChangedWaz(int move) {
    const MWVD_WORK* w = W();
    for (int i = 0; w != nullptr && i < w->changedMoveNum; i++)
        if (w->changedMoves[i] == move) return true;
    return false;
}

// ---- Program ----

void mpprg_waza_visual_dictionary(int step) {
    switch (step) {
    case MAPPRG_DATASET: {
        // Set before the first allocation and cleared again at the end of _mpEXIT, so the flag
        // covers the program's whole life.
        klvwk.flag |= KLV_FLAG_MEM_TAIL;
        s_pWVDWork = static_cast<WVD_PRG_WORK*>(MEMAlloc(sizeof(WVD_PRG_WORK), 4, MEMAREA_GWORK, 26));
        if (s_pWVDWork == nullptr) app_err_prt("FAILED MenuWazaVisualDictionary: program work\n");
        std::memset(s_pWVDWork, 0, sizeof *s_pWVDWork);
        // The memset left 0, which could pass for a page number; -1 marks that no background page
        // is held yet.
        s_pWVDWork->bgTex = -1;
        s_pWVDWork->pMenuWork = static_cast<_stMenuWork*>(MEMAlloc(sizeof(_stMenuWork), 4, MEMAREA_GWORK, 26));
        if (s_pWVDWork->pMenuWork == nullptr) app_err_prt("FAILED MenuWazaVisualDictionary: menu work\n");
        std::memset(s_pWVDWork->pMenuWork, 0, sizeof(_stMenuWork));
        s_pWVDWork->pMenuWork->create();
        s_pWVDWork->lastMapH = last_maph;
        s_pWVDWork->lastMapL = last_mapl;
        app_wk.no_nowloading = 1;
        // The background and bars are loaded by this function, so the later steps test bg for null
        // before using it.
        app_wk.loader_a = _thDataLoad;
        break;
    }
    case MAPPRG_TOPLOOP: {
        _stMenuWork* m = s_pWVDWork->pMenuWork;
        m->initialize();
        // The result task is pushed before the dictionary's own tasks, so it lies beneath them and
        // gets its turn when they have been popped.
        m->pTaskExec->Push(_task_ResultWazaVisualDictionary, m);
        MenuWazaVisualDictionary_TaskStart(m);
        // This must follow MenuWazaVisualDictionary_TaskStart, which sets the load function that
        // the menu work is to run.
        m->taskStart_Load(true, true, true);
        NS_WAZZKN::PlayBgm(-1);
        SNDLoadSEGrpMenu();
        app_wk.flag |= APPF_HOME_OK;
        if (s_pWVDWork->bg != nullptr) s_pWVDWork->bg->PlaySsa(0, 0, 0, 0, SSA_WIDE | SSA_KEEP, s_pWVDWork->bgCallback);
        break;
    }
    case MAPPRG_EXEC:
        // During a mode change the updates stop, but the draw step has no such test, so the last
        // state stays on the screen.
        if (app_wk.flag & APPF_MCHG) break;
        if (s_pWVDWork->bg != nullptr) s_pWVDWork->bg->Exec(klvwk.frame_step, 0);
        s_pWVDWork->pMenuWork->loop1Update();
        HelpBar_Exec();
        TitleBar_Exec();
        MenuCsrPointer_Exec();
        break;
    case MAPPRG_DRAW:
        if (s_pWVDWork->bg != nullptr) s_pWVDWork->bg->Draw();
        s_pWVDWork->pMenuWork->loop3Update();
        HelpBar_Draw();
        TitleBar_Draw();
        MenuCsrPointer_Draw();
        break;
    case MAPPRG_CLEANUP: _mpEXIT(); break;
    default: break;
    }
}

void _thDataLoad() {
    klvMcbOpen(MCB_DATA);
    HelpBar_Init();
    TitleBar_Init();
    MenuCsrPointer_Init(true);
    const int room = ClubroomEventManager::getRoomType();
    // Room type 1 has its own background picture; every other type shares the default one.
    s_pWVDWork->bgTex = MenuTEXLoad_Alloc(room == 1 ? BG_TEX_ROOM1 : BG_TEX);
    CSprAnim* bg = new CSprAnim;
    bg->SSA_alloc(1);
    SSALoadSub(bg, 0, BG_FILE);
    SSASetTPage(bg, BG_SET);
    s_pWVDWork->bg = bg;
    s_pWVDWork->bgCallback = new WVD_CB::CSetCallback;
    klvMcbClose();
}

void _task_ResultWazaVisualDictionary(int phase, void* work) {
    // The switch is made in the execute phase alone. The task takes itself off and puts _task_Back
    // in its place, which asks for the change to the club-room map when it starts.
    if (phase != TASK_PHASE_EXEC) return;
    _stMenuWork* m = static_cast<_stMenuWork*>(work);
    m->pTaskExec->Pop(false);
    m->pTaskExec->Push(_task_Back, m);
}

void _task_Back(int phase, void*) {
    if (phase == TASK_PHASE_START) MCHGSet(4, ClubroomEventManager::getMapLabel(), 14);
}

void _mpEXIT() {
    // A null pointer means that the program work was never made or has already been cleaned up, so
    // a repeated call does nothing.
    if (s_pWVDWork == nullptr) return;
    // The menu work ends first, while the sprites, pages and tables its tasks use still exist.
    // MenuWazaVisualDictionary_Term releases those further down.
    s_pWVDWork->pMenuWork->terminate();
    HelpBar_Term();
    TitleBar_Term();
    MenuCsrPointer_Term();
    del(s_pWVDWork->bg);
    del(s_pWVDWork->bgCallback);
    if (s_pWVDWork->bgTex > 0) TEXFree(s_pWVDWork->bgTex);
    s_pWVDWork->bgTex = -1;
    MenuWazaVisualDictionary_Term();
    s_pWVDWork = nullptr;
    klvwk.flag &= ~u32(KLV_FLAG_MEM_TAIL);
}

void MenuWazaVisualDictionary_TaskStart(_stMenuWork* m) {
    m->pTaskExec->Push(_task_Exec, m);
    // _task_Ready is pushed last and so is above _task_Exec: the ready task comes first, and the
    // main task follows once it is popped.
    m->pTaskExec->Push(_task_Ready, m);
    m->pTaskDraw->Push(_task_Draw, m);
    m->pTaskData->Push(_task_Data, m);
    m->pfnLoadWork = _MenuWazaVisualDictionary_RESLoadThread;
    m->pfnLoad = nullptr;
}

void _MenuWazaVisualDictionary_RESLoadThread(_stMenuWork* m) { _MenuWazaVisualDictionary_Init(m); }

void _MenuWazaVisualDictionary_Init(_stMenuWork* m) {
    // Matched by gwork_pop at the end of _MenuWazaVisualDictionary_Term. The work block and the
    // changed-move list are not freed one by one there, so they depend on this pair.
    gwork_push();
    MWVD_WORK* w = static_cast<MWVD_WORK*>(MEMAlloc(sizeof(MWVD_WORK), 4, MEMAREA_GWORK, 26));
    if (w == nullptr) app_err_prt("FAILED MenuWazaVisualDictionary: work\n");
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    s_pMWVDWork = w;
    w->pMenuWork = m;
    m->cResult = 0;
    _stTeamFaceTex::init();
    // Zero from the memset would look like a loaded page: _resLoadWazThumbnail takes any value
    // from 0 up as a page to load into.
    for (s32& p : w->menuTex) p = -1;
    for (s32& p : w->stadiumTex) p = -1;

    klvMcbOpen(MCB_RES1);
    NS_WAZDT::LoadWazChangeData();
    w->pTask = static_cast<cTASK*>(MEMAlloc(sizeof(cTASK), 4, MEMAREA_GWORK, 26));
    // The memory comes from MEMAlloc, so the constructor is run by hand. Clean-up frees the
    // entries array itself and does not use delete on this object.
    new (w->pTask) cTASK;
    w->pTask->Create(16);
    for (int i = 0; i < 3; i++) w->layout[i] = LOLoad(LAYOUTS[i], &w->layoutRows[i]);
    for (int i = 0; i < 2; i++) w->cutNum[i] = TCLoad(CUTS[i], &w->cut[i], nullptr);
    _resLoad();
    WAZRegistLip();
    klvMcbClose();

    klvMcbOpen(MCB_RES2);
    load_players(w);
    {
        u32 size = 0;
        void* blk = DCLoad(PLYCHG_CONTAINER, -1, &size);
        _setPlayerChangeData(blk, size);
    }
    loadWazaStr();
    exvoice_load();
    EFFRegist(1);
    klvEffRelocate();
    Movie_Init();
    collect_changed_moves(w);
    w->mode = NSMWVD::MODE_NONE;
    w->movieSwitch = UtilityKit::CModeSwitch{};
    w->movieSwitch.lPrevMode = -1;
    // -1 means no movie. A request of 0 to 3 asks for that category's movie, and -2 asks for the
    // current one to stop with nothing after it.
    w->playingMovie = w->requestedMovie = -1;
    w->pictureVariant = 1;
    w->builtCategory = w->sortedType = -1;
    w->category = -1;
    klvMcbClose();
}

void _resLoad() {
    MWVD_WORK* w = W();
    for (int i = 0; i < NSMWVD::MENU_TEX; i++) {
        const int label = kMenuTexLabel[i];
        w->menuTex[i] = -1;
        if (label <= 0) continue;
        // A page already holding the label is shared, not ours to free.
        const bool had = TEXGetTPageToFlab(label) >= 0;
        w->menuTex[i] = MenuTEXLoad_Alloc(label);
        w->menuTexLoaded[i] = had ? 0 : 1;
    }
    // The stadium select's pictures: the picture label of each stadium row.
    w->stadiumTex[0] = -1;
    // Row 0 is not a stadium, and the loop is bounded by both the page array and the definition
    // table.
    for (int s = 1; s < NSMWVD::STADIUMS && s < STADIUM_DEF_NUM; s++) {
        const int label = g_StadiumDef[s].map;
        w->stadiumTex[s] = -1;
        if (label <= 0) continue;
        const bool had = TEXGetTPageToFlab(label) >= 0;
        w->stadiumTex[s] = MenuTEXLoad_Alloc(label);
        w->stadiumTexLoaded[s] = had ? 0 : 1;
    }
    // Team faces have no loaded flags here; their pages are handed to _stTeamFaceTex, and its
    // texFreeAll releases them.
    for (int n = 1; n <= TEAM_FACES; n++) {
        const int label = _stTeamFaceTex::getFlabTeamN(n);
        if (label > 0) _stTeamFaceTex::setTexpage(n, MenuTEXLoad_Alloc(label));
    }
}

void _resLoadWazThumbnail() {
    MWVD_WORK* w = W();
    if (w == nullptr || w->selected == nullptr) return;
    // The picture's label is the 32-bit field at byte 68 of the move's record. A label of 0, also
    // returned for a bad move, keeps the previous picture.
    const int label = _wazRec32(w->selected->move, 68);
    if (label <= 0) return;
    klvLockMutex(0);
    // The first selection allocates a page and marks it as ours for clean-up. Later selections
    // load over the same page, so browsing many moves uses one page. Mutex 0 is held during the
    // change.
    s32& page = w->menuTex[NSMWVD::THUMB_TEX];
    if (page >= 0) {
        TEXLoad(label, page);
    } else {
        page = MenuTEXLoad_Alloc(label);
        w->menuTexLoaded[NSMWVD::THUMB_TEX] = 1;
    }
    klvUnlockMutex(0);
}

// Registers what a move's scene needs in turn: match display, stadium, faces, then bodies. Each
// group is read with its own cache block open, and the block is closed before the next one is
// opened.
void _resLoadPreWaz() {
    MWVD_WORK* w = W();
    if (w == nullptr) return;
    klvMcbOpen(MCB_MATCH_GUI);
    match_gui_texload();
    klvMcbClose();
    klvMcbOpen(u32(MCB_STADIUM + w->replay.mapId));
    MAPRegist(w->replay.mapId, false);
    klvMcbClose();
    // Body models by uniform kind: the team whose uniform they wear, then up to four models.
    struct {
        int team;
        int models[4];
        int count;
    } lists[2] = {{-1, {}, 0}, {-1, {}, 0}};
    // The first empty player id ends the list, while a player without a definition is just passed
    // over.
    for (int i = 0; i < 4 && w->replay.players[i] > 0; i++) {
        const PLAYER_DEF* d = w->replay.defs[i];
        if (d == nullptr) continue;
        klvMcbOpen(u32(MCB_PLAYER + w->replay.players[i]));
        CHRRegist(d->face_mdl[0], w->replay.players[i]);
        klvMcbClose();
        auto& l = lists[w->replay.uniform[i] == 1 ? 1 : 0];
        // One team is kept per uniform kind, and the last player of that kind sets it, so players
        // of the same kind are expected to share a team.
        l.team = d->team_id.get();
        if (l.count < 4) l.models[l.count++] = d->body_mdl.get();
    }
    for (int kind = 0; kind < 2; kind++) {
        // A kind that no player wears still has team -1 and opens no block.
        if (lists[kind].team <= 0) continue;
        klvMcbOpen(u32(MCB_TEAM + lists[kind].team + (kind == 1 ? 0x100 : 0)));
        for (int k = 0; k < lists[kind].count; k++) MDLRegist(lists[kind].models[k]);
        klvMcbClose();
    }
    klvLockMutex(0);
    // The preload flag drops last, after every model is registered, and under the mutex because
    // other code may change bits of the same word.
    w->frameFlags &= u16(~NSMWVD::FF_PRELOAD);
    klvUnlockMutex(0);
}

// The player-change tables of container 40129, bounded as the move-change tables are.
void _setPlayerChangeData(const void* blk, u32 size) {
    MWVD_WORK* w = W();
    // Section 0 is a pool of words, section 1 holds offsets into it, and section 2 holds rules of
    // four words each. The pointers lead into the loaded block itself, so it must stay in memory
    // until clean-up clears them.
    w->plyChgPool = reinterpret_cast<const be<s32>*>(DCSectionChecked(blk, size, PLYCHG_CONTAINER, 0, 4));
    w->plyChgPoolNum = s32(DCCount(blk, 0));
    w->plyChgIdx = reinterpret_cast<const be<s32>*>(DCSectionChecked(blk, size, PLYCHG_CONTAINER, 1, 4));
    w->plyChgNum = s32(DCCount(blk, 1));
    w->plyChgRule = reinterpret_cast<const be<s32>*>(DCSectionChecked(blk, size, PLYCHG_CONTAINER, 2, 16));
    w->plyChgRuleNum = s32(DCCount(blk, 2));
}

// Finds who replaces a player in a move. An index entry points at a pool run made of the move id,
// then rule numbers, then a value below 1. For a run 120, 3, 5, 0, move 120 tries rule 3 and then
// rule 5. The first rule that hits gives the replacement; -1 means no change.
int _getChangePlayerIDCore(int move, int player) {
    const MWVD_WORK* w = W();
    if (w == nullptr || player <= 0 || w->plyChgIdx == nullptr) return -1;
    for (int n = 1; n < w->plyChgNum; n++) {
        const int off = w->plyChgIdx[n].get();
        if (off < 0 || off >= w->plyChgPoolNum || w->plyChgPool[off].get() != move) continue;
        for (int k = off + 1; k < w->plyChgPoolNum; k++) {
            const int r = w->plyChgPool[k].get();
            if (r < 1) break;
            if (r >= w->plyChgRuleNum) continue;
            const be<s32>* rule = w->plyChgRule + 4 * r;
            const int match = rule[2].get(), repl = rule[3].get();
            if (match <= 0 || repl <= 0) continue;
            // Word 1 selects an exact id comparison or the looser ChkPlyIDIsSame, and word 0
            // inverts the outcome, so a rule can mean everyone except that player.
            bool hit = rule[1].get() != 0 ? player == match : ChkPlyIDIsSame(player, match, 1) != 0;
            if (rule[0].get() != 0) hit = !hit;
            if (hit) return repl;
        }
        // The move's run has been used up, so later index entries are not searched for the same
        // move.
        return -1;
    }
    return -1;
}

PRIM_SPR _layoutSprite(const STRUC_LAYOUT& l, int dx, int dy, int page, int layer, u32 colour, int colourMode,
                       bool bright) {
    PRIM_SPR prim{};
    // the place moves; a plain sprite's second corner word is its size and stays
    make_sprt_layout(&l, &prim, s8(bright ? 0x20 : 0x22), l.x + dx, l.y + dy, 1.0f);
    prim.tex = s16(page);
    prim.layer = s16(layer);
    // Mode 1 replaces the whole colour. Mode 2 takes just the top byte, the alpha: 0xFFA0B0C0 with
    // colour 0x80000000 becomes 0x80A0B0C0. Other modes keep the layout's colour.
    if (colourMode == 1) prim.col = colour;
    else if (colourMode == 2) prim.col = (prim.col & 0x00FFFFFFu) | (colour & 0xFF000000u);
    return prim;
}

void _drawSprite(const STRUC_LAYOUT* layout, int first, int last, int dx, int dy, int page, int layer, u32 colour,
                 int colourMode, bool bright) {
    const MWVD_WORK* w = W();
    if (layout == nullptr || w == nullptr) return;
    // The row count is found by matching the pointer against the three loaded layouts. A pointer
    // to anything else, even to the middle of a layout, has 0 rows and draws nothing.
    u32 rows = 0;
    for (int i = 0; i < 3; i++)
        if (w->layout[i] == layout) rows = w->layoutRows[i];
    // Both ends are included, and entries outside the layout are skipped one by one, so a range
    // that is partly valid still draws its valid part.
    for (int e = first; e <= last; e++) {
        if (e < 0 || u32(e) >= rows) continue;
        PRIM_SPR prim = _layoutSprite(layout[e], dx, dy, page, layer, colour, colourMode, bright);
        klvSetSprt(&prim);
    }
}

// ---- Per frame ----

void _MenuWazaVisualDictionary_Exec() {
    MWVD_WORK* w = W();
    if (w == nullptr) return;
    w->topMgr->SSM_Exec(klvwk.frame_step, 0);
    w->sceneMgr->SSM_Exec(klvwk.frame_step, 0);
    each_player(w, [w](CSprAnim* s) {
        // The level button's player gets a step of 0, so no time passes for it here. The others
        // advance by a fixed 32, unlike the two managers, which follow the real frame step.
        if (s != nullptr) s->Exec(s == w->label[LABEL_LV_BTN] ? 0 : 32, 0);
    });
    // No movie is started or switched during a mode change, but Movie_Exec still runs so that a
    // playing one is serviced.
    if (!(app_wk.flag & APPF_MCHG)) _execMovieSwitch();
    Movie_Exec();
}

void _execMovieSwitch() {
    MWVD_WORK* w = W();
    UtilityKit::CModeSwitch& s = w->movieSwitch;
    // Several mode changes may happen in one frame, and the limit of four passes keeps the loop
    // finite. With movie 0 playing and 2 requested, mode 2 stops movie 0, and once it no longer
    // plays, mode 0 starts movie 2 in the next pass.
    for (int guard = 0; guard < 4; guard++) {
        s.update();
        switch (s.lMode) {
        case 0: _execMovieNone(); return;
        case 1: {
            u32 frame = 0;
            // Mode 1 waits for the first decoded frame. A new request is left pending until then,
            // so a movie is not stopped before it has shown anything.
            if (Movie_GetFrame(&frame) == 0) return;
            s.lNextMode = 2;
            s.lNextParam = 0;
            continue;
        }
        case 2:
            // A request for the movie already playing does not interrupt it. It stays pending, so
            // the movie starts again when it ends.
            if (Movie_IsPlay() && w->requestedMovie != -1 && w->requestedMovie != w->playingMovie) {
                Movie_Stop();
                wvd_movie_log.stops++;
            }
            if (Movie_IsPlay()) return;
            w->playingMovie = -1;
            s.lNextMode = 0;
            s.lNextParam = 0;
            continue;
        default: return;
        }
    }
}

const char* _movieName(int variant, int category) {
    if (variant < 0 || variant > 3 || category < 0 || category > 3) return nullptr;
    // Names are four per picture variant: variant 1 with category 2 gives 2674 + 4 + 2 = 2680.
    const char* n = NameTblGet(MOVIE_NAME + 4 * variant + category);
    // A name that could leave the movie folder plays nothing.
    if (n == nullptr || *n == 0 || std::strchr(n, '/') || std::strchr(n, '\\') || std::strstr(n, "..")) return nullptr;
    return n;
}

void _execMovieNone() {
    MWVD_WORK* w = W();
    // The old movie has already been stopped in mode 2, because -2 differs from any playing
    // number. All that is left is to clear the request.
    if (w->requestedMovie == -2) {
        w->requestedMovie = -1;
        return;
    }
    if (w->requestedMovie < 0 || w->requestedMovie > 3) return;
    const char* name = _movieName(w->pictureVariant, w->requestedMovie);
    if (name == nullptr) {
        // Clearing the request prevents the same missing name from being looked up again every
        // frame.
        w->requestedMovie = -1;
        return;
    }
    char path[256];
    std::snprintf(path, sizeof path, "movie/%s.mo", name);
    Movie_Play(path);
    std::snprintf(wvd_movie_log.path, sizeof wvd_movie_log.path, "movie/%s.mo", name);
    wvd_movie_log.plays++;
    // Rows 4 to 7 of the first layout hold the picture areas, one per category, so category 3
    // needs at least 8 rows. Without its row the movie plays and no draw area is set.
    const STRUC_LAYOUT* r = w->layout[0] != nullptr && w->layoutRows[0] > u32(4 + w->requestedMovie) ? &w->layout[0][4 + w->requestedMovie] : nullptr;
    if (r != nullptr) {
        const f32 rx = UtilityKit::getScreenSizeRateX(), ry = UtilityKit::getScreenSizeRateY();
        const f32 area[4] = {f32(UtilityKit::PartTextX(r->x)) * rx, f32(r->y.get()) * ry, f32(r->dw.get()) * rx, f32(r->dh.get()) * ry};
        Movie_SetDrawArea(area[0], area[1], area[2], area[3]);
        std::memcpy(wvd_movie_log.area, area, sizeof area);
    }
    w->playingMovie = w->requestedMovie;
    w->requestedMovie = -1;
    w->movieSwitch.lNextMode = 1;
    w->movieSwitch.lNextParam = 0;
}

void _MenuWazaVisualDictionary_Draw() {
    MWVD_WORK* w = W();
    if (w == nullptr) return;
    ZENSetCAlpha(128);
    w->pulsePhase = colli::Math_NormalizeDegree(w->pulsePhase + 4.0f * klvwk.frames_f);
    // The phase moves 4 degrees a frame, and the absolute sine makes two swells per turn, one
    // every 45 frames. Alpha runs from 0 to 128, with the peak at 90 and 270 degrees.
    w->pulseAlpha = u8(s32(128.0f * std::fabs(std::sin(2.0f * 3.14159265f * w->pulsePhase / 360.0f))));
    w->topMgr->Draw();
    w->sceneMgr->Draw();
    each_player(w, [](CSprAnim* s) {
        if (s != nullptr) s->Draw();
    });
    if (w->pPopup != nullptr) w->pPopup->draw();
    if (w->overlayOpen) disp_bmask(3852, 0x40000000u, 0, 0, 852, 480);
    // The move's scene is run from the draw step, after the menu's sprites. Bit 0x400 is raised
    // only while bit 0x8 is clear.
    if (w->frameFlags & NSMWVD::FF_SCENE) {
        WAZExec();
        if (!(app_wk.flag & 0x8u)) app_wk.flag |= 0x400u;
    }
}

// ---- New moves ----

void _topMenuNewSetting() {
    MWVD_WORK* w = W();
    std::memset(w->newFlags, 0, sizeof w->newFlags);
    int set = 0;
    // The search ends as soon as all four categories are marked. Categories already marked are
    // skipped below, so set counts each one once.
    for (int c = 1; c <= MOVE_IDS && set < 4; c++) {
        if (_isChangedWaz(c) || _wazDef16(c, WAZDT_OWNER_AT) <= 0) continue;
        const int cat = _wazRec32(c, 0);
        if (cat < 0 || cat > 3 || w->newFlags[cat] || Savedata_ChkWazaZukanNotNewFlag(c)) continue;
        int ids[36], n = 0;
        NS_WAZDT::GetComposeWazID(n, ids, 36, c);
        for (int i = 0; i < n; i++)
            if (_isWazObtained(ids[i])) {
                w->newFlags[cat] = 1;
                set++;
                break;
            }
    }
}

// ---- Music ----

int NS_WAZZKN::PlayBgm(int track) {
    // Tracks are counted once, as consecutive positive parameters from BGM_PARAM. If 93 to 97 are
    // positive and 98 is not, there are 5 tracks, 0 to 4. With none the count becomes 1, which
    // keeps the random range valid and avoids counting again.
    if (s_bgmMax <= 0) {
        int n = 0;
        while (SNDGetParam(BGM_PARAM + n) > 0) n++;
        s_bgmMax = n > 0 ? n : 1;
    }
    // Any track out of range, such as the -1 passed when the screen opens, picks one at random.
    if (track < 0 || track >= s_bgmMax) track = klvRndi(0, s_bgmMax - 1);
    s_bgmNo = track;
    SNDBgmPlayWazaZukan(track);
    return track;
}

// ---- Clean-up ----

void MenuWazaVisualDictionary_Term() { _MenuWazaVisualDictionary_Term(); }

void _MenuWazaVisualDictionary_Term() {
    MWVD_WORK* w = W();
    if (w == nullptr) return;
    // The movie is shut down before the sprites and pages are released.
    Movie_Cleanup();
    if (w->pTask != nullptr) {
        MEMFree(w->pTask->entries);
        w->pTask = nullptr;
    }
    del(w->pPopup);
    del(w->topMgr);
    del(w->sceneMgr);
    // The players go before the callbacks they were given, so no player is left holding a deleted
    // callback.
    each_player(w, [](CSprAnim* s) { delete s; });
    for (SpriteAnimationCallback** cb :
         {&w->cbTop, &w->cbScene, &w->cbListWin, &w->cbSortWin, &w->cbLvBtn, &w->cbDetailWin, &w->cbDetailFrame,
          &w->cbSceneWin, &w->cbPlayerIconFrame, &w->cbStadiumWin, &w->cbStadiumIcon, &w->cbUniformWin, &w->cbUniformChara,
          &w->cbUniformHelp})
        del(*cb);
    for (auto& cb : w->cbSortBtn) del(cb);
    for (auto& cb : w->cbNew) del(cb);
    for (auto& cb : w->cbMenuIcon) del(cb);
    for (auto& cb : w->cbUniformIcon) del(cb);
    // Shared pages are left to their owners by free_page. The thumbnail's page is in this array
    // too, and was marked as ours when it was first allocated.
    for (int i = 0; i < NSMWVD::MENU_TEX; i++) free_page(w->menuTex[i], w->menuTexLoaded[i]);
    for (int i = 0; i < NSMWVD::STADIUMS; i++) free_page(w->stadiumTex[i], w->stadiumTexLoaded[i]);
    _stTeamFaceTex::texFreeAll();
    relWazaStr();
    w->plyChgPool = w->plyChgIdx = w->plyChgRule = nullptr;
    w->plyChgNum = 0;
    NS_WAZDT::ReleaseWazChangeData();
    // Cleared before gwork_pop releases the memory, so functions that test the pointer find null
    // and not a stale block.
    s_pMWVDWork = nullptr;
    WAZTermLip();
    gwork_pop();
}
