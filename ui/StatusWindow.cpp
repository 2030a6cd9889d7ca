// The player status window's pages and logic: snapshots of players, the page flip that waits for
// the room's texture queue, the TP gauge animation, ranks, effects and the fusion-form button.
#include "ui/StatusWindow.h"

#include <algorithm>
#include <cstring>

#include "app/appli.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "colli/Math.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchinfo.h"
#include "match/waza.h"
#include "platform/endian.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/match_gui.h"
#include "ui/HelpBar.h"
#include "ui/SprAnim.h"

namespace {

// Holds snapshots of players as pages and runs the window that flips between them. After init,
// pages are added with registPage and chosen with initPage, setPage or the two change calls, which
// only file a request in reqPage. exec carries the request out once the texture queue is idle,
// making it curPage, and then advances the form button, the TP gauge and the effects. In both
// fields -1 means none. The fusion form selected lives in the flags of the PLAYER_DEF a page
// points to, not in the page, so it is shared with whoever else reads that definition.
constexpr u32 PLY_CORV1 = 0x01000000u;
constexpr u32 PLY_CORV2 = 0x02000000u;
constexpr u32 PLY_SEL1 = 0x04000000u;
constexpr u32 PLY_SEL2 = 0x08000000u;
constexpr u32 PLY_WAZA407 = 0x10000000u;
constexpr u32 PLY_FUSED = 0x00200000u;
constexpr int FACE_PAGE_FIRST = 80;
constexpr int FACE_PAGE_END = 422;
constexpr int CHANGE_HOLD = 15;     // frames a page request is kept
constexpr f32 TP_STEP = 0.025f;     // 40 frames a gauge animation
constexpr int HELP_CTRANCE = 890;
constexpr int PROG_CARAVAN = 492;
// The saved byte pairs (value, limit) by display order.
constexpr int kParmAt[stStatusData::PARM_NUM] = {10, 14, 18, 16, 20, 12};
// Move-setting entries of each category bit.
constexpr struct {
    int entry;
    s32 bit;
} kMoveBits[] = {{0, 1}, {1, 1}, {2, 1}, {16, 1}, {4, 2}, {8, 4}, {12, 8}, {13, 8}, {14, 8}};

// Indices into ctrl; the rows of kCtrlFiles follow the same order, so a change here needs the same
// change there.
enum { CTRL_FRAME, CTRL_RANK, CTRL_BAR, CTRL_3, CTRL_4, CTRL_ARROW, CTRL_ITEM_A, CTRL_ITEM_B, CTRL_ITEM_EFF };

// Gives the saved player as raw bytes, or null for an id outside the save. Its 32-bit fields are
// big-endian and are read with get_be32.
const u8* saved_record(int id) {
    return id >= 0 && id < int(SAVEDATA_PLAYERS) ? reinterpret_cast<const u8*>(Savedata_getPlayerData(id)) : nullptr;
}

bool is_staff(int id) { return UtilityKit::isManager(id) || UtilityKit::isKantoku(id); }

}  // namespace

s32 StatusWindow_Rank(int value) { return MI_cnv_param2rank(value); }

// Collects one bit per category that has at least one move set, so entries 1 and 4 filled give 1 |
// 2 = 3. With noAvatar, moves of the avatar group do not count. An id outside the save gives 0.
s32 StatusWindow_MoveKinds(int playerId, bool noAvatar) {
    if (playerId < 0 || playerId >= int(SAVEDATA_PLAYERS)) return 0;
    const be<s16>* set = g_Savedata_Usr.wazaset[playerId];
    s32 bits = 0;
    for (const auto& m : kMoveBits) {
        const int move = set[m.entry];
        if (move == 0) continue;
        if (noAvatar && WAZIsAvatarGroup(move)) continue;
        bits |= m.bit;
    }
    return bits;
}

// ---- stStatusData ----------------------------------------------------------------------------

