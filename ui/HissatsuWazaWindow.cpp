// The special-move window's pages, selection modes, move setting and new marks.
#include "ui/HissatsuWazaWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"

// Runs a menu window that pages through players and lets the user browse special moves by category
// and level, inspect them and put them into slots. init loads sprites and tables, registPage
// copies the pages in and setPage2 prepares one; each exec call then steps modeSwitch and either
// plays a transition or hands over to a Selmode_ method. Those methods request changes through
// modeSwitch.lNextMode and pageNext instead of switching at once. They share category, level and
// the candidate cursor, and rebuild the page's lists with createWazList after editing a slot. The
// new marks stay idle until NotifyNew_Enable is called.
const s32 helpID[24] = {
    879, 879, 884, 885, 883, 880,  // view
    879, 879, 881, 882, 883, 880,  // edit
    879, 879, 886, 887, 883, 880,  // view, slots only
    879, 879, 888, 889, 883, 880,  // edit, slots only
};

namespace {

constexpr int LAYOUT_MAIN = 30687;
constexpr int LAYOUT_SUB = 30132;
constexpr int CUT_TABLE = 32525;
constexpr int GROWTH_CONTAINER = 40009;
constexpr int AWAKE_SECTION = 5;
constexpr int AWAKE_ROW = 68;
constexpr int NEW_SET = 641;
constexpr int NEW_FILE = 32831;
// Slots 0 to 3 mark the categories; slots 4 to 7 mark the rows, which are either levels or visible
// candidates depending on the mode.
constexpr int NEW_SLOTS = 8;
constexpr int ICON_LABEL = 30509;
constexpr int DEF_SIZE = 140;
constexpr int SCENE_SIZE = 100;
// Covers two flag bits, 0x01000000 and 0x02000000; hasFusion accepts either one.
constexpr u32 PLY_CORV_ANY = 0x03000000u;
constexpr u32 PAD_LEFT = 0x100, PAD_RIGHT = 0x200, PAD_UP = 0x800, PAD_DOWN = 0x400;
constexpr unsigned long NEW_PLAY = 0x48;

const s32 tex_flab[HISSATSU_WIN_TEX] = {30100, 30677, 30525, 30528, 0,     30666, 30117, 30679, 30667,
                                        30120, 30685, 30683, 30682, 30680, 30509, 30668, 30523};

// The sprite files of each control: the set, then further files; the compact window's arrows.
struct CtrlFiles {
    // How many entries of f are used. init allocates that many animation slots, loads f[0] as the
    // set into slot 0 and f[k] into slot k.
    s32 n;
    s32 f[6];
};
const CtrlFiles kCtrlFiles[HISSATSU_WIN_CTRLS] = {
    {1, {1291}},
    {3, {1293, 33484, 33485}},
    {3, {1296, 33487, 33488}},
    {1, {1305}},
    {1, {1305}},
    {1, {1305}},
    {1, {1305}},
    {6, {1271, 33462, 33469, 33470, 33471, 33472}},
    {6, {1273, 33464, 33473, 33474, 33475, 33476}},
    {6, {1277, 33468, 33477, 33478, 33479, 33480}},
};
// Indexed by control number like the table above, so entry 0 is just padding: init looks here for
// CTRL_PAGE (1) and CTRL_CAT (2) alone.
const CtrlFiles kCtrlFilesMulti[3] = {
    {0, {}},
    {3, {1299, 33490, 33491}},
    {3, {1302, 33493, 33494}},
};

// Indexes into ctrl. CTRL_WIN, CTRL_SET and CTRL_INFO must stay consecutive, because init attaches
// callback i to ctrl[CTRL_WIN + i].
enum { CTRL_0, CTRL_PAGE, CTRL_CAT, CTRL_WIN = 7, CTRL_SET = 8, CTRL_INFO = 9 };

// Yields null for id 0, for ids past the table and while the table is absent, so callers must test
// the result. Move 3, for example, starts at byte 420.
const u8* def_of(int move) {
    if (app_wk.waza_tbl2 == nullptr || move <= 0 || move >= app_wk.waza_tbl2_num) return nullptr;
    return app_wk.waza_tbl2 + DEF_SIZE * size_t(move);
}

// Bounded by waza_num, not by the count def_of uses, so one of the two lookups can succeed for an
// id where the other returns null.
const u8* scene_of(int move) {
    if (app_wk.waza_tbl == nullptr || move <= 0 || move >= app_wk.waza_num) return nullptr;
    return app_wk.waza_tbl + SCENE_SIZE * size_t(move);
}

// Scans the ten big-endian 16-bit learner ids at bytes 26 to 45 of the move's record. A zero entry
// is skipped rather than ending the scan, so gaps in the list are harmless.
bool learns(int move, int playerId) {
    const u8* d = def_of(move);
    if (d == nullptr) return false;
    for (int i = 0; i < 10; i++) {
        const int l = s16(get_be16(d + 26 + 2 * i));
        if (l != 0 && ChkPlyIDIsSame(l, playerId, 1)) return true;
    }
    return false;
}

bool trg(int user, u32 b) { return UtilityKit::isPad(user, int(b), UtilityKit::PADSTATE_TRG); }
bool rep(int user, u32 b) { return UtilityKit::isPad(user, int(b), UtilityKit::PADSTATE_REP); }

// Passes a window part's position to its window (the base window's, the move list's or the
// information window's place): the window is held here, not in a 32-bit user word.
class CWinCallback : public UtilityKit::CCallBackSpriteAnim {
public:
    CWinCallback(stHissatsuWazaWindow* w, s32* x, s32* y) : win(w), px(x), py(y) {}
    // Takes only parts whose first user value is 0 and returns 0 for the others. Incoming
    // positions are in sixteenths, so x = 320 stores 20; the division truncates toward zero.
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) override {
        if (ud == nullptr || ud->lRect[0] != 0) return 0;
        *px = s32(x / 16);
        *py = s32(y / 16);
        return 1;
    }
    // Not owned, and neither are px and py, which point at members of the window; the callback
    // must therefore not outlive it.
    stHissatsuWazaWindow* win;
    s32* px;
    s32* py;
};

}  // namespace

