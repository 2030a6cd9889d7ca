// The online menu services: polled steps between the online objects and the screens.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/savedata.h"
#include "app/work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "platform/sc/sc.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

// The opponent's greetings (one byte per slot) and team as received.
u8 g_GreetingWork[4];
u8 g_RivalSide[RIVAL_SIDE_SIZE];
s8 g_RivalSideRenewFlag;

namespace {

// Points per rank difference (own rank - opponent's), better-ranked opponents first.
struct RATE_ROW {
    s32 from;  // the row holds differences from here up to the row before's
    f32 rate;
};
constexpr RATE_ROW RATE_TABLE[] = {
    {1001, 5.0f}, {501, 4.0f}, {301, 3.0f}, {151, 2.5f}, {101, 2.0f}, {71, 1.8f}, {41, 1.6f},
    {21, 1.4f}, {11, 1.2f}, {-10, 1.0f}, {-20, 0.96f}, {-40, 0.93f}, {-70, 0.90f}, {-100, 0.86f},
    {-150, 0.83f}, {-300, 0.80f}, {-500, 0.76f}, {-1000, 0.73f}, {INT32_MIN, 0.70f},
};
constexpr int RATE_EVEN = 9;

int rate_index(long own, long opponent) {
    if (own == 0 || opponent == 0) return RATE_EVEN;
    const long d = own - opponent;
    int i = 0;
    while (d < RATE_TABLE[i].from) i++;
    return i;
}

wifi::RANKING_DATA* own_record() { return &wifi::RankingOf(&SavedataSys()->online)->own; }

}  // namespace

s32 wifi_func_calc_ranking_score(long own, long opponent, long goal_diff, bool forced) {
    wifi::RANKING_DATA* r = own_record();
    s32 points = 0;
    if (goal_diff >= 0 || forced) {
        const f32 factor = goal_diff == 0 ? 1.0f : 2.0f;
        points = s32(10.0f * (factor * RATE_TABLE[rate_index(own, opponent)].rate));
        r->score = std::min<s32>(s32(r->score) + points, wifi::RANKING_SCORE_MAX);
        if (goal_diff > 0 || forced) r->games = std::min<s32>(s32(r->games) + 1, wifi::RANKING_GAMES_MAX);
        cprintf("add ranking score total[%d] add[%d]\n", s32(r->score), points);
    }
    // Play time counts for every match, won or not.
    s64 time = s64(s32(r->time)) + std::max<s32>(match_setting.play_time, 0);
    s64 hours = s64(s32(r->hours)) + time / wifi::RANKING_HOUR;
    time %= wifi::RANKING_HOUR;
    if (hours > wifi::RANKING_HOURS_MAX) {
        hours = wifi::RANKING_HOURS_MAX;
        time = 6910080;
    }
    r->hours = s32(hours);
    r->time = s32(time);
    app_wk.wifi_flag &= ~u32(APPW_RANKING_FRESH);
    return points;
}

// The own record goes up (once it has online play time), then the top and nearby lists come down.
int wifi_func_ranking(bool start, bool raise_error) {
    static int func_no = -1;
    static bool send_bl = false;
    if (!gp_wifi) return wifi_standin_ranking(start);
    if (start) {
        send_bl = false;
        func_no = 0;
        return 1;
    }
    wifi::CRanking& rk = gp_wifi->ranking;
    USER_SVDT* svdt = &SavedataSys()->online;
    wifi::USER_SVDT_RANKING* part = wifi::RankingOf(svdt);
    auto fail = [&] {
        // An online error already pending (the service lost under the request) is the one to
        // show: over it, the ranking's own would send the menus on as if still connected.
        if (raise_error && !wifi::CError::Inst()->IsError()) wifi::CError::Inst()->SetAppError(ERROR_TYPE_APPLI_RANKING);
        if (send_bl) part->own_rank = 0;
        func_no = -1;
        return -1;
    };
    DWCRnkGetParam param;
    switch (func_no) {
    case 0:
        if (app_wk.wifi_flag & APPW_RANKING_FRESH) return 0;
        rk.LibInit();
        func_no = 10;
        return 1;
    case 10: {
        if (rk.IsBudgetOut()) return fail();
        Savedata_UpdateUsr(SavedataSys()->cur_slot);
        wifi::RANKING_DATA* own = &part->own;
        std::snprintf(own->nickname, sizeof own->nickname, "%.*s", int(sizeof svdt->nickname), svdt->nickname);
        own->face = s16(svdt->nick_face);
        if (s32(own->hours) == 0 && s32(own->time) == 0) {
            send_bl = true;
            func_no = 20;
            return 1;
        }
        svdt->rank_score = s32(own->score);
        if (rk.SendData(0, own->score, own) != 0) return fail();
        func_no = 11;
        return 1;
    }
    case 11:
        if (!rk.IsBusy(wifi::CRanking::FLAG_SEND)) func_no = 20;
        return 1;
    case 20:
        wifi::CRanking::CreateTopListParam(&param);
        if (rk.RecvData(0, DWC_RNK_GET_MODE_TOPLIST, &param) != 0) return fail();
        func_no = 21;
        return 2;
    case 21:
        // A failed download leaves the stored lists as they were.
        if (rk.IsBusy(wifi::CRanking::FLAG_RECV)) return 2;
        if (rk.last_error != 0) return fail();
        rk.SetDownloadData(svdt);
        func_no = 30;
        return 2;
    case 30:
        wifi::CRanking::CraeteNearbyParam(&param);
        if (rk.RecvData(0, DWC_RNK_GET_MODE_NEAR, &param) != 0) return fail();
        func_no = 31;
        return 3;
    case 31:
        if (rk.IsBusy(wifi::CRanking::FLAG_RECV)) return 3;
        if (rk.last_error != 0) return fail();
        if (rk.row_count > 0) rk.SetDownloadData(svdt);
        func_no = 90;
        return 3;
    case 90:
        rk.LibExit();
        func_no = -1;
        app_wk.wifi_flag |= APPW_RANKING_FRESH;
        if (send_bl) part->own_rank = 0;
        return 0;
    default:
        return 1;
    }
}