void stStatusData::init(PLAYER_DEF* d, int kind) {
    // 1.
    moveKinds = itemFlags = 0;
    const int id = d->ply_id;
    const PLAYER_DEF* master = UtilityKit::getPlayerDefAddrBase(id);
    // Staff get only an id and a face; everything else stays zero from the clear.
    if (is_staff(id)) {
        // 2.
        std::memset(this, 0, sizeof *this);
        playerId = id;
        facePage = s16(s32(d->serial));
    } else if (kind == 0) {
        // 3.
        std::memset(this, 0, sizeof *this);
        playerId = id;
        element = d->element;
        facePage = s16(s32(d->serial));
        if (master != nullptr) {
            iconKind = master->org_team_id;
            positionRow = master->position;
        }
        // A rate of 1 means that no gauge animation is running.
        tpRate = 1.0f;
    } else {
        // 4.
        playerId = id;
        facePage = s16(s32(d->serial));
        element = d->element;
        positionRow = d->position;
        iconKind = master != nullptr ? s32(master->org_team_id) : 0;
        const u8* r = saved_record(id);
        if (r != nullptr) {
            for (int p = 0; p < PARM_NUM; p++) {
                value[p] = r[kParmAt[p]];
                max[p] = r[kParmAt[p] + 1];
            }
            // Present and previous values start out equal, so the gauge has nothing to animate on
            // first display.
            tp = tpMaxShown = tpPrev = tpMaxPrev = r[8];
            tpCap = r[9];
            level = s16(s32(get_be32(r + 36)));
            levelPoints = s16(s32(get_be32(r + 40)));
            const u32 f = get_be32(r);
            // Kind 3 always gives 1. Otherwise bit 0 is tested before bit 1, so saved flags of 3
            // give 2, flags of 2 give 0 and flags of 0 give 1.
            mark = kind == 3 ? 1 : (f & 1u) ? 2 : (f & 2u) ? 0 : 1;
            if (kind != 3 || Savedata_ChkPlayerFlag(id, 2)) {
                // The three bits are cleared before they are set again from the save, so one that
                // the save no longer has does not linger in the definition.
                u32 fl = d->flags & ~(PLY_CORV1 | PLY_CORV2 | PLY_WAZA407);
                if (f & 0x10u) fl |= PLY_CORV1;
                if (f & 0x20u) fl |= PLY_CORV2;
                if (f & 0x40u) fl |= PLY_WAZA407;
                d->flags = fl;
            }
        }
        moveKinds = StatusWindow_MoveKinds(id, false);
        moveKindsNoAvatar = StatusWindow_MoveKinds(id, true);
        tpRate = 1.0f;
    }
    // 5. A partner id matching neither slot shows the own form.
    formPage[0] = formPage[1] = formPage[2] = 0;
    d->flags = d->flags & ~(PLY_SEL1 | PLY_SEL2);
    trance = 0;
    if (d->flags & PLY_FUSED) {
        // Finds which of the two partners the player is fused with. A match at i = 1 gives trance
        // 2 and selects PLY_SEL2; slot 0 stands for the player's own form.
        for (int i = 0; i < 2; i++)
            if (GetCorvalenPlyID(id, i) == d->corv_ply_id) {
                trance = s16(i + 1);
                d->flags = d->flags | (i == 0 ? PLY_SEL1 : PLY_SEL2);
                break;
            }
    }
    // The face page that came with the player belongs to the form he has now. The other slots stay
    // 0, which means not loaded.
    formPage[trance] = facePage;
    // 6.
    faceLabel = d->face_tex;
    // The pointer is kept, not a copy, so the definition must outlive the page.
    def = d;
}

int stStatusData::selectedSlot() const {
    if (def == nullptr) return 0;
    if (def->flags & PLY_SEL1) return 1;
    if (def->flags & PLY_SEL2) return 2;
    return 0;
}

void stStatusData::resetCTranceSel() {
    if (def != nullptr) def->flags = def->flags & ~(PLY_SEL1 | PLY_SEL2);
}

// Queues faces for the forms other than the present one, whose page init already supplied. The
// queue is started once, after all entries are in. It needs def to be set, so init must have run.
void stStatusData::loadCTranceTex() {
    for (int slot = 0; slot < 3; slot++) {
        if (slot == trance) continue;
        int label = 0;
        if (slot == 0) {
            if (formPage[0] != 0) continue;
            label = faceLabel;
        } else {
            const int partner = GetCorvalenPlyID(playerId, slot - 1);
            // A partner slot is filled only if the definition has that partner's flag and the id
            // is above 0.
            if (!(def->flags & (slot == 1 ? PLY_CORV1 : PLY_CORV2)) || partner <= 0) continue;
            const PLAYER_DEF* p = UtilityKit::getPlayerDefAddrBase(partner);
            if (p == nullptr) continue;
            label = p->face_tex;
        }
        // The search is limited to the range of face pages. If no page is free or the load entry
        // fails, the slot stays 0.
        int page = TEX_SearchFree(FACE_PAGE_FIRST, FACE_PAGE_END);
        if (page > 0) page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, page);
        formPage[slot] = s16(page > 0 ? page : 0);
    }
    // A fused player starts on the form he is fused into, whatever was selected before; facePage
    // then follows the selection.
    if (trance > 0) def->flags = (def->flags & ~(PLY_SEL1 | PLY_SEL2)) | (trance == 1 ? PLY_SEL1 : PLY_SEL2);
    facePage = formPage[selectedSlot()];
    NSClubroomMenu::ChildMenu_TexSyncLoadStart();
}