// The rows are checked against the block; a broken container is fatal, naming it.
void HissatsuWazaWindow_SetAwake(const u8* blk, u32 size) {
    // Checked before app_wk is touched, so the pointer and count published below belong to a block
    // that passed.
    u8* rows = DCSectionChecked(blk, size, GROWTH_CONTAINER, AWAKE_SECTION, AWAKE_ROW);
    app_wk.waza_awake_tbl = rows;
    app_wk.waza_awake_num = s32(DCCount(blk, AWAKE_SECTION));
    // Comes after both the pointer and the count have changed, the same order term keeps when it
    // withdraws the table.
    Savedata_SetMaster();
}

// ---- life cycle ------------------------------------------------------------------------------

void stHissatsuWazaWindow::init(int layer, TYPE type, RESMODE res, USER u, MODE mode, WINSIDE side, DEPTH_MODE depth) {
    // Every field is reset before loading starts. Pages must be registered and NotifyNew_Enable
    // called after init, since it zeroes pageCount, newOn and the mark pointers.
    ot = layer;
    winType = type;
    resMode = res;
    user = u;
    editMode = mode;
    winSide = side;
    depthMode = depth;
    helpId = helpID[0];
    page = 0;
    pageCount = 0;
    // -1 means no page change is pending and no page has been shown yet.
    pageNext = pageShown = -1;
    winX = winY = setWinX = setWinY = infoX = infoY = 0;
    modeSwitch = UtilityKit::CModeSwitch{};
    modeSwitch.lNextMode = 0;
    modeSwitch.lMode = modeSwitch.lPrevMode = -1;
    category = 0;
    level = candSel = candTop = candRow = -1;
    candCount = 0;
    pulse = 0;
    pulseValue = 0.0f;
    newOn = 0;
    newBits = nullptr;
    newSprAnim = nullptr;
    std::memset(newCount, 0, sizeof newCount);
    std::memset(newRow, 0, sizeof newRow);
    execDisable = 0;
    loadedCount = 0;
    iconTex = -1;
    for (s32& p : texPage) p = -1;
    layoutRows = 0;
    layoutMain = LOLoad(LAYOUT_MAIN, &layoutRows);
    layoutSub = LOLoad(LAYOUT_SUB);
    cuts = nullptr;
    cutCount = TCLoad(CUT_TABLE, &cuts, nullptr);
    // In the other resource modes the textures are left to asyncRegistLoad.
    if (resMode == RESMODE_INIT) loadTexture(0);
    for (int i = 0; i < HISSATSU_WIN_CTRLS; i++) {
        // The multi window swaps only the page and category controls; the remaining ones use the
        // common table for every window type.
        const CtrlFiles& f = (winType == TYPE_MULTI && (i == CTRL_PAGE || i == CTRL_CAT)) ? kCtrlFilesMulti[i] : kCtrlFiles[i];
        CSprAnim* s = new CSprAnim;
        s->SSA_alloc(f.n);
        SSALoadSet2(s, 0, f.f[0]);
        for (int k = 1; k < f.n; k++) SSALoadSub(s, k, f.f[k]);
        ctrl[i] = new UtilityKit::CSpriteAnimCtrl;
        ctrl[i]->setSppAddr(s);
        ctrl[i]->setPos(winX, winY);
        ctrl[i]->setOt(ot);
    }
    callback[0] = new CWinCallback(this, &winX, &winY);
    callback[1] = new CWinCallback(this, &setWinX, &setWinY);
    callback[2] = new CWinCallback(this, &infoX, &infoY);
    for (int i = 0; i < 3; i++) ctrl[CTRL_WIN + i]->setCallBackClass(callback[i]);
    for (int i = 0; i < HISSATSU_WIN_CTRLS; i++) ctrl[i]->setAnm(0, i >= 3 && i <= 6, false);
    // The awakening table: the boot's, or the growth container's when the boot left none.
    ownAwake = false;
    // A table that is already present is used as it is, and ownAwake stays false so that term
    // won't clear it.
    if (app_wk.waza_awake_tbl == nullptr) {
        u32 size = 0;
        const u8* blk = static_cast<const u8*>(DCLoad(GROWTH_CONTAINER, -1, &size));
        HissatsuWazaWindow_SetAwake(blk, size);
        ownAwake = true;
    }
}

