// The manager's ranking board: the tables of both scopes and three orders, its rows, scrolling
// and order changes, and the memo of the order shown.
#include "clubroom/clubroom_menu_selManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
#include "ui/TitleBar.h"

const s32 ClubroomMenuSelManager::kMemoBase[8] = {4782, 4785, 4788, 4791, 4797, 4800, 4803, 4794};

namespace {

constexpr int kRankingPlayers = 412;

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

s16 ranking_clamp16(s32 v) { return s16(std::clamp<s32>(v, -32768, 32767)); }

// Higher values first, equal ones by reading, empty entries last.
int ranking_compare(const ClubroomMenuSelManager::ORDER_INFO& a, const ClubroomMenuSelManager::ORDER_INFO& b) {
    if ((a.player == 0) != (b.player == 0)) return a.player == 0 ? 1 : -1;
    if (a.player == 0) return 0;
    if (a.value != b.value) return a.value > b.value ? -1 : 1;
    return NSClubroomMenu::CmpPlayer_SortID(a.player, b.player);
}

using RankingInfo = ClubroomMenuSelManager::ORDER_INFO;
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
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) in = in || s32(m.player.get()) == p;
    if (!in || p <= 0) return 0;
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member)
        if (s32(m.player.get()) != p) sum += ranking_bond(p, s32(m.player.get()));
    return sum;
}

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
    int n = 0;
    for (int scope = 0; scope < kScopes; scope++) {
        const int count = scope == 0 ? kRankingPlayers : 16;
        for (int order = 0; order < kOrders; order++) {
            n = 0;
            for (int i = 0; i < count; i++) {
                const int id = scope == 0 ? (ranking_scouted(i) ? i : 0) : s32(g_Savedata_Usr.team.member[i].player.get());
                const bool valid = id >= 1 && id < kRankingPlayers;
                n += valid;
                list[i] = {-1, s16(valid ? id : 0), 0};
                if (order == 1 && valid) list[i].value = ranking_clamp16(GetPlayer_KizunaTeamAll(id, scope == 0));
                if (order != 1 && valid) list[i].value = ranking_clamp16(ranking_saved_word(id, order == 0));
            }
            std::qsort(list, size_t(count), sizeof(RankingInfo),
                       order == 0 ? _CompareScore : order == 1 ? _CompareKizuna : _CompareEntry);
            for (int i = 0; i < n; i++) list[i].rank = s16(i + 1);
            for (int i = 1; i < n; i++)
                if (list[i].value == list[i - 1].value) list[i].rank = list[i - 1].rank;
            for (int i = 0; i < kRows; i++) m_table[scope][order][i] = i < count ? list[i] : RankingInfo{-1, 0, 0};
        }
    }
    // both scopes scroll over the team's members (the last scope counted)
    m_scrollCount = s16(std::max(1, n - 3));
    m_scrollPos = 0;
}

void ClubroomMenuSelManager::_MemoText() {
    const int m = GetPlyIDToSupporterDataIdx(g_Savedata_Usr.team.manager.get());
    const int col = m < 0 || m >= 8 ? 0 : m;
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
    m_scope = 0, m_order = 0, m_scrollCount = 1, m_scrollPos = 0, m_sliding = 0;
}

void ClubroomMenuSelManager::_OpenInit() {
    m_order = 0;
    _SortRenew();
    _MemoText();
    TitleBar_Start(-1, 0, 0);
    HelpBar_Start(4809);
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
        else sw.lNextMode = MODE_SHOWN;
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
            const bool wraps = left ? m_order == 0 : m_order == 2;
            if (wraps) {
                m_order = s16(left ? 2 : 0);
                _MemoText();
                m_sliding = 0;
            } else {
                m_sliding = 1;
            }
        } else if (m_sliding) {
            // the slide's length: a few frames before the tabs settle
            if (sw.lCount >= 8) {
                m_order = s16(m_order + (left ? -1 : 1));
                _MemoText();
                m_sliding = 0;
            }
        } else {
            sw.lNextMode = MODE_SHOWN;
            input(true);
        }
        break;
    }
    case MODE_CLOSING:
        if (sw.lCount == 0) {
            TitleBar_Hide(false);
            HelpBar_Hide();
        } else {
            sw.lNextMode = MODE_CLOSED;
        }
        break;
    default: break;
    }
}

// The order's label, four rows of rank, name and value from the scroll position, and the memo.
void ClubroomMenuSelManager::draw() {
    if (m_mode.lMode == MODE_CLOSED) return;
    const int x0 = 160 + UtilityKit::getScreenWide43AutoOffSet();
    char line[160];
    std::snprintf(line, sizeof line, "#W%s", MESSGet(1, 4806 + m_order));
    disp_zen_ot(line, x0, 70, 100, m_ot + 1);
    for (int r = 0; r < kShown; r++) {
        const int k = m_scrollPos + r;
        if (k >= kRows) break;
        const RankingInfo& e = m_table[m_scope][m_order][k];
        if (e.player == 0 || e.rank <= 0) continue;
        std::snprintf(line, sizeof line, "%2d %s %d", e.rank, ClubroomPlayerName(e.player), e.value);
        disp_zen_ot(line, x0, 110 + r * 40, 100, m_ot + 1);
    }
    disp_zen_ot(m_text, x0, 290, 100, m_ot + 2);
}
