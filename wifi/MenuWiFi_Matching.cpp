// The steps the online menus push around their screens: the match type, the search with its
// animation and announcements, the settings exchange after a match, a friend's invitation, the
// connection screen, and online errors with where they lead; also the settings countdown.
#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/lib_if.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/matchmgr.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/UtilityKit.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"

namespace {

// Holds the steps that run over or between the online screens, and the connection screen, which
// keeps a small stack of its own. A step typically opens a pop-up through show_popup when it
// starts, polls it and the network while it runs, and hides it when it ends; results go back
// through MWF_NEXT or MWF_BACK for the main task to branch on. The search, the exchange and the
// timed notices share matching_timer, so they must run one at a time. A step pops itself before
// pushing what follows, so that the pop does not remove the new step.
constexpr int kPopupLayer = 3910;
constexpr int kDimLayer = 3909;
constexpr int kDigitLayer = 3894;
constexpr int kDigitTexSlot = 13;
constexpr int kAnnScale = 850;
// One second in frame_step units: a parameter of 30 seconds becomes 57600.
constexpr s32 kSecond = 1920;

MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }
cTASK* T() { return &gpMenuWiFi_Work->task; }
s32 param_time(int word) { return MM_getParam(word) * kSecond; }

// MenuWiFi_Draw needs both the pointer and MWF_POPUP. The flag also holds back the main task's
// error check and new invitations while the pop-up is open.
void show_popup(cPopup* p, int cursor, u16 flags) {
    p->open(cursor, flags);
    W()->popup_cur = p;
    W()->flag |= MWF_POPUP;
}
void hide_popup() {
    W()->popup_cur = nullptr;
    W()->flag &= ~MWF_POPUP;
}
void push_error(int message) {
    MenuWiFi_SetMatchingError(message);
    T()->Push(MenuWiFi_Task_MatchingError, T());
}
// Shift-JIS lead bytes. 0xA0 to 0xDF lie between the two ranges and count as single bytes,
// half-width kana among them.
bool is_sjis_lead(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void start_menus_again() {
    if (wifi_func_get_friendcode() != 0) T()->Push(WIFI_TOPMENU::Task_Main, T());
    else MenuWiFi_StartConnection();
}

// One step's frame counter, kept in the matching timer (only one of these steps runs at a time).
bool notice_over() {
    W()->matching_timer += klvwk.frame_step;
    return W()->matching_timer >= param_time(PRM_WIFI_NOTICE_TIME);
}

}  // namespace

// ---- Match type ----

void MenuWiFi_Task_MatchSelect(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_type, 0, 0);
        HelpBar_Show();
    } else if (phase == TASK_PHASE_EXEC) {
        // 0 means still open. A choice of 1 to 3 is kept as the match type and leads to the
        // search; anything else, a cancel included, leads back to the match menu.
        const int r = w->popup_type.exec(0);
        if (r == 0) return;
        t->Pop(false);
        const int choice = w->popup_type.nDecideId;
        if (r > 0 && choice >= 1 && choice <= 3) {
            w->flag |= MWF_NEXT;
            w->match_type = s8(choice);
            match_setting.online[MS_ONLINE_MATCH_TYPE] = u8(choice);
            match_setting.rule_flags |= MS_RULE_ONLINE;
        } else {
            w->flag |= MWF_BACK;
        }
    } else if (phase == TASK_PHASE_END) {
        hide_popup();
    }
}

// ---- The search ----