// ---- Greetings and the opponent's team (menu commands) ----

void wifi_func_clear_opponent_greeting() {
    for (int& g : wifi_standin().opponent_greeting) g = 0;
    std::memset(g_GreetingWork, 0, sizeof g_GreetingWork);
}

void wifi_func_set_opponent_greeting(int slot, int greeting) {
    if (!gp_wifi) {
        wifi_standin().greetings_sent.push_back(slot * 10 + greeting);
        return;
    }
    if (slot < 0 || slot > 3 || greeting < 0 || greeting > MENU_GREETING_MAX) return;
    gp_wifi->match.SendReliableMenu(MENU_CMD_GREETING, s16(slot * 256 + greeting), nullptr, 0);
}

int wifi_func_get_opponent_greeting(int slot) {
    if (slot < 0 || slot > 3) return 0;
    return gp_wifi ? g_GreetingWork[slot] : wifi_standin().opponent_greeting[slot];
}

// The peer's greetings and team. Whatever falls outside a command's range is dropped: the peer
// stays, and the screens' own deadlines end a wait for what did not come.
void recv_command_menu(const wifi::RECV_DATA_HEADER* header, void* data) {
    const s16 sub = header->sub;
    switch (s16(header->command)) {
    case MENU_CMD_GREETING: {
        const int slot = s8(u16(sub) >> 8), greeting = sub & 0xFF;
        if (slot < 0 || slot > 3 || greeting > MENU_GREETING_MAX) {
            std::printf("menu greeting dropped [%d %d]\n", slot, greeting);
            return;
        }
        g_GreetingWork[slot] = u8(greeting);
        return;
    }
    case MENU_CMD_TEAM:
        if (data == nullptr || s32(header->length) != RIVAL_SIDE_SIZE) {
            std::printf("menu team dropped [%d bytes]\n", s32(header->length));
            return;
        }
        std::memcpy(g_RivalSide, data, RIVAL_SIDE_SIZE);
        g_RivalSideRenewFlag = 1;
        return;
    default:
        return;
    }
}

// ---- Connection and the nickname check ----

namespace {
bool error_pending() { return wifi::CError::Inst()->IsError(); }
const char* saved_nickname() {
    static char name[sizeof USER_SVDT::nickname + 1];
    std::snprintf(name, sizeof name, "%.*s", int(sizeof USER_SVDT::nickname), SavedataSys()->online.nickname);
    return name;
}
// The name check: 31 while it runs; once done, 0 clean or the listed-word count.
int name_check_step(int* func_no) {
    wifi::CManager* m = gp_wifi;
    if (*func_no == 30) {
        if (m->StartNameCheck(saved_nickname()) != 0) *func_no = 31;
        return 3;
    }
    if (m->process == 2) return 3;
    app_wk.wifi_flag &= ~u32(APPW_RANKING_FRESH);
    return m->bad_words != 0 ? -3 : 0;
}
}  // namespace

// Logs in, saves a first login's identity, then checks the saved nickname.
int wifi_func_connect_wificonnection(bool start) {
    static int func_no = 0;
    if (start) {
        func_no = 10;
        return 1;
    }
    if (error_pending()) return -1;
    wifi::CManager* m = gp_wifi;
    if (!m) return -1;
    switch (func_no) {
    case 10:
        if (m->IsLogin()) return 0;
        if (SCCheckPCMessageRestriction()) {
            wifi::CError::Inst()->SetAppError(ERROR_TYPE_APPLI_PARENTAL);
            return -4;
        }
        if (app_wk.flag & APPF_NOSAVE) {
            wifi::CError::Inst()->SetAppError(ERROR_TYPE_APPLI_SAVE);
            return -2;
        }
        m->Login();
        func_no = 11;
        return 1;
    case 11: {
        const int s = m->GetLoginStatus();
        if (s == -1) return -1;
        if (s == 2) func_no = 20;
        return 1;
    }
    case 20:
        if (m->roster.ChkDirtyFlag()) {
            m->roster.Save();
            Savedata_ReqAutosave();
            func_no = 21;
            return 2;
        }
        func_no = 30;
        return 3;
    case 21:
        if (app_wk.flag & APPF_ONLINE_SAVE_NG) {
            wifi::CError::Inst()->SetAppError(ERROR_TYPE_APPLI_SAVE);
            return -2;
        }
        if (!Savedata_IsAutosaveExec()) func_no = 30;
        return 2;
    case 30:
        return name_check_step(&func_no);
    case 31: {
        // A listed name keeps failing on later calls rather than reading as done.
        const int r = name_check_step(&func_no);
        if (r != 0) return r;
        func_no = 32;
        m->roster.UpdateRequest();
        return 0;
    }
    default:
        return 0;
    }
}

int wifi_func_check_nickname(bool start) {
    static int func_no = 0;
    if (start) {
        func_no = 30;
        return 3;
    }
    if (error_pending()) return -99;
    if (!gp_wifi) return 0;
    switch (func_no) {
    case 30:
        return name_check_step(&func_no);
    case 31: {
        const int r = name_check_step(&func_no);
        if (r == 0) func_no = 20;
        return r == 0 ? 2 : r;
    }
    default:
        return 0;
    }
}

void wifi_func_change_nickname() {
    if (gp_wifi) gp_wifi->ChangeName(saved_nickname());
}
