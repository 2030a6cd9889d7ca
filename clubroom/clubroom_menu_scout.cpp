// Scouting's rules: the list and its orders, the cursor over the grid, the purchase, the reveal
// rules and the notice queue with its texts.
#include "clubroom/clubroom_menu_scout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file_res.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "library/klv_work.h"
#include "platform/endian.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"

namespace {

using Scout = ClubroomMenuScout;
constexpr u32 kBlock = 0x1, kLeft = 0x100, kRight = 0x200, kDown = 0x400, kUp = 0x800;
constexpr int kLastId = 411;
constexpr int kFlagSamePerson = 3380, kFlagScouted = 3381;
constexpr int kBuySound = 274;
// The sprite sets: the main player's nine slots, a cell's six, the page arrows, the answer and
// the sort buttons; the menu's texture pages and its title.
constexpr int kSSList[9] = {1039, 1040, 1041, 1051, 1052, 1053, 1058, 1059, 1060};
constexpr int kItemSSList[6] = {1045, 1046, 1047, 1048, 1049, 1050};
constexpr int kPageSSList[3] = {1042, 1043, 1044};
constexpr int kDialogSelectItemSSList[4] = {1061, 1061, 1062, 1063};
constexpr int kSortSelectItemSSList[4] = {1054, 1055, 1056, 1057};
constexpr int kLOTTextureList[5] = {30276, 30677, 30277, 30120, 30250};
constexpr int kTitleTexture = 30455;
constexpr int kLayout = 30272, kStateCuts = 30273, kFaceCuts = 30242;

// The hidden players: revealed once every listed player is scouted.
struct Rule {
    s16 id;
    s16 needs[5];
};
constexpr Rule kRules[] = {{54, {53}},  {61, {59, 60}},   {66, {64, 65}},
                           {118, {119}}, {120, {121}},   {122, {123}},
                           {307, {253, 302, 304, 350, 301}}, {308, {319, 320, 321}}};

int idOf(const void* p) { return *static_cast<const s16*>(p); }
const PLAYER_DEF* def(int id) { return GetPlayerDefMaster(id); }
bool revealed(int id) { return Savedata_ChkPlayerFlag(id, 0); }
bool scouted(int id) { return Savedata_ChkPlayerFlag(id, 2); }

// Empty entries sink: two zeros are equal, a zero goes after a player; else 2 (compare further).
int empties(int a, int b) {
    if (a == 0 || b == 0) return a == b ? 0 : (a == 0 ? 1 : -1);
    return 2;
}

int team(int id) {
    const PLAYER_DEF* d = def(id);
    return d != nullptr ? d->team_id.get() : 0;
}

int teamOrder(int a, int b) {
    const int pa = MENU_TP_DATA::GetTeamSortPriority(team(a)), pb = MENU_TP_DATA::GetTeamSortPriority(team(b));
    if (pa != pb) return pa < pb ? -1 : 1;
    const s32 la = def(a) != nullptr ? def(a)->scout_lock.get() : 0, lb = def(b) != nullptr ? def(b)->scout_lock.get() : 0;
    if (la != lb) return la < lb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(a, b);
}

// The kinds 1000-1003 in the cycle goalkeeper, forward, midfielder, defender.
int positionRank(int id, int anchor) {
    static constexpr int kPri[4] = {0, 3, 2, 1};
    // a kind outside 1000-1003 sorts with the goalkeepers
    const int kind = Scout::positionKind(id);
    const int k = kind >= 1000 && kind <= 1003 ? kind - 1000 : 0;
    return (kPri[k] - anchor + 4) % 4;
}

int byPosition(const void* a, const void* b, int anchor) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    const int ra = positionRank(ia, anchor), rb = positionRank(ib, anchor);
    if (ra != rb) return ra < rb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

int (*const kOrders[8])(const void*, const void*) = {Scout::CompareTeam,  Scout::CompareScout, Scout::CompareName,
                                                      Scout::ComparePoint, Scout::ComparePosFW, Scout::ComparePosMF,
                                                      Scout::ComparePosDF, Scout::ComparePosGK};

// A player's name for a notice: its name text (player 307 has its own).
const char* nameText(int id) {
    if (id == 307) return MESSGet(1, 7576);
    const PLAYER_DEF* d = def(id);
    const char* n = d != nullptr ? NameTblGet(d->name_no.get()) : nullptr;
    return n != nullptr ? n : "";
}

}  // namespace