namespace {

void matching_start(MenuWiFi_WORK* w) {
    w->flag &= ~(MWF_NEXT | MWF_BACK);
    w->flag |= MWF_MATCHING;
    // An accepted invitation stores the friend's slot and starts with request 2, any other search
    // with request 1. MS_RULE_ONLINE is cleared here and set again by Result_WiFi.
    if (w->flag & MWF_INVITE_ACCEPT) {
        match_setting.online[MS_ONLINE_FRIEND_SLOT] = u8(s8(w->invite_slot));
        match_setting.rule_flags &= u16(~MS_RULE_ONLINE);
        wifi_func_matching(2);
        MenuWiFi_SetMatchingAnnounce(7408);
    } else {
        wifi_func_matching(1);
        MenuWiFi_SetMatchingAnnounce(w->flag & MWF_FRIEND_MATCH ? 7403 : 7401);
    }
    w->spr.PlaySsa(0, kPopupLayer, 0, 0, 0x48, &w->spr_cb);
    w->flag |= MWF_DIM_IN;
    w->dim_level = 0;
    w->dim_ot = kDimLayer;
    if (HelpBar_IsDisp()) {
        HelpBar_Hide();
        w->flag |= MWF_HELP_WAS_SHOWN;
    }
    // Differs from 3 so that the first status 3 counts as a change and brings up the friend-match
    // announcement.
    w->last_status = 1;
    w->matching_timer = param_time(PRM_WIFI_MATCHING_TIME);
    app_wk.flag &= ~u32(APPF_HOME_OK);
}

void matching_failed(MenuWiFi_WORK* w, cTASK* t, int s) {
    w->flag |= MWF_BACK;
    w->flag &= ~MWF_MATCHING;
    t->Pop(false);
    // Status -2 has its own message whatever the kind of match. The invitation is tested before
    // the friend flag, which may still be set from an earlier choice; an open search that fails
    // otherwise shows no message.
    if (s == -2) {
        push_error(7406);
    } else if (w->flag & MWF_INVITE_ACCEPT) {
        wifi_func_cancel_invite(w->invite_slot);
        push_error(7412);
    } else if (w->flag & MWF_FRIEND_MATCH) {
        push_error(s == -3 ? 7405 : 7412);
    }
    w->flag &= ~MWF_INVITE_ACCEPT;
    SNDSeSysBAD(-1);
}

void matching_found(MenuWiFi_WORK* w, cTASK* t) {
    w->flag |= MWF_CONNECTED | MWF_NEXT;
    t->Pop(false);
    const int sc = w->screen;
    // On these screens the team is already set, so the game can start at once. Elsewhere the
    // accepted match is announced and the player goes on with the setup under the countdown.
    const bool choosing = sc == MWS_MATCHMENU || sc == MWS_MATCHTYPE || sc == MWS_FRIENDSELECT;
    if ((w->flag & MWF_INVITE_ACCEPT) && !choosing) T()->Push(MenuWiFi_Task_AnnMatchingSuccess, T());
    else T()->Push(MenuWiFi_Task_AnnGameStart, T());
    SNDSeSysSaveComplete();
}

// The search ran out of time: the connection closes (over as many frames as it takes) first.
void matching_timeout(MenuWiFi_WORK* w, cTASK* t) {
    // 0 means still closing. The timer stays at or below 0, so the step comes straight back here
    // each frame until the connection is closed.
    if (wifi_func_close_match() == 0) return;
    t->Pop(false);
    w->flag |= MWF_BACK;
    w->flag &= ~(MWF_MATCHING | MWF_INVITE_ACCEPT);
    push_error(w->flag & MWF_FRIEND_MATCH ? 7412 : 7402);
    SNDSeSysBAD(-1);
}

}  // namespace

void MenuWiFi_Task_Matching(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) return matching_start(w);
    if (phase == TASK_PHASE_END) {
        w->flag = (w->flag & ~MWF_DIM_IN) | MWF_DIM_OUT;
        if (w->flag & MWF_HELP_WAS_SHOWN) HelpBar_Show();
        w->spr.EndSsa(0);
        app_wk.flag |= APPF_HOME_OK;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Tested before the poll, so a search that is being closed is not polled again.
    if (w->matching_timer <= 0) return matching_timeout(w, t);
    const int s = wifi_func_matching(0);
    // The announcement changes on the frame when the status turns to 3, not on each frame it stays
    // there.
    if (!(w->flag & MWF_INVITE_ACCEPT) && (w->flag & MWF_FRIEND_MATCH) && s == 3 && w->last_status != s)
        MenuWiFi_SetMatchingAnnounce(7404);
    w->last_status = s8(s);
    if (s < 0) return matching_failed(w, t, s);
    if (s == 0) return matching_found(w, t);
    // Status 1 uses up no search time; the timer runs from 2 upward.
    if (s >= 2) {
        w->matching_timer -= klvwk.frame_step;
        if (w->matching_timer <= 0) matching_timeout(w, t);
    }
}