// Fills texPage in the order of tex_flab, leaving -1 where the label is 0. It empties the loaded
// list first, so a second call before term would forget the pages the first one took.
void stHissatsuWazaWindow::loadTexture(int async) {
    for (s32& p : texPage) p = -1;
    loadedCount = 0;
    for (int i = 0; i < HISSATSU_WIN_TEX; i++) {
        const int label = tex_flab[i];
        if (label == 0) continue;
        // A texture that already has a page is shared and not entered in loaded, so term frees
        // just the pages this window requested itself.
        int p = TEXGetTPageToFlab(label);
        if (p < 0) {
            p = async ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1) : MenuTEXLoad_Alloc(label);
            if (p >= 0 && loadedCount < 24) loaded[loadedCount++] = p;
        }
        texPage[i] = p;
        // Stores the index into texPage, not the page itself.
        if (label == ICON_LABEL) iconTex = i;
    }
}

void stHissatsuWazaWindow::asyncRegistLoad() { loadTexture(1); }

// The null tests let this run even after termSS has removed the controls.
void stHissatsuWazaWindow::asyncPreExec() {
    for (auto* c : ctrl)
        if (c != nullptr && c->getSppAddr() != nullptr) SSATPageMapping(c->getSppAddr());
}

// Nulls each pointer after deleting it, so a repeated call does nothing. The controls go before
// the callbacks because they were given pointers to them.
void stHissatsuWazaWindow::termSS() {
    for (auto*& c : ctrl) {
        if (c == nullptr) continue;
        c->rel();
        delete c;
        c = nullptr;
    }
    for (auto*& cb : callback) {
        delete cb;
        cb = nullptr;
    }
}

void stHissatsuWazaWindow::term() {
    termSS();
    for (int i = 0; i < loadedCount; i++) TEXFree(loaded[i]);
    loadedCount = 0;
    delete newSprAnim;
    newSprAnim = nullptr;
    // Turns the mark methods into no-ops now that their sprite is gone.
    newOn = 0;
    // the boot's table stays for the match
    if (ownAwake) {
        app_wk.waza_awake_tbl = nullptr;
        app_wk.waza_awake_num = 0;
        Savedata_SetMaster();
        ownAwake = false;
    }
}

// A value of -1 keeps the current mode, type or depth; side has no such value and is always taken
// over. Sprites chosen in init are not reloaded for a new type.
void stHissatsuWazaWindow::reset(MODE mode, WINSIDE side, TYPE type, DEPTH_MODE depth) {
    if (mode != -1) editMode = mode;
    if (type != -1) winType = type;
    if (depth != -1) depthMode = depth;
    winSide = side;
}

// Stores a copy, so moves set in the window change pages[] and not the caller's object. The def
// pointer is shared with the caller and must stay valid while the page is in use.
void stHissatsuWazaWindow::registPage(stHissatsuWazaData* data) {
    if (pageCount >= HISSATSU_WIN_PAGES) {
        cprintf("stHissatsuWazaWindow: page %d refused, the window holds %d\n", pageCount + 1, HISSATSU_WIN_PAGES);
        return;
    }
    pages[pageCount++] = *data;
}

// Tells whether the player can fuse at all; inFusion tells whether a fused form is selected at the
// moment.
bool stHissatsuWazaWindow::hasFusion(const stHissatsuWazaData& d) const {
    return d.def != nullptr && (d.def->flags & PLY_CORV_ANY) != 0;
}

bool stHissatsuWazaWindow::inFusion() const {
    const stHissatsuWazaData& d = pages[page];
    return d.def != nullptr && GetCTranceLevel(d.def) > 0;
}

// The table holds four groups of six: depthMode selects the half, editMode the group within it,
// and k (0 to 5) the entry. With DEPTH_LIST as 0, editing and k = 3 read helpID[9], which is 882.
int stHissatsuWazaWindow::help(int k) const { return helpID[(depthMode ? 12 : 0) + (editMode ? 6 : 0) + k]; }

// Frees the other forms' faces and puts the definition back in the form it was built with.
void stHissatsuWazaWindow::leavePage(stHissatsuWazaData& d) {
    if (d.def == nullptr) return;
    // The built form's face is kept and the other two are released. With now = 0 and formPage {12,
    // 15, 0}, page 15 is freed, 12 stays and the empty third entry is skipped.
    const int now = GetNowCTranceLevel(d.def);
    for (int s = 0; s < 3; s++) {
        if (s == now) continue;
        if (d.formPage[s] > 0) TEXFree(d.formPage[s]);
        d.formPage[s] = 0;
    }
    // Needed because the user may have switched forms while browsing, and the definition is shared
    // with code outside the window.
    SetCTranceLevel(d.def, now);
    d.facePage = d.def->serial;
}