// Frees the pages that loadCTranceTex took. The slot at trance is skipped because its page came in
// through init and is not this snapshot's to free. Zeroing the others makes a second call harmless
// and lets them be loaded again.
void stStatusData::freeForms() {
    for (int slot = 0; slot < 3; slot++) {
        if (slot == trance || formPage[slot] <= 0) continue;
        TEXFree(formPage[slot]);
        formPage[slot] = 0;
    }
    facePage = formPage[trance];
}

// ---- stStatusWindow --------------------------------------------------------------------------

void stStatusWindow::initState(int layer) {
    offsetX = offsetY = 0;
    ot = layer;
    curPage = reqPage = -1;
    pageCount = 0;
    changeCount = 0;
    flags = 0;
    rankEffParm = barEffParm = itemEffParm = -1;
    winAnm = -1;
    winVariant = 0;
    keepHelpBar = tranceOff = showMark = false;
    tpMaxNew = 0;
    user = app_wk.user_pad[0];
    effSprAnim = nullptr;
    effCallback = nullptr;
    effParm = -1;
    effPlaying = false;
    layoutMain = layoutGuide = nullptr;
    layoutRows = 0;
    cutIcons = cutRanks = cutGuide = cutLabels = cutMisc = nullptr;
    cutIconsCount = cutRanksCount = 0;
    loadedCount = 0;
    for (s32& p : texPage) p = -1;
    for (auto*& cb : ctrlCallback) cb = nullptr;
}

// Falls back to the requested page while none is shown, so callers can read or update a page
// before the flip has taken place. The result is null when neither is a valid index, and callers
// must test for that.
stStatusData* stStatusWindow::page() {
    const int p = curPage >= 0 ? curPage : reqPage;
    return p >= 0 && p < pageCount ? &pages[p] : nullptr;
}

const stStatusData* stStatusWindow::page() const { return const_cast<stStatusWindow*>(this)->page(); }

// Stores a copy, so later changes to data do not reach the page, though both still point to the
// same definition. init sets the count back to 0, so pages are registered after it.
void stStatusWindow::registPage(stStatusData* data) {
    if (pageCount >= STATUS_PAGES) {
        cprintf("stStatusWindow: page %d refused, the window holds %d\n", pageCount + 1, STATUS_PAGES);
        return;
    }
    pages[pageCount++] = *data;
}

// For a valid p, setting curPage first makes setPage treat p as the page on show: it frees the
// page's forms and sets curPage back to -1. What remains is a request that changePageApply carries
// out.
void stStatusWindow::initPage(int p, bool clearSel) {
    curPage = p;
    setPage(p, clearSel);
}

// Files a request and takes the present page off at once, unlike the two change calls, which leave
// it up until the new one is ready. clearSel also drops the selected form of the page taken off
// or, if none was up, of the new one.
void stStatusWindow::setPage(int p, bool clearSel) {
    reqPage = p;
    if (curPage >= 0 && curPage < pageCount) {
        pages[curPage].freeForms();
        if (clearSel) pages[curPage].resetCTranceSel();
        curPage = -1;
    } else if (clearSel && p >= 0 && p < pageCount) {
        pages[p].resetCTranceSel();
    }
    if (p >= 0 && p < pageCount) {
        const int mode = match_setting.game_mode;
        // In these cases the move categories are read again from the save, since the snapshot may
        // be older than the present move set.
        if (IsRoom() || cur_maph == PROG_CARAVAN ||
            (mode != 0 && mode != 1 && mode != 2 && !(match_setting.rule_flags & MS_RULE_ONLINE)))
            pages[p].moveKinds = StatusWindow_MoveKinds(pages[p].playerId, false);
    }
    rankEffParm = barEffParm = itemEffParm = -1;
}

// Wraps from the last page to 0. The shown page stays until changePageApply runs the request, and
// clearing changeCount gives that request its full holding time.
void stStatusWindow::changePageForward() {
    reqPage = curPage + 1 >= pageCount ? 0 : curPage + 1;
    changeCount = 0;
    ctrl[CTRL_ARROW].setAnm(2, false, false);
    rankEffParm = barEffParm = itemEffParm = -1;
}

void stStatusWindow::changePageBack() {
    // Wraps the other way: with 3 pages, going back from 0 requests 2.
    reqPage = curPage - 1 < 0 ? pageCount - 1 : curPage - 1;
    changeCount = 0;
    ctrl[CTRL_ARROW].setAnm(1, false, false);
    rankEffParm = barEffParm = itemEffParm = -1;
}