// ---- names in message formats ----

void NSClubroomMenu::FillFormat(char* out, int size, const char* fmt, const char* arg) {
    if (out == nullptr || size <= 0) return;
    int n = 0;
    bool used = false;
    // one Shift-JIS character at a time, never half of one
    auto put = [&](const char* s) {
        for (const u8* p = reinterpret_cast<const u8*>(s); p != nullptr && *p != 0;) {
            const bool wide = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
            const int len = wide && p[1] != 0 ? 2 : 1;
            if (n + len > size - 1) return false;
            for (int k = 0; k < len; k++) out[n++] = char(p[k]);
            p += len;
        }
        return true;
    };
    for (const char* c = fmt != nullptr ? fmt : ""; *c != '\0';) {
        if (c[0] == '%' && (c[1] == 's' || c[1] == 'd') && !used) {
            used = true;
            if (!put(arg)) break;
            c += 2;
            continue;
        }
        const bool wide = (u8(*c) >= 0x81 && u8(*c) <= 0x9F) || (u8(*c) >= 0xE0 && u8(*c) <= 0xFC);
        const char one[3] = {c[0], wide && c[1] != '\0' ? c[1] : '\0', '\0'};
        if (!put(one)) break;
        c += wide && c[1] != '\0' ? 2 : 1;
    }
    out[n] = '\0';
}

// ---- the list ----

int Scout::positionKind(int id) {
    const PLAYER_DEF* d = def(id);
    const int pos = d != nullptr ? d->position.get() : -1;
    if (app_wk.pos_tbl == nullptr || pos < 0 || pos >= app_wk.pos_num) return 1000;
    return s32(get_be32(app_wk.pos_tbl + 28 * size_t(pos) + 16));
}

void Scout::CheckScoutPlayer(int order) {
    std::fill(std::begin(list), std::end(list), s16(0));
    count = 0;
    for (int id = 1; id <= kLastId; id++)
        if (ChkPlyIDEnableScout(id)) list[id] = s16(id), count++;
    rows = s16((count + 6) / 7);
    scrollPositions = s16(rows < 4 ? 1 : rows - 3);
    topRow = 0;
    sortOrder = s16(std::clamp(order, 0, 7));
    std::qsort(list, kIds, sizeof list[0], kOrders[sortOrder]);
}

int Scout::CmpPlayer_ScoutStatus(long a, long b) {
    const bool ra = revealed(int(a)), rb = revealed(int(b));
    if (!ra && !rb) return 0;
    if (ra != rb) return ra ? -1 : 1;
    const bool sa = scouted(int(a)), sb = scouted(int(b));
    return sa == sb ? 0 : (sa ? 1 : -1);
}

int Scout::CompareTeam(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    return teamOrder(ia, ib);
}

int Scout::CompareScout(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    if (const int c = CmpPlayer_ScoutStatus(ia, ib)) return c;
    return teamOrder(ia, ib);
}