// Switches at once, unlike pageNext, which waits for the end of exec. An index out of range keeps
// the current page but still prepares it again.
void stHissatsuWazaWindow::setPage2(int p) {
    // 1.
    if (pageShown >= 0 && page < pageCount) leavePage(pages[page]);
    // 2.
    if (p >= 0 && p < pageCount) page = p;
    // Drops a pending page change, which would otherwise override this one in the next exec.
    pageNext = -1;
    if (page >= pageCount) return;
    stHissatsuWazaData& d = pages[page];
    // 3.
    helpId = hasFusion(d) ? 880 : 879;
    // 4.
    d.faceReq = d.faceLoading = 0;
    // Cleared before the current face is entered, so that leavePage never frees a page number left
    // over from earlier use.
    d.formPage[0] = d.formPage[1] = d.formPage[2] = 0;
    d.formPage[GetNowCTranceLevel(d.def)] = d.facePage;
    const int sel = GetCTranceLevel(d.def);
    // Form 0 has no partner; fused forms count from 1 while the partner lookup counts from 0,
    // hence sel - 1.
    d.partnerId = sel > 0 ? GetCorvalenPlyID(d.playerId, sel - 1) : 0;
    d.createWazList();
    d.faceReq = hasFusion(d) ? 1 : 0;
}

// Only files the request; the opening animation starts when exec next updates modeSwitch. The
// argument is ignored.
void stHissatsuWazaWindow::setOpen(bool) {
    modeSwitch.lNextMode = SEL_OPEN;
    modeSwitch.lNextParam = 0;
}

// Also true while the opening and closing animations run.
bool stHissatsuWazaWindow::isOpen() const { return modeSwitch.lMode != SEL_CLOSED; }

// ---- exec ------------------------------------------------------------------------------------

void stHissatsuWazaWindow::exec() {
    // 1.
    modeSwitch.update();
    // 2.
    pulse = (pulse + 1) % 45;
    // 45 steps of 4 degrees cover half a sine wave, so the value rises from 0 to about 1 near step
    // 22 and falls back without going negative.
    pulseValue = std::sin(2.0f * 3.14159265f * f32(pulse) * 4.0f / 360.0f);
    // Mode, count and parameter are read once after the update, so requests made further down take
    // effect in a later call.
    const int mode = modeSwitch.lMode;
    const bool first = modeSwitch.lCount == 0;
    const int param = modeSwitch.lParam;
    const bool havePage = page >= 0 && page < pageCount;
    // 3.
    if (mode != SEL_CLOSED && havePage) {
        // Runs in every mode but the closed one, so the faces of fused forms can keep arriving
        // during animations too.
        pages[page].registCorvFaceTex();
        if ((mode == SEL_CHAR || mode == SEL_WAZATYPE) && IsButtonPushed_CTrance(user) && pages[page].acceptCTrance() == 1)
            SNDSeSysOK(-1);
    }
    // 4.
    const int anm = (winType + winSide) * 2;
    // Restarts the control on the mode's first call, then moves and draws it. The end is not
    // reported on that first call, so a transition lasts at least two calls.
    auto animated = [&](int c, int a, bool reverse) {
        if (first) ctrl[c]->setAnm(a, false, reverse);
        ctrl[c]->setPos(0, 0);
        ctrl[c]->update(false);
        ctrl[c]->draw();
        return !first && ctrl[c]->isAnmEnd();
    };
    auto next = [&](int m, int p) {
        modeSwitch.lNextMode = m;
        modeSwitch.lNextParam = p;
    };
    switch (mode) {
    case SEL_CLOSED: return;
    case SEL_OPEN:
        if (first) NotifyNew_checkAttachCategory();
        if (animated(CTRL_WIN, anm, false)) next(SEL_WAZATYPE, 0);
        break;
    case SEL_CLOSE:
        if (animated(CTRL_WIN, anm, true)) {
            // Restores the player's form and frees the extra faces; pageShown = -1 then keeps
            // setPage2 from leaving the same page a second time.
            if (havePage) leavePage(pages[page]);
            pageShown = -1;
            next(SEL_CLOSED, 0);
        }
        break;
    case SEL_CHAR: Selmode_CHAR(); break;
    case SEL_WAZATYPE: Selmode_WAZATYPE(); break;
    case SEL_WAZASEL: Selmode_WAZASEL(); break;
    case SEL_SET_OPEN:
        // Row marks are removed while the list slides in; Selmode_WAZASET puts them back on its
        // first call.
        if (first && newOn)
            for (int s = 4; s < NEW_SLOTS; s++) newSprAnim->EndSsa(s);
        if (animated(CTRL_SET, anm, false)) next(SEL_WAZASET, 0);
        break;
    case SEL_WAZASET: Selmode_WAZASET(); break;
    case SEL_SET_CLOSE:
        if (first && newOn)
            for (int s = 4; s < NEW_SLOTS; s++) newSprAnim->EndSsa(s);
        // Parameter 0 means a move was chosen and plays the closing animation; 1 means cancelled
        // and runs the opening animation backwards.
        if (animated(CTRL_SET, param == 0 ? anm + 1 : anm, param != 0)) next(SEL_WAZASEL, 0);
        break;
    case SEL_INFO_OPEN:
    case SEL_INFO2_OPEN:
        helpId = help(4);
        // mode + 1 relies on the OPEN, running and CLOSE values of each information mode being
        // consecutive. The parameter is passed along so that closing knows where to return.
        if (animated(CTRL_INFO, anm, false)) next(mode + 1, param);
        break;
    case SEL_INFO:
    case SEL_INFO2:
        if (!execDisable && IsButtonPushed_Cancel(user)) {
            SNDSeSysCANCEL(-1);
            next(mode + 1, param);
        }
        break;
    case SEL_INFO_CLOSE:
    case SEL_INFO2_CLOSE:
        // Parameter 0 returns to the candidate list, any other value to the level selection.
        if (animated(CTRL_INFO, anm + 1, false)) next(param == 0 ? SEL_WAZASET : SEL_WAZASEL, 0);
        break;
    default: break;
    }
    // 5.
    for (int c : {CTRL_PAGE, CTRL_CAT})
        if (ctrl[c]->getAnm() != 0 && ctrl[c]->isAnmEnd()) ctrl[c]->setAnm(0, false, false);
    // 6.
    if (newOn && newSprAnim != nullptr) newSprAnim->Exec(32, 0);
    // 7.
    if (pageNext != -1) {
        if (havePage) leavePage(pages[page]);
        pageShown = page = pageNext;
        pageNext = -1;
        stHissatsuWazaData& d = pages[page];
        if (hasFusion(d)) {
            d.faceReq = 1;
            const int now = GetNowCTranceLevel(d.def);
            // A player built in a fused form is shown in that form from the start.
            if (now != 0) SetCTranceLevel(d.def, now);
        }
        d.createWazList();
        NotifyNew_checkAttachCategory();
    }
}