void MenuWiFi_Task_Matching_Fin(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_notice, 0, POPUP_NO_MASK);
        // MWF_NEXT serves as the mark that the exchange is done, so an old one must go first. The
        // timer counts up here, unlike in the search.
        w->flag &= ~MWF_NEXT;
        wifi_func_matching(3);
        w->matching_timer = 0;
        return;
    }
    if (phase == TASK_PHASE_END) return hide_popup();
    if (phase != TASK_PHASE_EXEC) return;
    w->popup_notice.exec(0);
    w->matching_timer += klvwk.frame_step;
    const bool over = w->matching_timer >= param_time(PRM_WIFI_NOTICE_TIME);
    // A quick exchange still leaves the notice up for its full time before the step pops.
    if (w->flag & MWF_NEXT) {
        if (over) t->Pop(false);
        return;
    }
    const int s = wifi_func_matching(0);
    // Time is up without a finished exchange. If the connection is still closing, the timer stays
    // over the limit and this is tried again next frame.
    if (over) {
        if (wifi_func_close_match() == 0) return;
        w->flag |= MWF_BACK;
        w->flag &= ~(MWF_MATCHING | MWF_INVITE_ACCEPT);
        // Order matters: this step goes first, then the menus are pushed and the error above them,
        // so that the player reads it before the menus return.
        T()->Pop(false);
        start_menus_again();
        push_error(7402);
    } else if (s == 0) {
        w->flag |= MWF_NEXT;
    }
}

// ---- Announcements and questions ----

void MenuWiFi_Task_AnnMatchingSuccess(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_matched, 0, 0);
        w->matching_timer = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        const bool decided = w->popup_matched.exec(0) != 0;
        if (notice_over() || decided) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The search left MWF_NEXT set; without clearing it the screen underneath could be taken
        // for finished.
        w->flag &= ~(MWF_NEXT | MWF_BACK);
        hide_popup();
    }
}

// The flags stay as the search left them: the menus end with "next" after it.
void MenuWiFi_Task_AnnGameStart(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_notice, 0, POPUP_NO_MASK);
        HelpBar_Hide();
        w->matching_timer = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        const bool decided = w->popup_notice.exec(0) != 0;
        if (notice_over() || decided) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        hide_popup();
    }
}

namespace {
int g_MatchingErrorMessage;
}

void MenuWiFi_SetMatchingError(int message) {
    g_MatchingErrorMessage = message;
    if (W()) W()->popup_error.set_itemtext(0, MESSGet(1, message));
}

int MenuWiFi_GetMatchingError() { return g_MatchingErrorMessage; }

void MenuWiFi_Task_MatchingError(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_error, 0, 0);
        // the pop-up's own help: the screen's text before it may offer B, which does nothing here
        HelpBar_Start(w->popup_error.get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->popup_error.exec(0) != 0) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
        hide_popup();
    }
}

namespace {
cPopup* g_FirstNotice;
}

void MenuWiFi_Task_AskConnectWiFiConnection(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        // The pop-up lives for this step alone: gwork_push here is matched by gwork_pop at the
        // end. hide_popup must come before that, as popup_cur points into the block.
        gwork_push();
        g_FirstNotice = new (gwork_alloc(sizeof(cPopup), 16)) cPopup();
        g_FirstNotice->alloc(4, kPopupLayer);
        g_FirstNotice->add_item(0, MESSGet(1, 7372), 0);
        g_FirstNotice->add_item(1, 65, POPUP_CHOICE);
        show_popup(g_FirstNotice, 0, 0);
        HelpBar_Start(g_FirstNotice->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (g_FirstNotice->exec(0) != 0) static_cast<cTASK*>(work)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
        hide_popup();
        g_FirstNotice = nullptr;
        gwork_pop();
    }
}

void MenuWiFi_FormatName(char* out, u32 size, const char* format, const char* name) {
    if (size == 0) return;
    u32 n = 0;
    bool named = false;
    auto put = [&](char c) {
        // One byte is kept for the terminator: size 8 takes at most 7 characters and drops the
        // rest.
        if (n + 1 < size) out[n++] = c;
    };
    for (const char* p = format ? format : ""; *p; p++) {
        // The first %s takes the name and a second is copied as text. A '#' in the name becomes a
        // space, so A#B is shown as A B. A doubled percent sign gives a single one.
        if (p[0] == '%' && p[1] == 's' && !named) {
            named = true;
            for (const char* q = name ? name : ""; *q; q++) put(*q == '#' ? ' ' : *q);
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            p++;
        } else {
            put(*p);
        }
    }
    out[n] = 0;
}