int Scout::CompareName(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

int Scout::ComparePoint(const void* a, const void* b) {
    const int ia = idOf(a), ib = idOf(b);
    if (const int e = empties(ia, ib); e != 2) return e;
    const int pa = def(ia)->scout_price.get(), pb = def(ib)->scout_price.get();
    if (pa != pb) return pa > pb ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(ia, ib);
}

int Scout::ComparePosFW(const void* a, const void* b) { return byPosition(a, b, 1); }
int Scout::ComparePosMF(const void* a, const void* b) { return byPosition(a, b, 2); }
int Scout::ComparePosDF(const void* a, const void* b) { return byPosition(a, b, 3); }
int Scout::ComparePosGK(const void* a, const void* b) { return byPosition(a, b, 0); }

int Scout::GetPlayerID(short cell, bool forDecision) const {
    if (cell < 0 || cell >= kCells) return -1;
    const int i = topRow * kColumns + cell;
    const int id = i < kIds ? list[i] : 0;
    if (id <= 0 || def(id) == nullptr) return 0;
    return forDecision && !revealed(id) ? 0 : id;
}

// ---- the cursor ----

bool Scout::moveCursor(u32 trg, u32 rpt) {
    if (rpt & kBlock) return false;
    const int startCell = cursor < 0 ? 0 : cursor;
    const int startTop = topRow;
    int cell = startCell;
    // 1. along the row
    const bool tl = trg & kLeft, tr = trg & kRight;
    const int dir = tl ? -1 : tr ? 1 : (rpt & kLeft) ? -1 : (rpt & kRight) ? 1 : 0;
    if (dir != 0) {
        const int row = cell / kColumns;
        int col = cell % kColumns;
        const bool trig = tl || tr;
        for (int n = 0; n < kColumns; n++) {
            const int next = col + dir;
            if (next < 0 || next >= kColumns) {
                if (!trig) break;
                col = next < 0 ? kColumns - 1 : 0;
            } else {
                col = next;
            }
            if (valid(row * kColumns + col)) {
                cell = row * kColumns + col;
                break;
            }
            if (!trig) break;
        }
    }
    // 2. across the rows
    const bool tu = trg & kUp, td = trg & kDown;
    const int vdir = (rpt & kUp) ? -1 : (rpt & kDown) ? 1 : 0;
    if (vdir != 0) {
        const bool trig = vdir < 0 ? tu : td;
        const int col = cell % kColumns;
        const s16 keepTop = topRow;
        int at = cell;
        bool moved = false;
        for (int n = 0; n < 2 * (kCells / kColumns + scrollPositions); n++) {
            const int row = at / kColumns;
            if (vdir < 0) {
                if (row >= 2) at -= kColumns;
                else if (row == 1 && topRow > 0) topRow--;
                else if (row == 1) at -= kColumns;
                else if (trig) topRow = s16(scrollPositions - 1), at = 3 * kColumns + col;
                else break;
            } else {
                if (row <= 1) at += kColumns;
                else if (row == 2 && topRow < scrollPositions - 1) topRow++;
                else if (row == 2) at += kColumns;
                else if (trig) topRow = 0, at = col;
                else break;
            }
            if (valid(at)) {
                moved = true;
                break;
            }
            if (!trig) break;
        }
        if (moved)
            cell = at;
        else
            topRow = keepTop;
    }
    cursor = s16(cell);
    return cell != startCell || topRow != startTop;
}

// ---- buying ----

int Scout::decideBuy(int id) {
    if (scouted(id)) return OUT_SCOUTED;
    const PLAYER_DEF* d = def(id);
    if (d == nullptr || Savedata_GetVelkorPoint() < d->scout_price.get()) return OUT_TOO_DEAR;
    Savedata_SetFlag(kFlagScouted, true);
    return OUT_BUY;
}

void Scout::buy(int id) {
    Savedata_SetPlayerFlag(id, 2, true);
    SNDSePlay(kBuySound, 128, 128);
    const PLAYER_DEF* d = def(id);
    // a price of 0 or below takes nothing
    if (d != nullptr && d->scout_price.get() > 0) Savedata_SubVelkorPoint(d->scout_price.get());
}

void Scout::afterPurchase(int id) {
    bool left = false;
    for (int other = 1; other <= kLastId && !left; other++) left = ChkPlyIDEnableScout(other) && !scouted(other);
    if (!left) queueNotice(NOTICE_ALL_SCOUTED, 0);
    _CheckSamePlayer(id);
}

void Scout::queueNotice(int kind, int arg) {
    // a full queue drops the notice; what caused it still holds
    if (queued >= kQueue) return;
    queue[queued++] = {kind, 0, arg};
}

int Scout::_CheckSecretOpen() {
    for (const Rule& r : kRules) {
        if (revealed(r.id)) continue;
        bool all = true;
        for (s16 n : r.needs)
            if (n != 0 && !scouted(n)) all = false;
        if (!all) continue;
        queueNotice(NOTICE_REVEALED, r.id);
        Savedata_SetPlayerFlag(r.id, 0, true);
    }
    return queued > 0 ? 1 : 0;
}

void Scout::_CheckSamePlayer(long id) {
    if (Savedata_ChkFlag(kFlagSamePerson)) return;
    const int group = GetPLYIDToListID(int(id), 0);
    if (group <= 0) return;
    for (int other = 1; other <= kLastId; other++) {
        if (other == id || !ChkPlyIDEnableScout(other) || !scouted(other) || !ChkPLYIDInListID(group, other, 0)) continue;
        queueNotice(NOTICE_SAME_PERSON, 0);
        Savedata_SetFlag(kFlagSamePerson, true);
        return;
    }
}

const char* const* Scout::_DialogRequestGetString(long& lineCount, unsigned long* attrs, long& kind) {
    static const char* ptr[kLines];
    lineCount = 0;
    if (queued <= 0) return nullptr;
    const Entry& e = queue[queued - 1];
    kind = e.kind;
    int n = 0;
    switch (e.kind) {
    case NOTICE_REVEALED:
        for (int m = 317; m <= 319; m++) NSClubroomMenu::FillFormat(lines[n++], kLineBytes, MESSGet(1, m), nameText(e.arg));
        break;
    case NOTICE_SAME_PERSON:
        ClubroomMenu::joinMessages(lines[n++], kLineBytes, 2043, 4904, -1);
        ClubroomMenu::joinMessages(lines[n++], kLineBytes, 2054, 4905, -1);
        for (int i = 0; i < 3; i++) {
            const char* t = MESSGet(1, 4906 + i);
            if (t == nullptr || *t == '\0') continue;
            if (attrs != nullptr) attrs[n] = 2;
            ClubroomMenu::joinMessages(lines[n++], kLineBytes, 2065, 2066 + i, 4906 + i);
        }
        break;
    case NOTICE_ALL_SCOUTED: ClubroomMenu::joinMessages(lines[n++], kLineBytes, 314, -1, -1); break;
    default: return nullptr;
    }
    for (int i = 0; i < n; i++) {
        ptr[i] = lines[i];
        if (attrs != nullptr && !(e.kind == NOTICE_SAME_PERSON && i >= 2)) attrs[i] = 0;
    }
    lineCount = n;
    return ptr;
}

// ---- the screen ----

namespace {

constexpr int kCellX = 138, kCellY = 112, kCellW = 78, kCellH = 68, kStepX = 82, kStepY = 72;
constexpr int kFrames = 8;  // an opening, closing or reveal

int textX(int x) { return x - UtilityKit::getScreenWide43AutoOffSet(); }

void go(UtilityKit::CModeSwitch& sw, int mode, int param = 0) { sw.lNextMode = mode, sw.lNextParam = param; }

}  // namespace

void Scout::init(short base) {
    layer = base;
    sw = {0, -1, -1, 0, 0, 0};
    popup = nullptr;
    dimmed = positionView = windowState = wazaOn = 0;
    status = nullptr, waza = nullptr;
    cursor = -1;
    queued = 0;
    answer = outcome = sortOrder = sortCursor = 0;
    CheckScoutPlayer(0);
}

void Scout::term() {
    delete popup;
    popup = nullptr;
}

void Scout::openMoves() {
    waza = ClubroomMenu::wazaWindow();
    PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
    if (waza == nullptr || d == nullptr) return;
    wazaData = stHissatsuWazaData{};
    wazaData.initForScout(d);
    wazaData.setFromSaveData();
    waza->asyncPreExec();
    waza->pageCount = 0;
    waza->registPage(&wazaData);
    waza->setPage2(0);
    waza->reset(stHissatsuWazaWindow::MODE_VIEW, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::TYPE_SINGLE,
                stHissatsuWazaWindow::DEPTH_MODE(-1));
    waza->setOpen(true);
    HelpBar_Start(waza->helpId);
    wazaOn = 1;
}

void Scout::loadFace() {
    PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
    faceLoaded = -1;
    if (d == nullptr || d->face_tex.get() <= 0) return;
    // a page someone else already holds is used but never freed here
    const bool held = TEXGetTPageToFlab(d->face_tex.get()) >= 0;
    const int page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(d->face_tex.get(), -1);
    d->serial = page;
    if (!held) faceLoaded = s16(page);
}

void Scout::releaseFace() {
    PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
    if (d == nullptr) return;
    // the menu's own sheets stay loaded
    for (const be<s32>* t = TEXListGet(kSSList[0]) + 1; t->get() != 0; t++)
        if (t->get() == d->face_tex.get()) return;
    if (faceLoaded >= 0) NSClubroomMenu::ChildMenu_TexFree(faceLoaded);
    faceLoaded = -1;
    d->flags = d->flags.get() & ~0x0F000000u;
}

void Scout::showNotice() {
    for (;;) {
        long n = 0, kind = 0;
        unsigned long attrs[kLines] = {};
        const char* const* text = _DialogRequestGetString(n, attrs, kind);
        if (queued <= 0) {
            go(sw, 4);
            return;
        }
        if (text == nullptr || n == 0) {
            popNotice();
            continue;
        }
        SNDSePlay(kind == NOTICE_SAME_PERSON ? 277 : 89, 128, 128);
        popup = new cPopup;
        popup->alloc(int(n) + 1, layer + 7);
        for (int i = 0; i < n; i++) popup->add_item(i, text[i], u16(attrs[i]));
        popup->add_item(int(n), 2528, POPUP_CHOICE);
        popup->open(0, 0x90);
        HelpBar_SetTextID(917);
        return;
    }
}

int Scout::exec() {
    sw.update();
    const bool first = sw.lCount == 0;
    const KLV_PAD* pad = NSClubroomMenu::ActivePad();
    const u32 trg = pad != nullptr ? pad->pressed | pad->stick_pressed : 0;
    const u32 rpt = pad != nullptr ? pad->repeat | pad->stick_repeat : 0;
    int done = 0;
    switch (sw.lMode) {
    case 1:
        if (first) {
            CheckScoutPlayer(0);
            sortCursor = 0, cursor = 0, positionView = 0;
            HelpBar_Start(916);
        } else if (sw.lCount >= kFrames) {
            go(sw, 5);
        }
        break;
    case 2:
        if (first) {
            MenuCsrPointer_Disable(0);
            HelpBar_Hide();
        } else if (sw.lCount >= kFrames) {
            sw.lMode = 0, sw.lNextMode = -1;
            done = 1;
        }
        break;
    case 3:
        if (first) {
            showNotice();
        } else if (popup != nullptr && popup->exec(0) != 0) {
            delete popup;
            popup = nullptr;
            popNotice();
            if (queued > 0) go(sw, 3, 1);
            else go(sw, 4);
        }
        break;
    case 4:
        if (first) SNDSePlay(276, 128, 128);
        else if (sw.lCount >= kFrames) go(sw, 5);
        break;
    case 5:
        if (first) {
            queued = 0;
            if (_CheckSecretOpen()) {
                go(sw, 3);
                break;
            }
            MenuWork_HelpBarStart(916);
            if (cursor < 0) cursor = 0;
            if (const int id = GetPlayerID(cursor, true); id > 0) Savedata_SetPlayerFlag(id, 1, true);
            break;
        }
        if (IsButtonPushed_OK(0)) {
            if (GetPlayerID(cursor, true) < 1) {
                SNDSeSysBAD(-1);
            } else {
                SNDSeSysOK(-1);
                go(sw, 6);
            }
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            go(sw, 2);
        } else if (IsButtonPushed_Setting(0)) {
            SNDSeSysOK(-1);
            go(sw, 18);
        } else if (IsButtonPushed_Status(0)) {
            SNDSePlay(255, 128, 128);
            positionView ^= 1;
        } else if (moveCursor(trg, rpt)) {
            SNDSeSysCLICK(-1);
            if (const int id = GetPlayerID(cursor, true); id > 0) Savedata_SetPlayerFlag(id, 1, true);
        }
        break;
    case 6:
        if (first) MenuCsrPointer_Disable(0);
        else if (sw.lCount >= kFrames) go(sw, 7);
        break;
    case 7:
        // the room's loader may still be busy with an earlier queue
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) go(sw, 8);
        break;
    case 8:
        if (first) {
            statusPlayer = s16(GetPlayerID(cursor, true));
            loadFace();
            alreadyScouted = Savedata_ChkPlayerFlag(statusPlayer, 2) ? 1 : 0;
            status = ClubroomMenu::statusWindow();
            if (status != nullptr) {
                savedStatusLayer = s16(status->ot);
                status->ot = layer + 4;
                statusData = stStatusData{};
                statusData.init(GetPlayerDefMaster(statusPlayer), 3);
                status->asyncPreExec();
                status->pageCount = 0;
                status->registPage(&statusData);
                status->setArrowDraw(false);
            }
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
            MenuCsrPointer_Disable(0);
        } else if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
            go(sw, 9);
        }
        break;
    case 9:
        if (first) {
            if (status != nullptr) {
                status->setWindowAnm(0, true);
                status->setPage(0, true);
                InfoBar_setString(status->getCharInfoStr(), -1, -1);
            }
            answer = 0;
            MenuWork_HelpBarStart(alreadyScouted ? 921 : 920);
            dimmed = 1;
            windowState = 1;
            outcome = OUT_BACK;
        } else {
            if (sw.lCount >= 2) windowState = 2;
            if (status == nullptr || status->isWindowAnmEnd()) go(sw, 11);
        }
        break;
    case 11:
        if (IsButtonPushed_Setting(0)) {
            SNDSeSysOK(-1);
            outcome = OUT_MOVES;
            go(sw, 10);
            break;
        }
        if (alreadyScouted) {
            if (IsButtonPushed_Cancel(0)) SNDSeSysCANCEL(-1), outcome = OUT_BACK, go(sw, 10);
            break;
        }
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            outcome = s16(answer == 1 ? OUT_BACK : decideBuy(statusPlayer));
            go(sw, 10);
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            answer = 1, outcome = OUT_BACK;
            go(sw, 10);
        } else if ((rpt & kUp) && answer == 1) {
            SNDSeSysCLICK(-1), answer = 0;
        } else if ((rpt & kDown) && answer == 0) {
            SNDSeSysCLICK(-1), answer = 1;
        }
        break;
    case 10:
        if (first) {
            if (status != nullptr) status->setWindowAnm(2, true);
            InfoBar_setString(0, -1, -1);
            if (outcome == OUT_MOVES) HelpBar_Hide();
        } else if (status == nullptr || status->isWindowAnmEnd()) {
            windowState = 0;
            if (outcome == OUT_MOVES) {
                // the status window comes back after the moves: it keeps its layer and the dimming
                go(sw, 15);
                break;
            }
            if (status != nullptr) status->ot = savedStatusLayer;
            releaseFace();
            dimmed = 0;
            go(sw, outcome == OUT_SCOUTED || outcome == OUT_TOO_DEAR ? 14 : outcome == OUT_BUY ? 13 : 5);
        }
        break;
    case 15:
        if (first) openMoves();
        else if (waza == nullptr || waza->isOpen()) go(sw, 17);
        break;
    case 16:
        if (first) HelpBar_Hide();
        else if (!HelpBar_IsDisp()) wazaOn = 0, go(sw, 9);
        break;
    case 17:
        if (waza == nullptr) {
            go(sw, 16);
            break;
        }
        HelpBar_SetTextID(waza->helpId);
        if (!waza->isOpen()) go(sw, 16);
        break;
    case 13:
        if (first) {
            buy(statusPlayer);
        } else if (sw.lCount >= kFrames) {
            afterPurchase(statusPlayer);
            go(sw, queued > 0 ? 3 : 5);
        }
        break;
    case 14:
        if (first) {
            if (outcome == OUT_SCOUTED) {
                go(sw, 5);
                break;
            }
            popup = new cPopup;
            popup->alloc(2, layer + 7);
            popup->add_item(0, 311, 0);
            popup->add_item(1, 2528, POPUP_CHOICE);
            popup->open(0, 0x90);
            SNDSePlay(89, 128, 128);
            HelpBar_SetTextID(917);
        } else if (popup != nullptr && popup->exec(0) != 0) {
            delete popup;
            popup = nullptr;
            go(sw, 5);
        }
        break;
    case 18:
        if (first) {
            MenuWork_HelpBarStart(918);
            dimmed = 1;
            sortCursor = sortOrder;
            MenuCsrPointer_Disable(0);
        } else {
            go(sw, 20);
        }
        break;
    case 20: {
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            CheckScoutPlayer(sortCursor);
            cursor = 0;
            dimmed = 0;
            go(sw, 5);
            break;
        }
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            dimmed = 0;
            go(sw, 5);
            break;
        }
        if (rpt & kBlock) break;
        int b = sortCursor;
        if (trg & kUp) b = (b + 6) % 8;
        else if ((rpt & kUp) && b >= 2) b -= 2;
        else if (trg & kDown) b = (b + 2) % 8;
        else if ((rpt & kDown) && b < 6) b += 2;
        if (rpt & kLeft) b &= ~1;
        else if (rpt & kRight) b |= 1;
        if (b != sortCursor) SNDSeSysCLICK(-1), sortCursor = s16(b);
        break;
    }
    default: break;
    }
    if (windowState >= 1 && status != nullptr) status->exec();
    if (wazaOn && waza != nullptr) waza->exec();
    return done;
}