// Keeps the category if the new page has moves in it, otherwise takes the next one that does. From
// category 2 the order is 2, 3, 0, 1; a page without moves leaves it unchanged.
void stHissatsuWazaWindow::changeWazaType(int p) {
    if (p < 0 || p >= pageCount) return;
    const stHissatsuWazaData& d = pages[p];
    for (int i = 0; i < HISSATSU_CATEGORIES; i++) {
        const int c = (category + i) % HISSATSU_CATEGORIES;
        if (d.num[c][0] || d.num[c][1] || d.num[c][2] || d.num[c][3]) {
            category = c;
            return;
        }
    }
}

void stHissatsuWazaWindow::Selmode_CHAR() {
    // 1.
    if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return;
    // 2.
    if (pageCount <= 1) {
        modeSwitch.lNextMode = SEL_WAZATYPE;
        return;
    }
    // 3.
    helpId = help(hasFusion(pages[page]) ? 5 : 0);
    if (execDisable) return;
    if (IsButtonPushed_Cancel(user)) {
        // 4.
        SNDSeSysCANCEL(-1);
        modeSwitch.lNextMode = SEL_CLOSE;
    } else if (rep(user, PAD_LEFT) || rep(user, PAD_RIGHT)) {
        // 5, 6.
        const bool left = rep(user, PAD_LEFT);
        // Wraps at both ends: with three pages, left from 0 gives 2 and right from 2 gives 0.
        pageNext = left ? (page - 1 < 0 ? pageCount - 1 : page - 1) : (page + 1 >= pageCount ? 0 : page + 1);
        // A running animation is not restarted, so quick repeats still turn pages without making
        // it stutter.
        if (ctrl[CTRL_PAGE]->isAnmEnd()) ctrl[CTRL_PAGE]->setAnm(left ? 1 : 2, false, false);
        // Called with the coming page, since page itself doesn't change until the end of exec.
        changeWazaType(pageNext);
        SNDSeSysCLICK(-1);
    } else if (trg(user, PAD_DOWN) || IsButtonPushed_OK(user)) {
        // 7.
        if (IsButtonPushed_OK(user)) SNDSeSysOK(-1);
        else SNDSeSysCLICK(-1);
        modeSwitch.lNextMode = SEL_WAZATYPE;
    }
}