void MenuWiFi_Task_AskInvate(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) {
        const USER_SVDT_FRIEND* f = wifi_func_get_friendstructdata(w->invite_slot);
        // One byte longer than the field and zero-filled, so a nickname that fills the field is
        // still terminated.
        char name[sizeof f->nickname + 1] = {};
        if (f) std::memcpy(name, f->nickname, sizeof f->nickname);
        char text[POPUP_TEXT_SIZE];
        MenuWiFi_FormatName(text, sizeof text, MESSGet(1, 7407), name);
        w->popup_invite.set_itemtext(0, text);
        show_popup(&w->popup_invite, 0, 0);
        cprintf("invitation from %s\n", name);  // a traced run shows when the question comes
        InfoBar_setString(0, -1, -1);
        // the question's help while it is open; the screen's own comes back after it
        HelpBar_Push(w->popup_invite.get_selectnum_to_helpid());
        HelpBar_Show();
        return;
    }
    if (phase == TASK_PHASE_END) {
        HelpBar_Pop();
        return hide_popup();
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (wifi_func_get_friendstatus(w->invite_slot) != FRIEND_MENU_INVITES) {
        w->flag &= ~(MWF_INVITE_ACCEPT | MWF_POPUP);
        w->popup_cur = nullptr;
        t->Pop(false);
        return push_error(7411);
    }
    const int r = w->popup_invite.exec(0);
    if (r == 0) return;
    t->Pop(false);
    if (r < 0 || w->popup_invite.nDecideId != 1) {
        wifi_func_cancel_invite(w->invite_slot);
        w->flag &= ~MWF_INVITE_ACCEPT;
        return;
    }
    // Must be set before the search starts, since matching_start reads it to choose the request.
    w->flag |= MWF_INVITE_ACCEPT;
    T()->Push(MenuWiFi_Task_Matching, T());
}

// ---- Online errors ----

void MenuWiFi_Task_AskRanking(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        show_popup(&w->popup_ranking, 0, 0);
        HelpBar_Start(w->popup_ranking.get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        const int r = w->popup_ranking.exec(0);
        if (r == 0) return;
        static_cast<cTASK*>(work)->Pop(false);
        // Pushed from last to first: the help bar is waited for, the record screen follows if
        // chosen, and the step that leaves the menus comes last.
        T()->Push(MenuWiFi_Task_ConnectErrorAfter, T());
        if (r > 0 && w->popup_ranking.nDecideId == 1) T()->Push(WIFI_MYRECORD::Task_Main, T());
        T()->Push(Task_HelpBar_WaitHide, T());
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
        hide_popup();
    }
}

void MenuWiFi_Task_ConnectError(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->flag |= MWF_ERROR_DIALOG;
        w->flag &= ~MWF_CONNECTED;
    } else if (phase == TASK_PHASE_EXEC) {
        // Non-zero means the dialog is still open. The help is started if no bar is shown and
        // changed when its id differs, so it is not restarted every frame.
        if (wifi_func_error_dialog_exec() != 0) {
            // the dialog's own help, not the screen's under it
            const int help = wifi_func_error_dialog_help();
            if (help <= 0) HelpBar_Hide();
            else if (!HelpBar_IsDisp()) HelpBar_Start(help);
            else if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
            return;
        }
        static_cast<cTASK*>(work)->Pop(false);
        wifi_func_close_match();
        // connect_end sets MWF_RANKING_USE when the login failed on the way to the ranking; a
        // fatal error skips the question.
        const bool ranking = (w->flag & MWF_RANKING_USE) && !wifi_func_is_error_fatal();
        T()->Push(ranking ? MenuWiFi_Task_AskRanking : MenuWiFi_Task_ConnectErrorAfter, T());
    } else if (phase == TASK_PHASE_END) {
        w->flag &= ~MWF_ERROR_DIALOG;
    }
}