void stStatusWindow::changePageApply() {
    if (reqPage >= 0 && reqPage != curPage && reqPage < pageCount) {
        // While the queue is busy the request waits, and the return comes before the counter, so
        // waiting does not use up the holding time.
        if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return;
        if (curPage >= 0) {
            // The old page gives up its form textures before the new one loads its own, so the
            // freed pages can be used again.
            pages[curPage].freeForms();
            pages[curPage].resetCTranceSel();
        }
        stStatusData& n = pages[reqPage];
        if (!tranceOff) n.loadCTranceTex();
        curPage = reqPage;
        if (!keepHelpBar) HelpBar_SetTextID(isCTrance() && !tranceOff ? HELP_CTRANCE : -1);
    }
    // The count is tested before it is raised: starting from 0, the sixteenth call that gets here
    // drops the request.
    if (changeCount >= CHANGE_HOLD) reqPage = -1;
    changeCount++;
}

void stStatusWindow::setViewHelp(bool show, bool second) {
    flags = show ? (flags | FLAG_HELP) : (flags & ~FLAG_HELP);
    flags = second ? (flags | FLAG_HELP_SECOND) : (flags & ~FLAG_HELP_SECOND);
}

// The flag is stored inverted, so the zeroed flags of a new window show the arrows.
void stStatusWindow::setArrowDraw(bool draw) {
    flags = draw ? (flags & ~FLAG_ARROW_HIDE) : (flags | FLAG_ARROW_HIDE);
}

// The low bits of flags hold one hide bit per parameter. startParmEff and endParmEff set and clear
// the same bits.
void stStatusWindow::setNoDrawRankAlphabet(stStatusData::PARM p, bool hide) {
    flags = hide ? (flags | (1u << p)) : (flags & ~(1u << p));
}

bool stStatusWindow::arrowsShown() const { return !(flags & FLAG_ARROW_HIDE) && pageCount > 1; }

bool stStatusWindow::isCTrance() const {
    const stStatusData* d = page();
    return d != nullptr && d->def != nullptr && (d->def->flags & (PLY_CORV1 | PLY_CORV2)) != 0;
}

// Steps to the next available form when the button is pushed. It does nothing while textures load,
// while the window closes or when the player has no partner form.
void stStatusWindow::acceptCTrance() {
    stStatusData* d = page();
    if (d == nullptr || d->def == nullptr) return;
    if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded() || tranceOff || !isCTrance()) return;
    if (!IsButtonPushed_CTrance(user) || winAnm == 2) return;
    const int sel = d->selectedSlot();
    int slot = sel;
    // Goes round 0, 1, 2 and skips partners without a flag; the own form is always accepted. From
    // 0 with only PLY_CORV2 set, slot 1 is passed over and slot 2 is taken.
    for (int i = 0; i < 3; i++) {
        slot = (slot + 1) % 3;
        if (slot == 0) break;
        if (d->def->flags & (slot == 1 ? PLY_CORV1 : PLY_CORV2)) break;
    }
    if (slot != sel) {
        d->facePage = d->formPage[slot];
        d->def->flags = (d->def->flags & ~(PLY_SEL1 | PLY_SEL2)) | (slot == 1 ? PLY_SEL1 : slot == 2 ? PLY_SEL2 : 0u);
    }
    SNDSeSysOK(-1);
}

s32 stStatusWindow::GetRank(int parm) const {
    const stStatusData* d = page();
    return d != nullptr && parm >= 0 && parm < stStatusData::PARM_NUM ? StatusWindow_Rank(d->value[parm]) : 0;
}

// An item boost raises the displayed rank by one step and leaves the stored value as it is.
// GetRank gives the rank without it.
s32 stStatusWindow::shownRank(int parm) const {
    const stStatusData* d = page();
    if (d == nullptr || parm < 0 || parm >= stStatusData::PARM_NUM) return 0;
    return GetRank(parm) + ((d->itemFlags & (stStatusData::ITEM_BOOST0 << parm)) ? 1 : 0);
}