void stHissatsuWazaWindow::Selmode_WAZATYPE() {
    // 1.
    if (page >= pageCount) return;
    stHissatsuWazaData& d = pages[page];
    helpId = help(hasFusion(d) ? 5 : 1);
    // No level is selected while categories are browsed; OK picks one below.
    level = -1;
    if (execDisable) return;
    // 2.
    if (IsButtonPushed_Cancel(user)) {
        SNDSeSysCANCEL(-1);
        modeSwitch.lNextMode = SEL_CLOSE;
        return;
    }
    // 3.
    if (trg(user, PAD_UP) && pageCount > 1) {
        SNDSeSysCLICK(-1);
        modeSwitch.lNextMode = SEL_CHAR;
        return;
    }
    // 4.
    const int was = category;
    // A fresh press wraps around and is tested before the repeat, which stops at the ends. Holding
    // right from category 2 halts at 3, and pressing again goes to 0.
    if (trg(user, PAD_LEFT)) {
        category = category == 0 ? 3 : category - 1;
        ctrl[CTRL_CAT]->setAnm(1, false, false);
    } else if (trg(user, PAD_RIGHT)) {
        category = category == 3 ? 0 : category + 1;
        ctrl[CTRL_CAT]->setAnm(2, false, false);
    } else if (rep(user, PAD_LEFT) || rep(user, PAD_RIGHT)) {
        const bool left = rep(user, PAD_LEFT);
        category = std::clamp(category + (left ? -1 : 1), 0, 3);
        if (category != was && ctrl[CTRL_CAT]->isAnmEnd()) ctrl[CTRL_CAT]->setAnm(left ? 1 : 2, false, false);
    }
    // 5.
    if (category != was) {
        SNDSeSysCLICK(-1);
        NotifyNew_checkAttachCategory();
    }
    // 6.
    if (IsButtonPushed_OK(user)) {
        // Categories 0 and 3 start at the lowest selectable level. Categories 1 and 2 prefer level
        // 3 if it holds a move, else end on the highest selectable one: with levels 0 and 2
        // filled, level becomes 2.
        int lv = -1;
        for (int l = 0; l < HISSATSU_LEVELS; l++) {
            if (!isEnableSelect(l)) continue;
            lv = l;
            if (category == 0 || category == 3) break;
            if (d.id[category][3][0] != 0) {
                lv = 3;
                break;
            }
        }
        if (lv < 0) {
            SNDSeSysBAD(-1);
        } else {
            level = lv;
            SNDSeSysOK(-1);
            modeSwitch.lNextMode = SEL_WAZASEL;
        }
    }
}

// In the normal form a level needs at least one move. In a fused form the shown slot must also be
// filled, because there the moves can be viewed but not replaced.
bool stHissatsuWazaWindow::isEnableSelect(int l) const {
    if (page >= pageCount || l < 0 || l > 3) return false;
    const stHissatsuWazaData& d = pages[page];
    if (d.num[category][l] == 0) return false;
    if (d.def == nullptr || GetCTranceLevel(d.def) <= 0) return true;
    const int shown = (category == 1 || category == 2) ? d.setView[category][3] : d.setView[category][l];
    return shown != 0;
}

// Categories 1 and 2 have one slot for all their levels, kept in column 3, whatever level is. The
// pointer leads into the table passed in, so writing through it changes the page.
s32* stHissatsuWazaWindow::slotCell(s32 (*tbl)[4]) {
    const int l = (category == 1 || category == 2) ? 3 : level;
    return l >= 0 && l < 4 ? &tbl[category][l] : nullptr;
}

void stHissatsuWazaWindow::Selmode_WAZASEL() {
    stHissatsuWazaData& d = pages[page];
    // 1.
    if (modeSwitch.lCount == 0) NotifyNew_checkAttachLevel();
    // 2.
    helpId = inFusion() ? helpID[14] : help(2);
    if (execDisable) return;
    // 3.
    if (category == 0 || category == 3) {
        const int was = level;
        if (trg(user, PAD_UP)) {
            int l = level;
            for (int i = 0; i < 4; i++) {
                // Adding 3 modulo 4 steps back by one, so 0 goes to 3. Four steps lead back to the
                // starting level, which stays selected if no other can be chosen.
                l = (l + 3) % 4;
                if (isEnableSelect(l)) break;
            }
            if (isEnableSelect(l)) level = l;
        } else if (trg(user, PAD_DOWN)) {
            int l = level;
            for (int i = 0; i < 4; i++) {
                l = (l + 1) % 4;
                if (isEnableSelect(l)) break;
            }
            if (isEnableSelect(l)) level = l;
        } else if (rep(user, PAD_UP)) {
            // A held key searches towards the end without wrapping and leaves level alone if
            // nothing selectable is found.
            int l = level - 1;
            while (l >= 0 && !isEnableSelect(l)) l--;
            if (l >= 0) level = l;
        } else if (rep(user, PAD_DOWN)) {
            int l = level + 1;
            while (l <= 3 && !isEnableSelect(l)) l++;
            if (l <= 3) level = l;
        }
        if (level != was) SNDSeSysCLICK(-1);
    }
    // 4.
    if (IsButtonPushed_Status(user)) {
        // Fused forms read setView, so the move inspected is the one on display.
        const s32* cell = slotCell(inFusion() ? d.setView : d.set);
        if (cell != nullptr && *cell != 0) {
            SNDSeSysOK(-1);
            modeSwitch.lNextMode = SEL_INFO2_OPEN;
            modeSwitch.lNextParam = 1;
        } else {
            SNDSeSysBAD(-1);
        }
    } else if (IsButtonPushed_Cancel(user)) {
        // 5.
        SNDSeSysCANCEL(-1);
        modeSwitch.lNextMode = SEL_WAZATYPE;
    } else if (IsButtonPushed_Setting(user)) {
        // 6.
        if (editMode == MODE_VIEW) return;
        s32* cell = slotCell(d.set);
        if (inFusion() || cell == nullptr) {
            SNDSeSysBAD(-1);
        } else if (*cell != 0) {
            *cell = 0;
            // The lists and shown slots are rebuilt at once to reflect the emptied slot.
            d.createWazList();
            SNDSeSysCANCEL(-1);
        } else {
            SNDSeSysBAD(-1);
        }
    } else if (IsButtonPushed_OK(user)) {
        // 7.
        if (depthMode == DEPTH_LIST && !inFusion()) {
            SNDSeSysOK(-1);
            modeSwitch.lNextMode = SEL_SET_OPEN;
            // The cursor must start at the top, as the positions from an earlier list may lie
            // outside the new one.
            candSel = candTop = candRow = 0;
            makeSelWazaList();
        } else {
            SNDSeSysBAD(-1);
        }
    }
}

