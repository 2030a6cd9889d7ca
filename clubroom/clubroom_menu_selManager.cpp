// The manager's ranking board: the tables of both scopes and three orders, its rows, scrolling
// and order changes, and the memo of the order shown.
#include "clubroom/clubroom_menu_selManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_selKantoku.h"
#include "library/klv_pad.h"
#include "match/PlayerDef.h"
#include "ui/ClubroomComment.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

// Builds and runs a ranking board of players. Opening it sorts six tables from the save data, one
// for each pairing of two scopes and three orders, and keeps the top 16 rows of each in m_table;
// from then on the scope, order and scroll members just choose which rows show. exec steps the
// mode switch and reads the buttons, while draw goes through the sprite manager, whose callback
// passes the animated origin on to _DrawBoard. registAsync has to run before the board can show,
// and _SortRenew before _MemoText, which names the top row.
const s32 ClubroomMenuSelManager::kMemoBase[8] = {4782, 4785, 4788, 4791, 4797, 4800, 4803, 4794};

namespace {

constexpr int kRankingPlayers = 412;
constexpr int kBoardIn = 16, kBoardOut = 12, kTabSlide = 8;
constexpr unsigned long kBoardOnce = SSA_WIDE | SSA_KEEP, kBoardLoop = SSA_WIDE | SSA_LOOP;
enum { G_WINDOW, G_TABS, G_HIGHLIGHT };

bool ranking_scouted(int id) { return id >= 1 && id < kRankingPlayers && Savedata_ChkPlayerFlag(id, 2); }

s32 ranking_bond(int a, int b) {
    const SAVEDATA_KIZUNA* k = Savedata_getPlayeData_KizunaData(a, b);
    return k != nullptr ? s32(k->level.get()) : 0;
}

s32 ranking_saved_word(int id, bool goals) {
    const SAVEDATA_PLAYER* p = id > 0 ? Savedata_getPlayerData(id) : nullptr;
    if (p == nullptr) return 0;
    return goals ? p->goals.get() : p->matches.get();
}

// ORDER_INFO keeps its value in 16 bits. A plain cast would turn 40000 into -25536 and drop a top
// player to the bottom, whereas the clamp holds him at 32767.
s16 ranking_clamp16(s32 v) { return s16(std::clamp<s32>(v, -32768, 32767)); }

// Higher values first, equal ones by reading, empty entries last.
int ranking_compare(const ClubroomMenuSelManager::ORDER_INFO& a, const ClubroomMenuSelManager::ORDER_INFO& b) {
    // Empty entries are settled before values are compared. They carry the value 0, which would
    // otherwise place them above a player whose bonds add up to -3.
    if ((a.player == 0) != (b.player == 0)) return a.player == 0 ? 1 : -1;
    if (a.player == 0) return 0;
    if (a.value != b.value) return a.value > b.value ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(a.player, b.player);
}

using RankingInfo = ClubroomMenuSelManager::ORDER_INFO;
// qsort hands over const pointers, but _CompareScore and _CompareEntry write the value into the
// entries they compare, so the const is cast away here.
RankingInfo& ranking_info(const void* p) { return *static_cast<RankingInfo*>(const_cast<void*>(p)); }

}  // namespace

int GetPlayer_KizunaTeamAll(long player, bool all) {
    const int p = int(player);
    s32 sum = 0;
    if (all) {
        const PLAYER_DEF* d = GetPlayerDefMaster(p);
        if (!(d != nullptr && ChkPlayerEnableScout(d) && ranking_scouted(p))) return 0;
        for (int q = 0; q < kRankingPlayers; q++) {
            const PLAYER_DEF* e = GetPlayerDefMaster(q);
            if (q != p && e != nullptr && ChkPlayerEnableScout(e) && ranking_scouted(q)) sum += ranking_bond(p, q);
        }
        return sum;
    }
    bool in = false;
    // Membership is settled over the whole team before anything is added up. Id 0 would match an
    // empty slot, which is why p <= 0 is tested separately.
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) in = in || s32(m.player.get()) == p;
    if (!in || p <= 0) return 0;
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member)
        if (s32(m.player.get()) != p) sum += ranking_bond(p, s32(m.player.get()));
    return sum;
}