// One frame of the window. The frame animation runs even when no page is up; the steps after the
// page flip need one, and a page that flips in here is already advanced in the same call.
void stStatusWindow::exec() {
    // 1.
    if (winAnm != -1) {
        ctrl[CTRL_FRAME].update(false);
        ctrl[CTRL_FRAME].draw();
        // State 2 is the closing animation. Its page is released only when the animation has
        // ended, so the contents stay up until then.
        if (winAnm == 2 && curPage >= 0 && ctrl[CTRL_FRAME].isAnmEnd()) {
            pages[curPage].freeForms();
            if (!keepHelpBar) HelpBar_SetTextID(-1);
            curPage = -1;
            showMark = false;
        }
    }
    // 2.
    changePageApply();
    if (curPage < 0) return;
    stStatusData& d = pages[curPage];
    // 3.
    acceptCTrance();
    // The press animations 1 and 2 play once and then fall back to the looping 0.
    if (ctrl[CTRL_ARROW].isAnmEnd()) ctrl[CTRL_ARROW].setAnm(0, true, false);
    ctrl[CTRL_ARROW].update(false);
    // 4. (placed by the drawing)
    for (int c : {CTRL_ITEM_A, CTRL_ITEM_B}) {
        if (!(d.itemFlags & (c == CTRL_ITEM_A ? stStatusData::ITEM_A : stStatusData::ITEM_B))) continue;
        // Animation 1 plays once when the item is gained and then gives way to the looping 2.
        if (ctrl[c].getAnm() == 1 && ctrl[c].isAnmEnd()) ctrl[c].setAnm(2, true, false);
        ctrl[c].update(false);
    }
    // 5.
    // forty steps of 0.025 end a hair under 1 in floats: the last one lands on 1
    d.tpRate = d.tpRate + TP_STEP >= 1.0f - TP_STEP / 2 ? 1.0f : std::max(d.tpRate + TP_STEP, 0.0f);
    // Once the animation is over the previous values catch up, so the next one starts from what is
    // now shown.
    if (d.tpRate >= 1.0f) {
        d.tpPrev = d.tp;
        d.tpMaxPrev = d.tpMaxShown;
    }
    // 6.
    if (ctrl[CTRL_RANK].isAnmEnd()) rankEffParm = -1;
    if (ctrl[CTRL_BAR].isAnmEnd()) barEffParm = -1;
    if (ctrl[CTRL_ITEM_EFF].isAnmEnd()) itemEffParm = -1;
    for (int c : {CTRL_RANK, CTRL_BAR, CTRL_ITEM_EFF}) ctrl[c].update(false);
    // 7.
    if (effPlaying && effSprAnim != nullptr) effSprAnim->Exec(klvwk.frame_step, 0);
}

// Does nothing if the parameter is already at its limit. A change of rank plays the rank-up
// animations, a plain gain the smaller one. The new value is stored last because the tests compare
// against the old one.
void stStatusWindow::updateParm(stStatusData::PARM p, int v) {
    stStatusData* d = page();
    if (d == nullptr || d->value[p] >= d->max[p]) return;
    if (StatusWindow_Rank(v) > StatusWindow_Rank(d->value[p])) {
        ctrl[CTRL_RANK].setAnm(1, false, false);
        ctrl[CTRL_BAR].setAnm(StatusWindow_Rank(v), false, false);
    } else if (v > d->value[p]) {
        ctrl[CTRL_RANK].setAnm(2, false, false);
    }
    rankEffParm = barEffParm = p;
    d->value[p] = v;
}

// The maximum is handled first because the new TP is cut to it. With a maximum of 50, a cap of 80
// and a call of (70, 90), the maximum becomes 80 and TP 70; the other order would hold TP at 50. A
// negative newMax leaves the maximum alone.
void stStatusWindow::updateTecniqueParm(int newTp, int newMax) {
    stStatusData* d = page();
    if (d == nullptr) return;
    if (newMax >= 0 && newMax != d->tpMaxShown) {
        d->tpMaxPrev = d->tpMaxShown;
        d->tpMaxShown = std::min(newMax, d->tpCap);
        d->tpRate = 0.0f;
    }
    if (newTp != d->tp) {
        d->tpPrev = d->tp;
        d->tp = std::min(newTp, d->tpMaxShown);
        d->tpRate = 0.0f;
    }
}

bool stStatusWindow::isEndUpdateTecniqueParm() const {
    const stStatusData* d = page();
    // The exact comparison works because exec sets the rate to 1 itself when it gets close enough.
    return d == nullptr || d->tpRate == 1.0f;
}

void stStatusWindow::setTpMaxUpdateInfo(int v) {
    const stStatusData* d = page();
    tpMaxNew = d != nullptr ? std::min(v, d->tpCap) : v;
}

void stStatusWindow::updateItem(stStatusData::ITEM_FLAG flag) {
    stStatusData* d = page();
    // An item already held returns here, so its animation is not played again.
    if (d == nullptr || (d->itemFlags & flag)) return;
    d->itemFlags |= flag;
    if (flag == stStatusData::ITEM_A) ctrl[CTRL_ITEM_A].setAnm(1, false, false);
    else if (flag == stStatusData::ITEM_B) ctrl[CTRL_ITEM_B].setAnm(1, false, false);
    else
        for (int p = 0; p < stStatusData::PARM_NUM; p++)
            if (flag == (stStatusData::ITEM_BOOST0 << p)) {
                ctrl[CTRL_RANK].setAnm(1, false, false);
                ctrl[CTRL_ITEM_EFF].setAnm(0, false, false);
                rankEffParm = itemEffParm = p;
            }
}