// Categories 0 and 3 offer the moves of the selected level alone; 1 and 2 join all four levels in
// order because they share a slot. Moves beyond HISSATSU_WIN_CAND are reported and left out.
void stHissatsuWazaWindow::makeSelWazaList() {
    candCount = 0;
    const stHissatsuWazaData& d = pages[page];
    auto add = [&](int l) {
        for (int i = 0; i < d.num[category][l] && i < HISSATSU_CELL_MAX; i++) {
            const int m = d.id[category][l][i];
            if (m == 0) continue;
            if (candCount >= HISSATSU_WIN_CAND) {
                cprintf("stHissatsuWazaWindow: move %d refused, the list holds %d\n", m, HISSATSU_WIN_CAND);
                return;
            }
            cand[candCount++] = {m, def_of(m), scene_of(m)};
        }
    };
    if (category == 0 || category == 3) {
        if (level >= 0 && level < 4) add(level);
    } else {
        for (int l = 0; l < HISSATSU_LEVELS; l++) add(l);
    }
}

void stHissatsuWazaWindow::Selmode_WAZASET() {
    // Four rows are visible. With six candidates lastTop is 2; with four or fewer it is 0 and the
    // list never scrolls.
    const int rows = std::min(candCount, 4);
    const int lastTop = std::max(candCount - 4, 0);
    // 1.
    helpId = help(3);
    if (modeSwitch.lCount == 0) NotifyNew_checkAttachList();
    if (!execDisable && rows > 0) {
        const int row0 = candRow, top0 = candTop;
        if (trg(user, PAD_DOWN) || rep(user, PAD_DOWN)) {
            // 2, 4.
            const bool fresh = trg(user, PAD_DOWN);
            // Scrolls from the third row so that a further entry stays visible below. With six
            // candidates, selection 2 is row 2, top 0; 3 and 4 raise top to 1 and 2; 5 moves to
            // row 3.
            if (candRow == 2 && candTop < lastTop) {
                candTop++;
            } else if (candRow + 1 < rows) {
                candRow++;
            } else if (fresh) {
                // Only a new press wraps to the top; a held key stops at the last entry.
                candRow = candTop = 0;
            }
        } else if (trg(user, PAD_UP) || rep(user, PAD_UP)) {
            // 3, 4.
            const bool fresh = trg(user, PAD_UP);
            // The mirror case: scrolling up happens on the second row until the first candidate is
            // visible.
            if (candRow == 1 && candTop > 0) {
                candTop--;
            } else if (candRow > 0) {
                candRow--;
            } else if (fresh) {
                // Places the cursor on the last candidate: six candidates give row 3 and top 2,
                // selection 5.
                candRow = rows - 1;
                candTop = lastTop;
            }
        }
        // 5.
        if (candRow != row0 || candTop != top0) {
            NotifyNew_checkAttachList();
            SNDSeSysCLICK(-1);
        }
    }
    // 6.
    candSel = candRow + candTop;
    // 7.
    if (execDisable) return;
    if (IsButtonPushed_Status(user) && candCount > 0) {
        SNDSeSysOK(-1);
        modeSwitch.lNextMode = SEL_INFO_OPEN;
        modeSwitch.lNextParam = 0;
    } else if (IsButtonPushed_OK(user)) {
        s32* cell = slotCell(pages[page].set);
        // The last test also covers an empty list, where both candSel and candCount are 0.
        if (editMode == MODE_VIEW || cell == nullptr || candSel >= candCount) {
            SNDSeSysBAD(-1);
        } else {
            *cell = cand[candSel].id;
            // Refreshes the page before the closing animation, so the chosen move already shows in
            // its slot.
            pages[page].createWazList();
            SNDSeSysOK(-1);
            modeSwitch.lNextMode = SEL_SET_CLOSE;
            modeSwitch.lNextParam = 0;
        }
    } else if (IsButtonPushed_Cancel(user)) {
        SNDSeSysCANCEL(-1);
        modeSwitch.lNextMode = SEL_SET_CLOSE;
        modeSwitch.lNextParam = 1;
    }
}

// ---- new marks -------------------------------------------------------------------------------