// The step stays: a program change follows, or the fatal error's dialog stays up.
void MenuWiFi_Task_ConnectErrorAfter(int phase, void*) {
    if (phase != TASK_PHASE_START) return;
    // The order of the tests decides where an error leads, and each branch clears the error before
    // changing program; the first one logs out as well. A fatal error that fits neither of the
    // first two is left uncleared and changes nothing.
    if (wifi_func_is_error_return_match()) {
        wifi_func_logout();
        wifi_func_clear_error();
        MCHGSet(2, 7, 15);
    } else if (wifi_func_is_error_return_disconnect()) {
        wifi_func_clear_error();
        MCHGSet(2, 7, 7);
    } else if (!wifi_func_is_error_fatal()) {
        wifi_func_clear_error();
        // outside the online mode the main menu rather than the debug program's empty slot
        if (match_setting.game_mode == 8) MCHGSet(2, 29, 30);
        else MCHGSet(2, 7, 15);
    }
}

// ---- Settings countdown ----

void MenuWiFi_SetMatchingTime() {
    if (W()) W()->countdown = param_time(PRM_WIFI_TEAMSELECT_TIME);
}

int MenuWiFi_CountdownDigits(s32 countdown, MENUWIFI_DIGIT out[2]) {
    const s32 sec = countdown / kSecond;
    int n = 0;
    // Cuts 9 to 18 are the digits 0 to 9. 48000 is 25 s: tens cut 11, ones cut 14, no warning. At
    // 10 s both digits warn (cuts 10 and 9); at 7 s the ones alone are given, cut 16. Seconds are
    // rounded down, so 0 shows during the last one.
    if (sec >= 10) out[n++] = {0, 9 + int((sec / 10) % 10), sec == 10};
    out[n++] = {1, 9 + int(sec % 10), sec <= 10};
    return n;
}

void MenuWiFi_DrawMatchingTime() {
    MenuWiFi_WORK* w = W();
    if (w == nullptr) return;
    const s16 page = w->tex[kDigitTexSlot].page;
    if (w->layout != nullptr && w->layout_rows >= 4 && w->digit_cut != nullptr) {
        MENUWIFI_DIGIT d[2];
        const int n = MenuWiFi_CountdownDigits(w->countdown, d);
        for (int k = 0; k < n; k++) {
            if (d[k].cut >= w->digit_cut_num) continue;
            const STRUC_LAYOUT& at = w->layout[d[k].place];
            PRIM_SPR p{};
            make_sprtprim(&w->digit_cut[d[k].cut], &p, at.x * 16, at.y * 16, 0x30, 1.0f);
            if (d[k].warn) p.col = MENUWIFI_WARN_COL;
            p.tex = page;
            p.layer = kDigitLayer;
            klvSetSprt(&p);
        }
        for (int k = 2; k < 4; k++) {
            PRIM_SPR p{};
            make_sprt_layout(&w->layout[k], &p, 0x20, -2000, -2000, 1.0f);
            p.tex = page;
            p.layer = kDigitLayer;
            klvSetSprt(&p);
        }
    }
    // Time is taken off even when the layout is missing, but in frames that draw the countdown; a
    // second call in the same frame would shorten the deadline.
    w->countdown = w->countdown > klvwk.frame_step ? w->countdown - klvwk.frame_step : 0;
}

// ---- Announcement ----

void MenuWiFi_SplitAnnounce(const char* text, char lines[MENUWIFI_ANN_LINES][MENUWIFI_ANN_BYTES]) {
    // Zeroing all four lines supplies the terminators: put stops after index 126, so byte 127
    // stays 0.
    std::memset(lines, 0, MENUWIFI_ANN_LINES * MENUWIFI_ANN_BYTES);
    int line = 0, at = 0;
    auto put = [&](u8 c) {
        if (at < MENUWIFI_ANN_BYTES - 1) lines[line][at++] = char(c);
    };
    for (const u8* p = reinterpret_cast<const u8*>(text ? text : ""); *p && line < MENUWIFI_ANN_LINES;) {
        if (is_sjis_lead(p[0]) && p[1] != 0) {
            // a two-byte character goes whole; one that does not fit ends the line
            if (at < MENUWIFI_ANN_BYTES - 2) put(p[0]), put(p[1]);
            else at = MENUWIFI_ANN_BYTES - 1;
            // Both bytes are passed over even if they were not stored, so the second is not taken
            // for a character of its own.
            p += 2;
        } else if (is_sjis_lead(p[0])) {
            p++;  // half a character at the end of the text
        } else if (p[0] == '#' && p[1] == 'n') {
            line++, at = 0;
            p += 2;
        } else if (p[0] == '#' && p[1] == 'R') {
            // Of the '#' codes, #R is passed on with its letter and #n breaks the line; the others
            // are dropped.
            put(p[0]), put(p[1]);
            p += 2;
        } else if (p[0] == '#') {
            // A '#' as the last character moves on by one, or the loop would step over the
            // terminator.
            p += p[1] != 0 ? 2 : 1;
        } else {
            put(*p++);
        }
    }
}