void Scout::drawCell(int cell, int x, int y) {
    const int id = GetPlayerID(short(cell), false);
    if (id <= 0) return;
    const bool shown = Savedata_ChkPlayerFlag(id, 0), bought = Savedata_ChkPlayerFlag(id, 2);
    const bool cur = cell == cursor && sw.lMode >= 5 && sw.lMode != 18 && sw.lMode != 20;
    const u32 col = !shown ? 0x60202020u : bought ? 0x80305830u : 0x80304868u;
    disp_bmask(layer + 1, cur ? 0x80C08020u : 0x80A0A0A0u, x - 2, y - 2, kCellW + 4, kCellH + 4);
    disp_bmask(layer + 2, col, x, y, kCellW, kCellH);
    char buf[160];
    if (!shown) {
        disp_zenRect_ot("？", textX(x), y + 20, kCellW, 100, layer + 3);
        return;
    }
    const PLAYER_DEF* d = GetPlayerDefMaster(id);
    const int kind = positionKind(id);
    if (bought || positionView) {
        const int m = kind == 1003 ? 336 : kind == 1002 ? 337 : kind == 1001 ? 338 : 339;
        disp_zenRect_ot(MESSGet(1, m), textX(x), y + 24, kCellW, 80, layer + 3);
    } else {
        std::snprintf(buf, sizeof buf, "%s%s#=%d", MESSGet(0, 38), MESSGet(1, 303), std::max(0, int(d->scout_price.get())));
        disp_zenRect_ot(buf, textX(x), y + 24, kCellW, 70, layer + 3);
    }
    if (!bought && !Savedata_ChkPlayerFlag(id, 1)) disp_zen_ot("#cF44#=NEW", textX(x) + 2, y - 10, 50, layer + 4);
}