void stHissatsuWazaWindow::NotifyNew_Enable() {
    // Starts with all bits clear; NotifyNew_Set then adds the new moves. The marks appear once one
    // of the checkAttach methods runs.
    newBits = static_cast<u8*>(gwork_alloc(HISSATSU_NEW_BYTES, 4));
    std::memset(newBits, 0, HISSATSU_NEW_BYTES);
    newSprAnim = new CSprAnim;
    newSprAnim->SSA_alloc(NEW_SLOTS);
    SSASetTPage(newSprAnim, NEW_SET);
    int size = 0;
    u8* data = SSALoadSub(NEW_FILE, &size);
    // All slots share one data block, and each can play on its own.
    for (int s = 0; s < NEW_SLOTS; s++) newSprAnim->SSA_load_data(s, data, size);
    newOn = 1;
}

// Bit id & 31 of the 32-bit word id >> 5, the words big-endian as the save keeps them.
void stHissatsuWazaWindow::NotifyNew_Set(int move) {
    if (newBits == nullptr || move < 0 || move >= HISSATSU_NEW_BYTES * 8) return;
    // Move 37 is word 1, bit 5: mask 0x20 in the word at byte 4, which big-endian order places in
    // byte 7.
    u8* w = newBits + 4 * (move >> 5);
    put_be32(w, get_be32(w) | (1u << (move & 31)));
}

bool stHissatsuWazaWindow::NotifyNew_Is(int move) const {
    if (newBits == nullptr || move < 0 || move >= HISSATSU_NEW_BYTES * 8) return false;
    return (get_be32(newBits + 4 * (move >> 5)) >> (move & 31)) & 1u;
}

// Counts the new moves this player can learn by category and level, then rebuilds the category
// marks and, through NotifyNew_checkAttachLevel, the row marks. It must run again whenever the
// page or category changes.
void stHissatsuWazaWindow::NotifyNew_checkAttachCategory() {
    if (!newOn || page >= pageCount) return;
    std::memset(newCount, 0, sizeof newCount);
    const int player = pages[page].playerId;
    for (int m = 1; m <= HISSATSU_NEW_LAST; m++) {
        if (!NotifyNew_Is(m) || !learns(m, player)) continue;
        const u8* s = scene_of(m);
        const u8* d = def_of(m);
        if (s == nullptr || d == nullptr) continue;
        int c = s32(get_be32(s));
        // Categories other than 1, 2 and 3 are counted under 0.
        if (c != 1 && c != 2 && c != 3) c = 0;
        const int tier = s16(get_be16(d));
        // The stored order is reversed: tier 3 counts in column 0 and tier 0 in column 3. Tiers
        // outside 0 to 3 are not counted.
        if (tier >= 0 && tier <= 3) newCount[c][3 - tier]++;
    }
    for (int s = 0; s < NEW_SLOTS; s++) newSprAnim->EndSsa(s);
    for (int c = 0; c < 4; c++)
        if (newCount[c][0] > 0 || newCount[c][1] > 0 || newCount[c][2] > 0 || newCount[c][3] > 0)
            newSprAnim->PlaySsa(c, ot + 1, 852, 0, NEW_PLAY, nullptr);
    NotifyNew_checkAttachLevel();
}

// Uses the counts left by NotifyNew_checkAttachCategory and restarts slots 4 to 7 for the current
// category.
void stHissatsuWazaWindow::NotifyNew_checkAttachLevel() {
    if (!newOn) return;
    for (int s = 4; s < NEW_SLOTS; s++) newSprAnim->EndSsa(s);
    std::memset(newRow, 0, sizeof newRow);
    for (int i = 0; i < 4; i++) {
        if (newCount[category][i] <= 0) continue;
        if (category == 1 || category == 2) {
            // One mark stands for all levels here, as the category has a single row; the break
            // avoids starting it twice.
            newSprAnim->PlaySsa(4, ot + 1, 852, 0, NEW_PLAY, nullptr);
            newRow[0]++;
            break;
        }
        if (category == 3) {
            // Category 3 shows no mark for column 0, and its columns 1 to 3 move up one row:
            // column 1 uses slot 4 and newRow[0].
            if (i < 1) continue;
            newSprAnim->PlaySsa(i + 3, ot + 1, 852, 0, NEW_PLAY, nullptr);
            newRow[i - 1]++;
        } else {
            newSprAnim->PlaySsa(i + 4, ot + 1, 852, 0, NEW_PLAY, nullptr);
            newRow[i]++;
        }
    }
    // Brings back the category marks that NotifyNew_checkAttachList hides.
    for (int s = 0; s < 4; s++) newSprAnim->ShowSsa(s, true);
}

void stHissatsuWazaWindow::NotifyNew_checkAttachList() {
    if (!newOn) return;
    for (int s = 4; s < NEW_SLOTS; s++) newSprAnim->EndSsa(s);
    // Marks follow the visible rows, not the candidates, so this must run again after each scroll.
    // With candTop = 2, row 0 checks candidate 2 and uses slot 4.
    for (int r = 0; r < 4 && candTop + r < candCount; r++)
        if (NotifyNew_Is(cand[candTop + r].id)) newSprAnim->PlaySsa(r + 4, ot + 1, 852, 0, NEW_PLAY, nullptr);
    // Hides the category marks without ending them, so they can reappear when the list closes.
    for (int s = 0; s < 4; s++) newSprAnim->ShowSsa(s, false);
}