// Rereads both goal counts on every comparison and stores them in the entries. Nothing in the sort
// changes the save data, so the order stays consistent and the values equal those _SortRenew
// filled in.
int ClubroomMenuSelManager::_CompareScore(const void* a, const void* b) {
    RankingInfo &x = ranking_info(a), &y = ranking_info(b);
    x.value = ranking_clamp16(ranking_saved_word(x.player, true)), y.value = ranking_clamp16(ranking_saved_word(y.player, true));
    return ranking_compare(x, y);
}

int ClubroomMenuSelManager::_CompareEntry(const void* a, const void* b) {
    RankingInfo &x = ranking_info(a), &y = ranking_info(b);
    x.value = ranking_clamp16(ranking_saved_word(x.player, false)), y.value = ranking_clamp16(ranking_saved_word(y.player, false));
    return ranking_compare(x, y);
}

// Signed: a team with negative bonds ranks below one without any.
int ClubroomMenuSelManager::_CompareKizuna(const void* a, const void* b) { return ranking_compare(ranking_info(a), ranking_info(b)); }

void ClubroomMenuSelManager::_SortRenew() {
    static RankingInfo list[kRankingPlayers];
    // Declared outside the loops because the count of the last pass, the team's members, is still
    // needed for the scroll range at the end.
    int n = 0;
    for (int scope = 0; scope < kScopes; scope++) {
        const int count = scope == 0 ? kRankingPlayers : 16;
        for (int order = 0; order < kOrders; order++) {
            n = 0;
            for (int i = 0; i < count; i++) {
                // In the first scope the index is itself the player id, and an unscouted one
                // becomes 0. In the second it is a team slot that holds an id.
                const int id = scope == 0 ? (ranking_scouted(i) ? i : 0) : s32(g_Savedata_Usr.team.member[i].player.get());
                const bool valid = id >= 1 && id < kRankingPlayers;
                n += valid;
                list[i] = {-1, s16(valid ? id : 0), 0};
                // The bond sum has to be ready before the sort, since _CompareKizuna only reads
                // it. Working it out per comparison would walk the whole group again each time.
                if (order == 1 && valid) list[i].value = ranking_clamp16(GetPlayer_KizunaTeamAll(id, scope == 0));
                if (order != 1 && valid) list[i].value = ranking_clamp16(ranking_saved_word(id, order == 0));
            }
            std::qsort(list, size_t(count), sizeof(RankingInfo),
                       order == 0 ? _CompareScore : order == 1 ? _CompareKizuna : _CompareEntry);
            for (int i = 0; i < n; i++) list[i].rank = s16(i + 1);
            // Equal values share the earlier rank and the next value skips ahead: 9, 7, 7, 4 get
            // the ranks 1, 2, 2, 4.
            for (int i = 1; i < n; i++)
                if (list[i].value == list[i - 1].value) list[i].rank = list[i - 1].rank;
            for (int i = 0; i < kRows; i++) m_table[scope][order][i] = i < count ? list[i] : RankingInfo{-1, 0, 0};
        }
    }
    // both scopes scroll over the team's members (the last scope counted)
    m_scrollCount = s16(std::max(1, n - 3));
    // With four rows visible, 16 members give 13 scroll positions, 0 to 12, and the last one shows
    // rows 12 to 15. Four members or fewer give a single position.
    m_scrollPos = 0;
}

void ClubroomMenuSelManager::_MemoText() {
    const int m = GetPlyIDToSupporterDataIdx(g_Savedata_Usr.team.manager.get());
    const int col = m < 0 || m >= 8 ? 0 : m;
    // Each column has three messages in a row, one per order. Column 4 with order 2 gives 4797 + 2
    // = 4799.
    const char* fmt = MESSGet(1, kMemoBase[col] + m_order);
    const RankingInfo& top = m_table[m_scope][m_order][0];
    const COMMENT_ARG arg{0, ClubroomPlayerName(top.player)};
    char line[COMMENT_TEXT_SIZE];
    ClubroomComment_Format(line, fmt != nullptr ? fmt : "", &arg, 1);
    std::snprintf(m_text, sizeof m_text, "%s", line);
}

void ClubroomMenuSelManager::init(short ot) {
    m_ot = ot;
    m_mode = UtilityKit::CModeSwitch{-1, 0, 0, 0, 0, 0};
    // The scroll count starts at 1, not 0, because input takes remainders by it.
    m_scope = 0, m_order = 0, m_scrollCount = 1, m_scrollPos = 0, m_sliding = 0;
}