// Gives the numbers to draw in mid-animation, blended from previous to present by tpRate. The
// maximum is cut to the cap and TP to the new maximum. Without a page both are 0.
void stStatusWindow::shownTp(s32* outTp, s32* outMax) const {
    const stStatusData* d = page();
    if (d == nullptr) {
        *outTp = *outMax = 0;
        return;
    }
    const s32 m = std::min(s32(colli::Math_Interpolate(f32(d->tpMaxPrev), f32(d->tpMaxShown), d->tpRate)), d->tpCap);
    *outTp = std::min(s32(colli::Math_Interpolate(f32(d->tpPrev), f32(d->tp), d->tpRate)), d->tpMaxShown);
    *outMax = m;
}

// Returns how far the points are between two thresholds, or -1 when there are none to show. With
// thresholds 100, 300, 600, level 1 and 150 points, the result is (150 - 100) * 100 / (300 - 100)
// = 25. A level of pips or more is full.
s32 stStatusWindow::levelGaugePercent(int pips, const s16 thresholds[3]) const {
    const stStatusData* d = page();
    if (d == nullptr || d->levelPoints <= 0) return -1;
    if (d->level >= pips) return 100;
    const int lv = std::clamp<int>(d->level, 0, 2);
    const s16 prev = lv == 0 ? s16(0) : thresholds[lv - 1];
    const s16 next = thresholds[lv];
    // Keeps the division below from meeting a zero or negative span.
    if (next <= prev) return 100;
    return std::min(100, (s16(d->levelPoints) - prev) * 100 / (next - prev));
}

// ---- resources -------------------------------------------------------------------------------

namespace {

constexpr int LAYOUT_MAIN = 30670;
constexpr int LAYOUT_GUIDE = 30672;
constexpr int CUT_ICONS = 32525, CUT_RANKS = 30671, CUT_GUIDE = 30426, CUT_LABELS = 30674, CUT_MISC = 30686;
constexpr int EFF_SET = 1263, EFF_FILE = 33454;
constexpr int RANK_CUT = 11;
constexpr int ITEM_CUT_A = 61, ITEM_CUT_B = 68;
constexpr s32 RANK_STEP = 368;  // a rank letter's width in the sheet, 1/16 texel

// A label of 0 leaves its entry without a texture, so the other entries keep their index in
// texPage.
const s32 kTexLabels[STATUS_TEX] = {30525, 32522, 0, 30666, 30117, 30667, 30673, 30680, 30668, 30538, 30689, 30425, 30107, 30316};

// n is the number of files and also of slots: the first goes in through SSALoadSet2, the rest
// through SSALoadSub into slots 1 and up.
struct CtrlFiles {
    s32 n;
    s32 f[7];
};
const CtrlFiles kCtrlFiles[STATUS_CTRLS] = {
    {6, {1242, 33433, 33434, 33435, 33436, 33437}},
    {3, {1248, 33439, 33440}},
    {7, {1251, 33442, 33443, 33444, 33445, 33446, 33447}},
    {1, {1258}},
    {1, {1259}},
    {3, {1260, 33451, 33452}},
    {3, {1267, 33455, 33456}},
    {3, {1267, 33455, 33456}},
    {1, {1268}},
};

// The controls' part callbacks: the frame's place, the rank letter and the item icons.
class CStatusCallback : public UtilityKit::CCallBackSpriteAnim {
public:
    enum Kind { WINDOW, RANK, ITEM_A, ITEM_B };
    CStatusCallback(stStatusWindow* w, Kind k) : win(w), kind(k) {}
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) override {
        if (ud == nullptr || ud->lRect[0] != 0) return 0;
        switch (kind) {
        // Positions arrive in sixteenths. The offset kept here is what startParmEff later adds to
        // place its effect against the window.
        case WINDOW:
            win->offsetX = s32(x / 16);
            win->offsetY = s32(y / 16);
            return 1;
        case RANK: {
            if (win->rankEffParm < 0 || prim == nullptr) return 1;
            // Slides the texture window along the sheet to the letter wanted: rank 2 moves it by
            // 736 sixteenths, or 46 texels.
            const s32 du = RANK_STEP * win->shownRank(win->rankEffParm);
            for (auto& uv : prim->uv) uv[0] = s16(uv[0] + du);
            // a sprite in its corner form keeps the size in the second pair
            if (!(prim->attr & SPR_FREE_POS)) prim->uv[1][0] = s16(prim->uv[1][0] - du);
            return 0;
        }
        default: {
            const KLV_TEXCUT* c = match_gui_get_tcut_to_result_score(kind == ITEM_A ? ITEM_CUT_A : ITEM_CUT_B);
            if (c == nullptr || prim == nullptr) return 0;
            // Texture coordinates are in sixteenths of a texel, and the second pair is the far
            // corner: u 10 and w 24 give 160 and 544.
            prim->uv[0][0] = s16(c->u * 16);
            prim->uv[0][1] = s16(c->v * 16);
            prim->uv[1][0] = s16((c->u + c->w) * 16);
            prim->uv[1][1] = s16((c->v + c->h) * 16);
            return 0;
        }
        }
    }
    stStatusWindow* win;
    Kind kind;
};

}  // namespace