void MenuWiFi_SetMatchingAnnounce(int message) {
    if (W()) MenuWiFi_SplitAnnounce(MESSGet(1, message), W()->announce);
}

namespace WIFI_MATCHING {

CSetCallback::~CSetCallback() = default;

int CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR* prim) {
    MenuWiFi_WORK* w = W();
    if (part == nullptr || std::strcmp(part->szName, "announce") != 0) return 0;
    if (w == nullptr || prim == nullptr) return 1;
    // the part's place and width, the text's width and places: all in 1/16 pixels
    int lo = prim->pos[0][0], hi = lo;
    for (const auto& c : prim->pos) lo = c[0] < lo ? c[0] : lo, hi = c[0] > hi ? c[0] : hi;
    const int width = hi - lo;
    const int left = UtilityKit::PartTextX(int(x), 16);
    // Two of the four lines are drawn, 640 units or 40 pixels apart.
    for (int k = 0; k < 2; k++) {
        const char* line = w->announce[k];
        if (!*line) continue;
        // Measured first, then centred: width 4800 and text 3200 give an offset of 800, or 50
        // pixels. The text goes one layer above the part.
        const int tw = disp_zenf(line, ZEN_MEASURE_X, ZEN_MEASURE_X, kAnnScale);
        ZENSetOT(prim->layer + 1);
        disp_zenf(line, left + (width - tw) / 2, int(y) + 640 * k, kAnnScale);
    }
    return 1;
}

}  // namespace WIFI_MATCHING

// ---- The connection screen ----