void ClubroomMenuSelManager::_OpenInit() {
    // The order goes back to the first one and _SortRenew puts the scroll position at 0, but
    // m_scope keeps the setting of the last visit until init runs.
    m_order = 0;
    _SortRenew();
    _MemoText();
    TitleBar_Start(m_title, 0, 0);
    HelpBar_Start(4809);
    if (m_spr != nullptr) {
        SSASetTPage(m_spr, 1135);
        m_spr->SSM_PlaySsa(G_WINDOW, 0, kBoardOnce);
        m_spr->SSM_NextPlaySsa(G_WINDOW, 1, kBoardLoop, -1);
        m_spr->SSM_PlaySsa(G_TABS, 0, kBoardOnce);
        m_spr->SSM_NextPlaySsa(G_TABS, 1, kBoardLoop, -1);
        m_spr->SSM_PlaySsa(G_HIGHLIGHT, 0, kBoardLoop);
    }
}

void ClubroomMenuSelManager::registAsync() {
    for (int i = 0; i < 8; i++) m_managerFace[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(31366 + i, -1);
    NSClubroomMenu::MenuTeamFaces(false);
    m_sheet = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(31374, -1);
    m_title = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(30461, -1);
    m_faceCut.load(31352);
    m_rankCut.load(30236);
    m_lot = LOLoad(30315, &m_lotRows);
    // the board's files go with the visit's load block
    delete m_spr;
    // Animations per group. The window has in, idle and out; the tabs have in, idle, slide left
    // and slide right; the highlight has idle, left and right. The numbers given to SSM_PlaySsa
    // must stay below these counts.
    static const int kCounts[3] = {3, 4, 3};
    // The callback gets this object as its user pointer, so the object must stay at its address
    // until m_spr is deleted.
    m_spr = NSClubroomMenu::MenuSpriteManager(3, kCounts, 33322, CallbackWindow, this);
    m_spr->SSM_SSA_SetOT(G_WINDOW, m_ot);
    m_spr->SSM_SSA_SetOT(G_TABS, m_ot + 1);
    m_spr->SSM_SSA_SetOT(G_HIGHLIGHT, m_ot + 2);
}

void ClubroomMenuSelManager::term() {
    delete m_spr;
    m_spr = nullptr;
    m_faceCut = {}, m_rankCut = {};
    m_lot = nullptr, m_lotRows = 0;
}

int ClubroomMenuSelManager::CallbackWindow(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                           f32 alpha, PRIM_SPR* prim) {
    auto* w = static_cast<ClubroomMenuSelManager*>(user);
    if (ud == nullptr || w == nullptr) return 0;
    // The first number of the part's data says what the part is for. Positions arrive in
    // sixteenths, so x = 1600 reaches _DrawBoard as 100.
    if (ud->lRect[0] == 1) {
        w->_DrawBoard(int(x / 16), int(y / 16));
        return 1;
    }
    if (ud->lRect[0] == 3 && prim != nullptr) {
        NSClubroomMenu::MenuPartText(MESSGet(1, 4806 + std::clamp(int(ud->lRect[1]), 0, 2)), w->m_ot + 3, prim, 1, 80, alpha);
        return 1;
    }
    return 0;
}

// The board's places from its origin: the tabs and the highlight follow the order, the manager's
// face, the four rows (rank, face, name, value, the order's label), the scroll bar and the memo.
void ClubroomMenuSelManager::_DrawBoard(int x, int y) {
    // Gives null when the layout is not loaded or the row lies past its end, and the unsigned cast
    // sends negative rows the same way. Each piece below is skipped when its place is null.
    auto at = [this](int row) -> const STRUC_LAYOUT* { return m_lot != nullptr && u32(row) < m_lotRows ? &m_lot[row] : nullptr; };
    const int layer = m_ot + 1;
    if (m_spr != nullptr) {
        if (const STRUC_LAYOUT* e = at(17)) m_spr->SSM_SSA_SetOffset(G_TABS, x + e->x.get(), y + e->y.get());
        // Rows 20 to 22 are the highlight's places, one per order. During a slide m_order still
        // has the old value, so the highlight keeps its old place until the slide ends.
        if (const STRUC_LAYOUT* e = at(20 + m_order)) m_spr->SSM_SSA_SetOffset(G_HIGHLIGHT, x + e->x.get(), y + e->y.get());
    }
    if (const STRUC_LAYOUT* e = at(16)) {
        const int m = GetPlyIDToSupporterDataIdx(g_Savedata_Usr.team.manager.get());
        // MenuPic is given the middle of the layout's box. The backing is 8 wider and higher than
        // the face, which leaves a border of 4 on each side.
        const int cx = x + e->x.get() + e->w.get() / 2, cy = y + e->y.get() + e->h.get() / 2;
        NSClubroomMenu::MenuPic(m_sheet, 603, 343, 64, 64, cx, cy, e->w.get() + 8, e->h.get() + 8, u32(GameParam(196)) | 0x80000000u, layer);
        if (m >= 0 && m < 8) NSClubroomMenu::MenuPic(m_managerFace[m], 0, 0, 64, 64, cx, cy, e->w.get(), e->h.get(), 0x80808080u, layer + 1);
    }
    char line[160];
    for (int r = 0; r < kShown; r++) {
        const STRUC_LAYOUT* e = at(28 + r);
        const int k = m_scrollPos + r;
        if (e == nullptr || k >= kRows) continue;
        const RankingInfo& info = m_table[m_scope][m_order][k];
        if (info.player == 0 || info.rank <= 0) continue;
        const int rx = x + e->x.get(), ry = y + e->y.get(), h = e->h.get();
        NSClubroomMenu::MenuPic(m_sheet, 1, 789, 560, 56, rx + e->w.get() / 2, ry + h / 2, e->w.get(), h, 0x80808080u, layer);
        if (const KLV_TEXCUT* c = m_rankCut.at(info.rank - 1))
            NSClubroomMenu::MenuPic(m_sheet, c->u.get(), c->v.get(), c->w.get(), c->h.get(), rx + 24, ry + h / 2, 30, 30, 0x80808080u, layer + 1);
        NSClubroomMenu::MenuPlayerFace(m_faceCut, info.player, rx + 76, ry + h / 2, h - 8, 0x80, layer + 1);
        disp_zen_ot(ClubroomPlayerName(info.player), UtilityKit::PartTextX(rx + 110), ry + 10, 80, layer + 2);
        disp_zen_ot(MESSGet(1, 4806 + m_order), UtilityKit::PartTextX(rx + 340), ry + 10, 70, layer + 2);
        std::snprintf(line, sizeof line, "%d", info.value);
        disp_zen_ot(line, UtilityKit::PartTextX(rx + 480), ry + 10, 80, layer + 2);
    }
    const STRUC_LAYOUT *track = at(1), *top = at(5), *bottom = at(7);
    if (track != nullptr && top != nullptr && bottom != nullptr) {
        NSClubroomMenu::MenuPic(m_sheet, 969, 343, 16, 200, x + track->x.get() + track->w.get() / 2, y + track->y.get() + track->h.get() / 2,
                                track->w.get(), track->h.get(), 0x80808080u, layer);
        // the knob stays at the top while there is nothing to scroll
        const int travel = m_scrollCount > 1 ? (bottom->y.get() - top->y.get()) * m_scrollPos / (m_scrollCount - 1) : 0;
        NSClubroomMenu::MenuPic(m_sheet, 987, 343, 16, 24, x + top->x.get() + 8, y + top->y.get() + travel + 12, 16, 24, 0x80808080u, layer + 1);
    }
    if (const STRUC_LAYOUT* e = at(32))
        disp_zenRect_ot(m_text, UtilityKit::PartTextX(x + e->x.get()), y + e->y.get(), e->w.get(), 80, layer + 2);
}

void ClubroomMenuSelManager::input(bool changing) {
    const bool fl = UtilityKit::isPad(0, PAD_LEFT, UtilityKit::PADSTATE_TRG);
    const bool fr = UtilityKit::isPad(0, PAD_RIGHT, UtilityKit::PADSTATE_TRG);
    const bool rl = UtilityKit::isPad(0, PAD_LEFT, UtilityKit::PADSTATE_REP);
    const bool rr = UtilityKit::isPad(0, PAD_RIGHT, UtilityKit::PADSTATE_REP);
    if (!changing && IsButtonPushed_Setting(0)) {
        m_scope = s16(m_scope ^ 1);
        m_scrollPos = std::min<s16>(m_scrollPos, s16(m_scrollCount - 1));
        SNDSeSysCLICK(-1);
        return;
    }
    if (rl && rr) return;
    // A held button repeats down to the first order and stops there, while a fresh press at that
    // end is let through and exec wraps it to the last order. Right works the same at the other
    // end.
    if (rl && (m_order > 0 || fl)) {
        m_mode.lNextMode = MODE_LEFT, m_mode.lNextParam = 0;
        SNDSeSysCLICK(-1);
        return;
    }
    if (rr && (m_order < 2 || fr)) {
        m_mode.lNextMode = MODE_RIGHT, m_mode.lNextParam = 0;
        SNDSeSysCLICK(-1);
        return;
    }
    if (changing) return;
    const bool fu = UtilityKit::isPad(0, PAD_UP, UtilityKit::PADSTATE_TRG);
    const bool fd = UtilityKit::isPad(0, PAD_DOWN, UtilityKit::PADSTATE_TRG);
    const bool ru = UtilityKit::isPad(0, PAD_UP, UtilityKit::PADSTATE_REP);
    const bool rd = UtilityKit::isPad(0, PAD_DOWN, UtilityKit::PADSTATE_REP);
    if (ru && rd) return;
    const s16 c = m_scrollCount;
    if (ru && (fu || m_scrollPos > 0)) {
        // Adding c - 1 steps back without going negative: with 13 positions, 0 becomes 12 and 5
        // becomes 4. With a single position the result stays 0.
        m_scrollPos = s16((m_scrollPos + c - 1) % c);
        SNDSeSysCLICK(-1);
    } else if (rd && (fd || m_scrollPos < c - 1)) {
        m_scrollPos = s16((m_scrollPos + 1) % c);
        SNDSeSysCLICK(-1);
    }
}

void ClubroomMenuSelManager::exec() {
    UtilityKit::CModeSwitch& sw = m_mode;
    sw.update();
    switch (sw.lMode) {
    case MODE_OPENING:
        if (sw.lCount == 0) _OpenInit();
        else if (sw.lCount >= kBoardIn) sw.lNextMode = MODE_SHOWN;
        break;
    case MODE_SHOWN:
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            sw.lNextMode = MODE_CLOSING;
        } else {
            input(false);
        }
        break;
    case MODE_LEFT:
    case MODE_RIGHT: {
        const bool left = sw.lMode == MODE_LEFT;
        if (sw.lCount == 0) {
            // Left from order 0 and right from order 2 have no neighbouring tab to slide to, so
            // the order changes at once and the tabs stay where they are.
            const bool wraps = left ? m_order == 0 : m_order == 2;
            if (m_spr != nullptr) {
                m_spr->SSM_PlaySsa(G_HIGHLIGHT, left ? 1 : 2, kBoardOnce);
                m_spr->SSM_NextPlaySsa(G_HIGHLIGHT, 0, kBoardLoop, -1);
            }
            if (wraps) {
                m_order = s16(left ? 2 : 0);
                _MemoText();
                m_sliding = 0;
            } else {
                m_sliding = 1;
                if (m_spr != nullptr) m_spr->SSM_PlaySsa(G_TABS, left ? 2 : 3, kBoardOnce);
            }
        } else if (m_sliding) {
            if (sw.lCount >= kTabSlide) {
                // m_order keeps the old order during the slide, so the rows and the memo switch
                // together when it ends. Going right from order 1, frame 8 sets order 2 and frame
                // 9 asks for the next mode.
                m_order = s16(m_order + (left ? -1 : 1));
                _MemoText();
                m_sliding = 0;
                if (m_spr != nullptr) m_spr->SSM_PlaySsa(G_TABS, 1, kBoardLoop);
            }
        } else {
            // Set before input runs, because input may replace it with another left or right and
            // so chain order changes without passing through MODE_SHOWN.
            sw.lNextMode = MODE_SHOWN;
            input(true);
        }
        break;
    }
    case MODE_CLOSING:
        // The tabs and the highlight go at once while the window plays its closing animation. The
        // window's group is ended 12 frames later, together with the request for MODE_CLOSED.
        if (sw.lCount == 0) {
            TitleBar_Hide(false);
            HelpBar_Hide();
            if (m_spr != nullptr) {
                m_spr->SSM_PlaySsa(G_WINDOW, 2, kBoardOnce);
                m_spr->SSM_EndSsa(G_TABS);
                m_spr->SSM_EndSsa(G_HIGHLIGHT);
            }
        } else if (sw.lCount >= kBoardOut) {
            if (m_spr != nullptr) m_spr->SSM_EndSsa(G_WINDOW);
            sw.lNextMode = MODE_CLOSED;
        }
        break;
    default: break;
    }
    if (m_spr != nullptr) m_spr->SSM_Exec(32, 0);
}

// The board from its sprite files; its origin's part draws the rest.
void ClubroomMenuSelManager::draw() {
    if (m_mode.lMode == MODE_CLOSED || m_spr == nullptr) return;
    m_spr->Draw();
}