int CStatusRankUpEff_SetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                   PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr || cut == nullptr) return 0;
    // cut already points at the entry of the current rank, set by startParmEff, and the part's own
    // number is added to that.
    const KLV_TEXCUT& c = cut[ud->lRect[3]];
    prim->uv[0][0] = s16(c.u * 16);
    prim->uv[0][1] = s16(c.v * 16);
    prim->uv[1][0] = s16((c.u + c.w) * 16);
    prim->uv[1][1] = s16((c.v + c.h - 1) * 16);
    return 0;
}

// Gives null when the layout is absent or the index is out of range, so callers test the rows
// before using them.
const STRUC_LAYOUT* stStatusWindow::row(int r) const {
    return layoutMain != nullptr && r >= 0 && u32(r) < layoutRows ? &layoutMain[r] : nullptr;
}

// Resets the state, loads layouts and cuts, and builds the controls. With async set the textures
// are left to asyncRegistLoad. Since it overwrites the pointers it holds, a window already in use
// needs term first.
void stStatusWindow::init(int layer, int async) {
    initState(layer);
    asyncLoad = async != 0;
    layoutRows = 0;
    layoutMain = LOLoad(LAYOUT_MAIN, &layoutRows);
    layoutGuide = LOLoad(LAYOUT_GUIDE);
    cutIcons = cutRanks = cutGuide = cutLabels = cutMisc = nullptr;
    cutIconsCount = TCLoad(CUT_ICONS, &cutIcons, nullptr);
    cutRanksCount = TCLoad(CUT_RANKS, &cutRanks, nullptr);
    TCLoad(CUT_GUIDE, &cutGuide, nullptr);
    TCLoad(CUT_LABELS, &cutLabels, nullptr);
    TCLoad(CUT_MISC, &cutMisc, nullptr);
    loadedCount = 0;
    for (s32& p : texPage) p = -1;
    if (!async) loadTexture(0);
    ctrlCallback[0] = new CStatusCallback(this, CStatusCallback::WINDOW);
    ctrlCallback[1] = new CStatusCallback(this, CStatusCallback::RANK);
    ctrlCallback[2] = new CStatusCallback(this, CStatusCallback::ITEM_A);
    ctrlCallback[3] = new CStatusCallback(this, CStatusCallback::ITEM_B);
    for (int i = 0; i < STATUS_CTRLS; i++) {
        const CtrlFiles& f = kCtrlFiles[i];
        CSprAnim* s = new CSprAnim;
        // Must come before the files are loaded, because it creates the slots they go into.
        s->SSA_alloc(f.n);
        SSALoadSet2(s, 0, f.f[0]);
        for (int k = 1; k < f.n; k++) SSALoadSub(s, k, f.f[k]);
        ctrl[i].setSppAddr(s);
        ctrl[i].setOt(layer);
    }
    ctrl[CTRL_FRAME].setCallBackClass(ctrlCallback[0]);
    ctrl[CTRL_RANK].setCallBackClass(ctrlCallback[1]);
    ctrl[CTRL_ITEM_A].setCallBackClass(ctrlCallback[2]);
    ctrl[CTRL_ITEM_B].setCallBackClass(ctrlCallback[3]);
    ctrl[CTRL_ARROW].setAnm(0, true, false);
    // the rank-up effect: two slots over the set's pages
    effSprAnim = new CSprAnim;
    effSprAnim->SSA_alloc(2);
    SSASetTPage(effSprAnim, EFF_SET);
    int size = 0;
    u8* data = SSALoadSub(EFF_FILE, &size);
    // Both slots are given the same data block; startParmEff plays slot 0 at the bar and slot 1 at
    // the letter.
    for (int s = 0; s < 2; s++) effSprAnim->SSA_load_data(s, data, size);
    effCallback = new CStatusRankUpEff_SetCallback;
    effParm = -1;
    effPlaying = false;
    std::memset(effPos, 0, sizeof effPos);
}