void Scout::draw() {
    if (sw.lMode == 0) return;
    if (dimmed) disp_bmask(layer + 2 + 8, 0x40000000, 0, 0, 852, 480);
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s%s", MESSGet(0, 36), MESSGet(1, 293));
    disp_zen_ot(buf, textX(kCellX), 72, 90, layer + 3);
    std::snprintf(buf, sizeof buf, "%s%ld%s", MESSGet(0, 38), long(Savedata_GetVelkorPoint()), MESSGet(1, 295));
    disp_zen_ot(buf, textX(kCellX + 380), 72, 90, layer + 3);
    for (int c = 0; c < kCells; c++) drawCell(c, kCellX + (c % kColumns) * kStepX, kCellY + (c / kColumns) * kStepY);
    // the scroll bar: its thumb over the rows
    const int track = 4 * kStepY - 4;
    disp_bmask(layer + 1, 0x60304050, kCellX + kColumns * kStepX + 4, kCellY, 10, track);
    const int thumb = scrollPositions > 1 ? topRow * (track - 24) / (scrollPositions - 1) : 0;
    disp_bmask(layer + 2, 0x80E0E8F0, kCellX + kColumns * kStepX + 4, kCellY + thumb, 10, 24);
    if (sw.lMode >= 18 && sw.lMode <= 21) {
        const int px = 246, py = 110;
        disp_bmask(layer + 11, 0xE0182838, px, py, 360, 300);
        std::snprintf(buf, sizeof buf, "#d888#=%s", MESSGet(1, 340));
        disp_zen_ot(buf, textX(px + 16), py + 10, 80, layer + 12);
        for (int b = 0; b < 8; b++) {
            const int bx = px + 20 + (b % 2) * 164, by = py + 44 + (b / 2) * 50;
            disp_bmask(layer + 12, b == sortCursor ? 0x80C08020u : b == sortOrder ? 0x80506888u : 0x80304860u, bx, by, 156, 40);
            disp_zenRect_ot(MESSGet(1, 341 + b), textX(bx), by + 8, 156, 75, layer + 13);
        }
        disp_zenRect_ot(MESSGet(1, 349 + sortCursor), textX(px), py + 256, 360, 65, layer + 13);
    }
    if (windowState == 2 && status != nullptr) {
        status->draw();
        if (!alreadyScouted) {
            const PLAYER_DEF* d = GetPlayerDefMaster(statusPlayer);
            std::snprintf(buf, sizeof buf, "%s%s#=%d%s", MESSGet(0, 38), MESSGet(1, 304), d != nullptr ? std::max(0, int(d->scout_price.get())) : 0,
                          MESSGet(1, 295));
            disp_bmask(layer + 12, 0xE0283848, 620, 300, 220, 150);
            disp_zen_ot(buf, textX(630), 310, 75, layer + 13);
            for (int a = 0; a < 2; a++) {
                disp_bmask(layer + 13, a == answer ? 0x80C08020u : 0x80304860u, 650, 350 + a * 48, 160, 40);
                disp_zenRect_ot(MESSGet(1, 2528 + a), textX(650), 358 + a * 48, 160, 75, layer + 14);
            }
        }
    }
    if (wazaOn && waza != nullptr) waza->draw();
    if (popup != nullptr) popup->draw();
}

// ---- the room's mode 24 ----

namespace {
ClubroomMenuScout s_scout;
}

ClubroomMenuScout& ClubroomMenu::scout() { return s_scout; }

void ClubroomMenu::loadRegistModeScout() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328967);
    if (stStatusWindow* w = statusWindow()) w->asyncRegistLoad();
    if (stHissatsuWazaWindow* w = wazaWindow()) w->asyncRegistLoad();
}

void ClubroomMenu::execModeScout() {
    ClubroomManager* m = ClubroomManager::getInstance();
    if (m != nullptr && m->m_mode.lCount == 0) m_childSwitch = {0, -1, -1, 0, 0, 0};
    m_childSwitch.update();
    s_scout.exec();
    if (m_childSwitch.lMode != 0) return;
    if (m_childSwitch.lCount == 0) {
        if (s_scout.sw.lMode == 0) go(s_scout.sw, 1), s_scout.dimmed = 0;
    } else if (s_scout.sw.lMode == 0 && s_scout.sw.lNextMode == -1 && m != nullptr) {
        m->reqMode(35);
    }
}

void ClubroomMenu::drawModeScout() { s_scout.draw(); }