namespace WIFI_CONNECTION {

WORK* mpMenu_Connection_Work;

void Init() {
    WORK* c = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_Connection_Work = c;
    c->task.Create(4);
    c->popup_connect.alloc(2, kPopupLayer);
    c->popup_connect.add_item(0, MESSGet(1, 7368), 0);
    // This pop-up has no choice to answer: it reports progress and is closed by Task_Loop. The
    // callback keeps the ball beside the text.
    c->popup_connect.set_drawcb(popup_cbdraw_ball);
    c->popup_name.alloc(2, kPopupLayer);
    c->popup_name.add_item(0, MESSGet(1, 7389), 0);
    c->popup_name.add_item(1, 65, POPUP_CHOICE);
    c->popup_error.alloc(2, kPopupLayer);
    c->popup_error.add_item(0, MESSGet(1, 7381), 0);
    c->popup_error.add_item(1, 65, POPUP_CHOICE);
}

void Exec() {}
void Draw() {}

void Term() {
    if (mpMenu_Connection_Work == nullptr) return;
    MEMFree(mpMenu_Connection_Work->task.entries);
    mpMenu_Connection_Work->~WORK();
    mpMenu_Connection_Work = nullptr;
}

void Task_Main(int phase, void* work) {
    WORK* c = mpMenu_Connection_Work;
    if (phase == TASK_PHASE_START) {
        W()->flag &= ~(MWF_NEXT | MWF_BACK);
        W()->screen = MWS_CONNECTION;
        // The screen's steps run on its own stack, and the menus' stack sees one step that pops
        // when the inner one is empty.
        c->task.Push(Task_Loop, &c->task);
    } else if (phase == TASK_PHASE_EXEC) {
        c->task.Update();
        if (c->task.IsEmpty()) static_cast<cTASK*>(work)->Pop(false);
    }
}

namespace {

void connect_step(MenuWiFi_WORK* w, WORK* c) {
    const int s = wifi_func_connect_wificonnection(false);
    // The name was refused but the login stands, so MWF_LOGIN and MWF_NEXT are set as well. On the
    // first connection the nickname is emptied for a new entry; later the text of message 7391
    // replaces it and the face is kept.
    if (s == -3) {
        w->flag |= MWF_LOGIN | MWF_NAME_REPLACED | MWF_NAME_REJECTED | MWF_NEXT;
        const SAVEDATA_SYS* sys = SavedataSys();
        if (w->flag & MWF_FIRST_CONNECT) Savedata_SetNickname(nullptr, 0);
        else Savedata_SetNickname(MESSGet(1, 7391), s16(sys->online.nick_face));
        wifi_func_change_nickname();
        wifi_change_status(0, false, 300);
    } else if (s < 0) {
        w->flag |= MWF_BACK;
    } else if (s == 0) {
        w->flag |= MWF_LOGIN | MWF_NEXT;
    } else if (s <= 3) {
        // Statuses 1 to 3 show messages 7378 to 7380; higher ones leave the text alone.
        c->popup_connect.set_itemtext(0, MESSGet(1, 7377 + s));
    }
}

void connect_end(MenuWiFi_WORK* w, WORK* c) {
    c->task.Pop(false);
    if (w->flag & MWF_BACK) {
        SNDSeSysBAD(-1);
        if (w->flag & MWF_TOP_RANKING) w->flag |= MWF_RANKING_USE;
        app_wk.wifi_flag &= ~0x2u;
        // The pop-up, not a stack, is the work word here; Task_ConnectError therefore pops through
        // the screen's own stack.
        c->task.Push(Task_ConnectError, &c->popup_error);
    } else if (w->flag & MWF_NAME_REJECTED) {
        const bool first = (w->flag & MWF_FIRST_CONNECT) != 0;
        c->popup_name.set_itemtext(0, MESSGet(1, first ? 7390 : 7389));
        // Pushed under the message, so the player reads it first and then enters a new name.
        if (first) c->task.Push(WIFI_NICKNAME::Task_Main, &c->task);
        SNDSeSysBAD(-1);
        c->task.Push(Task_ConnectError, &c->popup_name);
    }
}

}  // namespace

void Task_Loop(int phase, void* work) {
    (void)work;
    MenuWiFi_WORK* w = W();
    WORK* c = mpMenu_Connection_Work;
    if (phase == TASK_PHASE_START) {
        show_popup(&c->popup_connect, 0, POPUP_DRAWCB | POPUP_NO_MASK);
        SavingInfo_StartBall(852, 0, 4120, true);
        app_wk.flag &= ~u32(APPF_HOME_OK);
        wifi_func_connect_wificonnection(true);
        c->delay = 0;
        w->flag &= ~(MWF_NAME_REJECTED | MWF_NAME_REPLACED);
    } else if (phase == TASK_PHASE_EXEC) {
        c->popup_connect.exec(0);
        if (!(w->flag & (MWF_NEXT | MWF_BACK))) connect_step(w, c);
        if ((w->flag & (MWF_NEXT | MWF_BACK)) && c->delay <= 0) return connect_end(w, c);
        if (c->delay > 0) c->delay -= klvwk.frame_step;
    } else if (phase == TASK_PHASE_END) {
        hide_popup();
        SavingInfo_StopBall();
        app_wk.flag |= APPF_HOME_OK;
    }
}

void Task_ConnectError(int phase, void* work) {
    cPopup* p = static_cast<cPopup*>(work);
    if (phase == TASK_PHASE_START) {
        show_popup(p, 0, 0);
        HelpBar_Start(p->get_selectnum_to_helpid());
    } else if (phase == TASK_PHASE_EXEC) {
        if (p->exec(0) != 0) mpMenu_Connection_Work->task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        HelpBar_Hide();
        hide_popup();
    }
}

void popup_cbdraw_ball(cPopup*, POPUP_ITEM* item, int index, int x, int y, int, int layer) {
    // The first item is the text: the ball sits 10 left of its right end and 12 above its row.
    if (index == 0 && item) SavingInfo_SetOffsetBall(x + item->nTextW - 10, y - 12, layer);
}

}  // namespace WIFI_CONNECTION