void stStatusWindow::loadTexture(int async) {
    for (int i = 0; i < STATUS_TEX; i++) {
        const int label = kTexLabels[i];
        texPage[i] = -1;
        if (label == 0) continue;
        // A texture already resident is shared and left out of loaded, so term frees just the
        // pages this window brought in.
        int p = TEXGetTPageToFlab(label);
        if (p < 0) {
            p = async ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1) : MenuTEXLoad_Alloc(label);
            if (p >= 0 && loadedCount < STATUS_TEX) loaded[loadedCount++] = p;
        }
        texPage[i] = p;
    }
}

void stStatusWindow::asyncRegistLoad() { loadTexture(1); }

void stStatusWindow::asyncPreExec() {
    for (auto& c : ctrl)
        if (c.getSppAddr() != nullptr) SSATPageMapping(c.getSppAddr());
    if (effSprAnim != nullptr) SSATPageMapping(effSprAnim);
}

void stStatusWindow::termSS() {
    // The controls are released before the callbacks they were given are deleted.
    for (auto& c : ctrl) c.rel();
    for (auto*& cb : ctrlCallback) {
        delete cb;
        cb = nullptr;
    }
}

void stStatusWindow::term() {
    if (curPage >= 0 && curPage < pageCount) pages[curPage].freeForms();
    termSS();
    for (int i = 0; i < loadedCount; i++) TEXFree(loaded[i]);
    // Clearing the count keeps a second term from freeing the same pages again.
    loadedCount = 0;
    delete effSprAnim;
    effSprAnim = nullptr;
    delete effCallback;
    effCallback = nullptr;
    effPlaying = false;
}

void stStatusWindow::setWindowAnm(int state, bool variant) {
    winAnm = state;
    winVariant = variant ? 1 : 0;
    // The variant animations follow the three plain ones, so state 2 with the variant plays 5. A
    // state of -1 stops the frame from being updated and drawn.
    if (state != -1) ctrl[CTRL_FRAME].setAnm(state + 3 * winVariant, false, false);
}

// Asking has an effect: when state 2 has ended, the page is taken off and, unless keepHelpBar is
// set, the help text is cleared. State 1 is a lasting state and does not report an end.
bool stStatusWindow::isWindowAnmEnd() {
    if (winAnm == -1) return true;
    if (winAnm == 1) return false;
    const bool end = ctrl[CTRL_FRAME].isAnmEnd();
    if (end && winAnm == 2) {
        curPage = -1;
        if (!keepHelpBar) HelpBar_SetTextID(-1);
    }
    return end;
}

s32 stStatusWindow::getCharInfoStr() const {
    const stStatusData* d = page();
    const PLAYER_DEF* m = d != nullptr ? UtilityKit::getPlayerDefAddrBase(d->playerId) : nullptr;
    return m != nullptr ? s32(m->name_no2) : 0;
}

void stStatusWindow::startParmEff(stStatusData::PARM p) {
    const stStatusData* d = page();
    if (d == nullptr || effSprAnim == nullptr || cutRanks == nullptr) return;
    const int rank = StatusWindow_Rank(d->value[p]);
    effCallback->cut = &cutRanks[RANK_CUT + rank];
    // If the effect is moving on from another parameter, that one's letter is shown again first.
    if (effPlaying && effParm >= 0) flags &= ~(1u << effParm);
    const STRUC_LAYOUT* letter = row(83);
    const STRUC_LAYOUT* line = row(49 + p);
    const STRUC_LAYOUT* bar = row(99 + rank);
    const STRUC_LAYOUT* base = row(81);
    // The rows are checked before anything is played, so an incomplete layout starts neither slot.
    if (letter == nullptr || line == nullptr || bar == nullptr || base == nullptr) return;
    effPos[1][0] = letter->x;
    effPos[1][1] = line->y + 5;
    effPos[0][0] = bar->x + base->x;
    effPos[0][1] = line->y + base->y + 5;
    // The window offset is added once, at the start, and effPos keeps the positions without it.
    // Only the letter gets the callback, as its picture depends on the rank; the bar's rank is
    // already in its x.
    effSprAnim->PlaySsa(1, ot + 1, effPos[1][0] + offsetX, effPos[1][1] + offsetY, SSA_WIDE | SSA_LOOP, effCallback);
    effSprAnim->PlaySsa(0, ot + 1, effPos[0][0] + offsetX, effPos[0][1] + offsetY, SSA_WIDE | SSA_LOOP, nullptr);
    // the letter under the effect is hidden while it plays
    effParm = p;
    flags |= 1u << p;
    effPlaying = true;
}

// Ends both slots and shows the hidden letter again. Calling it with nothing playing does no harm,
// as EndSsa ignores a free slot.
void stStatusWindow::endParmEff() {
    if (effSprAnim != nullptr) {
        effSprAnim->EndSsa(0);
        effSprAnim->EndSsa(1);
    }
    if (effParm >= 0) flags &= ~(1u << effParm);
    effPlaying = false;
}
