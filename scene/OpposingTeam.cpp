// The versus screen: stadium, emblems, names and title, the announcer, then the match; online the
// greetings of both consoles and the start countdown.
#include "scene/OpposingTeam.h"

#include <cstdio>
#include <cstring>

#include "app/data.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "chara/pchr_map.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "menu/ModeMenus.h"
#include "clubroom/clubroom.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/MenuWork.h"
#include "ui/UtilityKit.h"
#include "wifi/wifi.h"

namespace OPPOSING {

// Runs two task stacks, one inside the other. The outer mTask takes Start, ObiIn and Main in turn;
// Main steps OPPOSTASK::mTask through TeamIn, TeamLoop, Next and a fade-out, then changes to the
// match map when that stack is empty. The last task pushed runs first, so both lists are pushed in
// reverse. Everything shares the WORK behind mpTmp, which mpDATSET must make before the loader or
// a task runs. Playing the animation calls CSetCallback, which puts names, emblems and countdown
// digits from that work into the parts. Online, pGreet, the greet table and nCount are used as
// well.
WORK* mpTmp;
cTASK* mTask;

namespace {

// The position here is the index in nTex: 0-9 come from this list, 10 and 11 are the two emblems,
// 12 the balloon sprites.
constexpr int kMenuTex[] = {30108, 30111, 30115, 30112, 30479, 30428, 30474, 30480, 30482, 30483};
// Timers lose klvwk.frame_step a frame: Start's 480 is a quarter of a second, Next's 2880 one and
// a half, and a parameter of 30 makes nCount 57600.
constexpr s32 kSecond = 1920;  // step units

bool online() { return (match_setting.rule_flags & MS_RULE_ONLINE) != 0; }

cTASK* new_task(int n) {
    cTASK* t = new cTASK;
    t->Create(n);
    return t;
}

// The entries array is released before the object that holds its pointer. Null is accepted and the
// caller's pointer is cleared, so a second call does nothing.
void free_task(cTASK*& t) {
    if (t == nullptr) return;
    MEMFree(t->entries);
    delete t;
    t = nullptr;
}

void make_title(WORK* w) {
    std::snprintf(w->szTitle, sizeof w->szTitle, "%s%s", MESSGet(0, 24), MESSGet(1, TitleEntry()));
}

}  // namespace

// Leaves one general line, 37, and -1 for "no second voice", unless modes 0-2 bring together two
// particular teams with no saved team on either side. mpTOPLOOP and Next take out[1] > 0 as the
// sign that there are two voices.
void SelectVoice(int mode, bool saved0, bool saved1, int team0, int team1, s32 out[2]) {
    out[0] = 37;
    out[1] = -1;
    if (mode < 0 || mode > 2 || saved0 || saved1) return;
    // Tested both ways round, so 4 against 14 gives the same voices as 14 against 4.
    auto pair = [&](int a, int b) { return (team0 == a && team1 == b) || (team0 == b && team1 == a); };
    auto rival = [&](int a) { return pair(a, 1) || pair(a, 4) || pair(a, 8); };
    // Team 14 brings voice 90, team 18 brings 6548 and teams 1, 4 and 8 share 105: 14 against 4
    // gives 90 and 105, 14 against 18 gives 90 and 6548.
    if (rival(14)) out[0] = 90, out[1] = 105;
    else if (pair(14, 18)) out[0] = 90, out[1] = 6548;
    else if (rival(18)) out[0] = 105, out[1] = 6548;
}

// The mode is tested before the online flag, so 47 appears just for modes not named here; mode 4
// online still gives 12.
int TitleEntry(int mode, bool on, int stage, int stages, int rank, int team) {
    // The last stage has its own entry: four stages give 13, 14, 15 and 19.
    if (mode == 2) return stage == stages - 1 ? 19 : 13 + stage;
    // Three entries per rank: rank 2, team 3 gives 3621 + 6 + 2 = 3629. Team 0 counts as team 1.
    if (mode == 5) return 3621 + 3 * rank + (team - 1 > 0 ? team - 1 : 0);
    if (mode == 4) return 12;
    if (mode == 7) return 48;
    if (on) return 47;
    return 11;
}

int TitleEntry() {
    return TitleEntry(match_setting.game_mode, online(), MENU_TOURNAMENT::GetStage(), MENU_TOURNAMENT::GetStageNum(),
                      NSClubroomMenu::GetRallyRank(), NSClubroomMenu::GetRallyTeamIndex());
}

void thDataLoad() {
    WORK* w = mpTmp;
    // The stadium's pack is its map number plus 0x40000: map 12 opens 0x4000C. It is closed again
    // before the menu pack is opened.
    klvMcbOpen(u32(w->nStadium + 0x40000));
    MAPRegist(w->nStadium, false);
    klvMcbClose();
    for (int s = 0; s < 2; s++)
        w->nTex[10 + s] = MenuTEXLoad_Alloc(GetTeamIDToEmblemLL(match_setting.team[s].base_team_id));
    klvMcbOpen(0x3F0006);
    HelpBar_Init();
    for (int i = 0; i < 10; i++) w->nTex[i] = MenuTEXLoad_Alloc(kMenuTex[i]);
    w->nTex[12] = MenuTEXLoad_Alloc(30867);
    MenuBG_Init(0);
    // Makes the inner stack and loads the animations, so it has to run before Main starts and
    // while this pack is open.
    OPPOSTASK::Init();
    klvMcbClose();
}

// Step 0.
void mpDATSET() {
    WORK* w = mpTmp = static_cast<WORK*>(gwork_alloc(sizeof(WORK), 32));
    // Zeroing matters: pGreet, pLayout and pDigit stay null offline, and the code below tests them
    // for that.
    std::memset(w, 0, sizeof *w);
    mTask = new_task(8);
    const int row = MatchSetting_GetStadiumID();
    // the stadium's first word is its map number, as the match loads it (row 0 is never chosen)
    w->nStadium = g_StadiumDef[row > 0 && row < STADIUM_DEF_NUM ? row : 1].id;
    w->nMainUser = MatchSetting_GetMainUser();
    make_title(w);
    // Handed over after nStadium is set, because the loader reads it.
    app_wk.loader_a = thDataLoad;
    MenuWork_ResetFromRoom();
    SNDLoadSEGrpMenu();
    app_wk.no_nowloading = 1;
}

// Step 2.
void mpTOPLOOP() {
    WORK* w = mpTmp;
    // 1.
    app_wk.flag |= 0x20;
    MAPCreate(w->nStadium, false);
    if (online()) wifi_func_error_dialog_init();
    MDLSet_AnmScn(MatchSetting_GetStadiumID(), false);
    // 2.
    mTask->Clear();
    // Reverse order of running: Start waits out the fade, ObiIn brings the bands in, then Main
    // takes over.
    mTask->Push(OPPOSTASK::Main, w);
    mTask->Push(ObiIn, w);
    mTask->Push(Start, w);
    SNDBgmPlayOpposingGame();
    // 3.
    SelectVoice(match_setting.game_mode, match_setting.team[0].saved_team != 0, match_setting.team[1].saved_team != 0,
                match_setting.team[0].team_id, match_setting.team[1].team_id, w->nVoice);
    SNDVceLoad(w->nVoice[0], 0, 0);
    // The same test as in Next, so a second voice is loaded exactly when it will be played.
    if (w->nVoice[1] > 0) SNDVceLoad(w->nVoice[1], 1, 0);
    // 4.
    w->nCount = MM_getParam(1908) * kSecond;
    app_wk.flag |= APPF_HOME_OK;
}

void Term() {
    WORK* w = mpTmp;
    free_task(mTask);
    // Made by Init in the loader; free_task accepts null if that never ran.
    free_task(OPPOSTASK::mTask);
    delete OPPOSTASK::mSs3;
    OPPOSTASK::mSs3 = nullptr;
    if (w != nullptr) {
        delete w->pGreet;
        w->pGreet = nullptr;
    }
    // The work itself is not freed here. With the pointer null, the sprite callback returns at
    // once.
    mpTmp = nullptr;
}

// nTimer is shared with TeamLoop and Next, which run later and set it anew in their own start
// phase.
void Start(int phase, void* work) {
    WORK* w = static_cast<WORK*>(work);
    if (phase == TASK_PHASE_START) {
        w->bStartByte = 0;
        w->nTimer = 480;
    } else if (phase == TASK_PHASE_EXEC) {
        // The quarter second starts counting when the screen fade has stopped moving.
        if (app_wk.fade_mode & FADE_MOVING) return;
        w->nTimer -= klvwk.frame_step;
        if (w->nTimer <= 0) mTask->Pop(false);
    }
}

void ObiIn(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        MenuBG_AppearOBI();
        MenuBG_AppearOBI2();
    } else if (phase == TASK_PHASE_EXEC) {
        // Both bands must be in, whichever finishes first.
        if (MenuBG_IsAppearOBI() && MenuBG_IsAppearOBI2()) mTask->Pop(false);
    }
}

}  // namespace OPPOSING

namespace OPPOSTASK {

cTASK* mTask;
CSprAnim* mSs3;
CSetCallback gSScb;

using OPPOSING::WORK;
using OPPOSING::mpTmp;

namespace {

constexpr int kLayer = 3842;
constexpr int kTextLayer = 3843;
constexpr int kGreetLayer = 3844;
// Three seconds of text after the balloon's animation ends.
constexpr s32 kFade = 5760;

bool online() { return (match_setting.rule_flags & MS_RULE_ONLINE) != 0; }

// Balloon layout entries per side: the frame, then the first position for 1-4 users.
constexpr int kGreetEntry[2][5] = {{20, 19, 16, 11, 4}, {24, 18, 14, 8, 0}};

// Null when there is no layout or the row is outside it: place then leaves the position as it was
// reset, and render_greeting skips a greeting without a frame row.
const STRUC_LAYOUT* layout_row(const WORK* w, int r) {
    if (w->pLayout == nullptr || r < 0 || u32(r) >= w->nLayoutRows) return nullptr;
    return w->pLayout + r;
}

// Column 0 of kGreetEntry gives the frame row, column "users" the first position row, to which k
// is added: side 0 with three users puts k = 2 at row 11 + 2 = 13. users has to be 1-4;
// init_greeting calls this just for users it has counted.
void place(WORK* w, OPPOSING::GREETING& g, int side, int users, int k, int slot) {
    g = OPPOSING::GREETING{};
    g.pLayout = layout_row(w, kGreetEntry[side][0]);
    if (const STRUC_LAYOUT* p = layout_row(w, kGreetEntry[side][users] + k)) {
        g.nX = p->x;
        g.nY = p->y;
    }
    g.nSlot = slot;
}

// Greeting code 1-4 of a message and back; other positive codes count as 1.
int greet_mess(int code) { return code >= 1 && code <= 4 ? 7412 + code : 7413; }

// Held buttons count too, so a button kept down brings the greeting up again once the balloon is
// ready. With several down, the first test that matches wins.
int pressed_greeting(int user) {
    if (user < 0 || user >= 4) return 0;
    const u32 b = klvwk.pad[user].pressed | klvwk.pad[user].held;
    if (b & 0x800) return 7413;
    if (b & 0x400) return 7414;
    if (b & 0x100) return 7415;
    if (b & 0x200) return 7416;
    return 0;
}

// The balloon's animation has run out: its text starts counting down.
void settle(WORK* w, OPPOSING::GREETING& g) {
    // A greeting is idle with both flags clear, opening with bShow, and readable with bFade while
    // nFade runs down. show() enters the first state, this step the second, and count_down returns
    // to idle.
    if (g.bShow && w->pGreet->SlotEnded(g.nSlot)) {
        g.bShow = 0;
        g.bFade = 1;
        g.nFade = kFade;
    }
}

// May be called while an older text is still counting down; clearing bFade drops that text and the
// balloon opens afresh. nMess is kept so exec_greeting can tell a new opponent code from one
// already shown.
void show(WORK* w, OPPOSING::GREETING& g, int mess) {
    g.nMess = mess;
    g.bShow = 1;
    g.bFade = 0;
    w->pGreet->PlaySsa(g.nSlot, kGreetLayer, g.nX, g.nY, 64, nullptr);
    SNDSeSysOK(-1);
}

void count_down(WORK* w, OPPOSING::GREETING& g) {
    if (!g.bFade) return;
    g.nFade -= klvwk.frame_step;
    if (g.nFade <= 0) {
        g.bFade = 0;
        // The animation slot is given up together with the text.
        w->pGreet->EndSsa(g.nSlot);
    }
}

bool users_decide() {
    for (int u = 0; u < MS_CONTROLLERS; u++) {
        // Controllers that belong to neither side have no say.
        const int side = MatchSetting_GetSide(u);
        if ((side == 0 || side == 1) && IsButtonPushed_OK(u)) return true;
    }
    return false;
}

}  // namespace

void Init() {
    WORK* w = mpTmp;
    // 1.
    mTask = new cTASK;
    mTask->Create(8);
    mSs3 = new CSprAnim;
    mSs3->SSA_alloc(3);
    const bool on = online();
    // Slot 0 is the entrance and slot 1 the loop that TeamIn starts after it; online has its own
    // set.
    SSALoadSet2(mSs3, 0, on ? 1974 : 1360);
    SSALoadSub(mSs3, 1, on ? 34165 : 33551);
    SSALoadSub(mSs3, 2, on ? 34166 : 33552);
    // Offline ends here with pGreet still null, which exec_greeting and mpprg_opposing_team use as
    // their test.
    if (!on) return;
    // 2.
    w->pGreet = new CSprAnim;
    w->pGreet->SSA_alloc(8);
    // Slots 0-3 belong to side 0 and 4-7 to side 1, matching the "+ 4 * side" in init_greeting.
    for (int s = 0; s < 8; s++) SSALoadSub(w->pGreet, s, s < 4 ? 34167 : 34168);
    SSASetTPage(w->pGreet, 1974);
    TCLoad(30885, &w->pDigit, nullptr);
    w->pLayout = LOLoad(30892, &w->nLayoutRows);
    // 3.
    init_greeting();
}

// Needs the layout loaded first, as place reads its rows.
void init_greeting() {
    WORK* w = mpTmp;
    const int own = wifi_func_get_match_side() & 1;
    int users = 0;
    // Counted in a pass of its own, because the positions depend on how many users share the side.
    for (int u = 0; u < MS_CONTROLLERS; u++) users += MatchSetting_GetSideEx(u) == own ? 1 : 0;
    // The table index is the controller, the position index k the order found: controllers 0 and 2
    // use greet[own][0] and [2] but positions 0 and 1.
    for (int u = 0, k = 0; u < MS_CONTROLLERS; u++)
        if (MatchSetting_GetSideEx(u) == own) place(w, w->greet[own][u], own, users, k++, u + 4 * own);
    const u32 mask = wifi_func_get_opponent_usernum() & 0xF;
    int count = 0;
    for (int b = 0; b < 4; b++) count += (mask >> b) & 1;
    const int opp = 1 - own;
    // Opponents are packed instead: mask 1010 in binary puts users 1 and 3 in greet[opp][0] and
    // [1]. exec_greeting must walk the mask the same way.
    for (int b = 0, k = 0; b < 4; b++)
        if ((mask >> b) & 1) {
            place(w, w->greet[opp][k], opp, count, k, k + 4 * opp);
            k++;
        }
}

void exec_greeting() {
    WORK* w = mpTmp;
    if (w->pGreet == nullptr) return;
    // nSide is set when TeamLoop starts, which is before this is first called.
    const int own = w->nSide & 1;
    for (int u = 0; u < MS_CONTROLLERS; u++) {
        OPPOSING::GREETING& g = w->greet[own][u];
        if (MatchSetting_GetSideEx(u) != own) continue;
        // While the balloon is opening, no new press is taken.
        if (g.bShow) {
            settle(w, g);
            continue;
        }
        if (const int mess = pressed_greeting(u)) {
            show(w, g, mess);
            // Sent as code 1-4: message 7415 goes out as 3, and greet_mess turns it back on the
            // other console.
            if (online()) wifi_func_set_opponent_greeting(u, mess - 7412);
        } else {
            count_down(w, g);
        }
    }
    const int opp = 1 - own;
    const u32 mask = wifi_func_get_opponent_usernum() & 0xF;
    for (int b = 0, k = 0; b < 4; b++) {
        if (!((mask >> b) & 1)) continue;
        OPPOSING::GREETING& g = w->greet[opp][k++];
        settle(w, g);
        const int code = wifi_func_get_opponent_greeting(b);
        // The comparison stops a code that stays the same from reopening the balloon every frame;
        // code 2 shows 7414 once and then counts down.
        if (code > 0 && greet_mess(code) != g.nMess) show(w, g, greet_mess(code));
        else count_down(w, g);
    }
}

void render_greeting() {
    WORK* w = mpTmp;
    for (auto& side : w->greet)
        for (OPPOSING::GREETING& g : side) {
            // Text and frame appear after the opening animation has ended, not during it.
            if (!g.bFade || g.nMess <= 0 || g.pLayout == nullptr) continue;
            char text[256];
            std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 26), MESSGet(1, g.nMess));
            // From the frame row on, rows 0-2 are sprites and row 3 places the text. The text
            // needs the 4:3 shift worked out here, the sprites take the plain x.
            DispText(text, kGreetLayer, g.pLayout + 3, UtilityKit::PartTextX(g.nX), g.nY, 0, 75);
            for (int e = 0; e < 3; e++)
                MenuWork_DrawSprite(const_cast<STRUC_LAYOUT*>(g.pLayout + e), w->nTex[12], kGreetLayer, g.nX, g.nY,
                                    0xFFFFFFFFu, 0, false);
        }
}

void Main(int phase, void* work) {
    WORK* w = static_cast<WORK*>(work);
    if (phase == TASK_PHASE_START) {
        // Emptied, then filled in reverse: TeamIn runs first, Next last.
        mTask->Clear();
        mTask->Push(Next, w);
        mTask->Push(TeamLoop, w);
        mTask->Push(TeamIn, w);
    } else if (phase == TASK_PHASE_EXEC) {
        if (!mTask->IsEmpty()) {
            mTask->Update();
            // The animation is stepped and drawn from the exec phase, so the texts the callback
            // writes depend on this task being on top.
            mSs3->Exec(32, 0);
            mSs3->Draw();
            return;
        }
        // The plain name mTask means the inner stack in this namespace; Main itself sits on the
        // outer one.
        OPPOSING::mTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Reached through the pop above, once the inner stack has run empty.
        MCHGSet(3, MatchSetting_GetStadiumID(), 3);
    }
}

void TeamIn(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        mSs3->PlaySsa(0, kLayer, 0, 0, 64, &gSScb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (mSs3->SlotEnded(0)) mTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The loop starts in the same phase in which the entrance ends, so no frame is left
        // without the teams.
        mSs3->EndSsa(0);
        mSs3->PlaySsa(1, kLayer, 0, 0, 72, &gSScb);
    }
}

void TeamLoop(int phase, void* work) {
    WORK* w = static_cast<WORK*>(work);
    const bool on = online();
    switch (phase) {
    case TASK_PHASE_START:
        if (on) {
            w->nSide = wifi_func_get_match_side() & 1;
            HelpBar_Start(w->nSide == 0 ? 7422 : 7423);
        }
        [[fallthrough]];
    case TASK_PHASE_RESUME: w->nTimer = 0; break;
    case TASK_PHASE_END:
        if (HelpBar_IsDisp()) HelpBar_Hide();
        break;
    case TASK_PHASE_EXEC:
        // Who may go on depends on the match: in an offline mode 2 game, anyone on either side;
        // online, the wifi rules below; otherwise controller 0 alone.
        if (match_setting.game_mode == 2 && !on) {
            if (users_decide()) {
                SNDSeSysOK2();
                mTask->Pop(false);
                return;
            }
        } else if (on) {
            if (wifi_func_chk_error()) {
                // Put on top of this task, which stays underneath; the return keeps the match from
                // starting in the same frame.
                mTask->Push(Task_ConnectError, w);
                return;
            }
            // Side 0 decides the start, by its OK button or when the countdown runs out. Side 1
            // follows the start signal, or its own countdown if that ends first.
            if (w->nSide == 0) {
                // Requiring time on the clock leaves a press on the last frame to the branch
                // below, so the start is announced once.
                if (w->nCount > 0 && IsButtonPushed_OK(0)) {
                    wifi_func_get_match_start();
                    SNDSeSysOK2();
                    mTask->Pop(false);
                    return;
                }
                if (w->nCount <= 0) {
                    wifi_func_get_match_start();
                    mTask->Pop(false);
                    return;
                }
            } else if (w->nCount <= 0 || wifi_func_get_is_match_start()) {
                SNDSeSysOK2();
                mTask->Pop(false);
                return;
            }
            // Reached when neither side has started the match this frame.
            exec_greeting();
        } else if (IsButtonPushed_OK(0)) {
            SNDSeSysOK2();
            mTask->Pop(false);
        }
        break;
    default: break;
    }
}

void Next(int phase, void* work) {
    WORK* w = static_cast<WORK*>(work);
    if (phase == TASK_PHASE_START) {
        w->nTimer = 2880;
        // From here the button prompt, part 2000 in the callback, is no longer drawn.
        w->bPromptHidden = 1;
        SNDVcePlay(w->nVoice[0], 0);
        if (w->nVoice[1] > 0) {
            // Two voices are spread left and right; a single one keeps its pan.
            SNDVceSetPan(0, -0.7f);
            SNDVcePlay(w->nVoice[1], 1);
            SNDVceSetPan(1, 0.7f);
        }
    } else if (phase == TASK_PHASE_EXEC) {
        w->nTimer -= klvwk.frame_step;
        if (w->nTimer > 0) return;
        // Popped before the fade-out is pushed, or the pop would remove the fade-out. Main keeps
        // running until that task has gone too.
        mTask->Pop(false);
        mTask->Push(Task_FadeOut, mTask);
        app_wk.fadeout_frames = 30;
        SNDBgmFadeOut(0, 60);
        SNDBgmFadeOut(1, 60);
    }
}

void Task_ConnectError(int phase, void* work) {
    WORK* w = static_cast<WORK*>(work);
    if (phase == TASK_PHASE_START) {
        // Makes the draw step show the dialog in place of the greeting balloons.
        w->bError = 1;
    } else if (phase == TASK_PHASE_EXEC) {
        // Non-zero means the dialog is still open.
        if (wifi_func_error_dialog_exec() != 0) return;
        mTask->Pop(false);
        wifi_func_close_match();
        // The first kind of error that matches decides: a match return also logs out, a disconnect
        // just clears the error, and both lead to 2/7. A fatal one clears nothing and changes no
        // map; the rest go to 2/29.
        if (wifi_func_is_error_return_match()) {
            wifi_func_logout();
            wifi_func_clear_error();
            MCHGSet(2, 7, 7);
        } else if (wifi_func_is_error_return_disconnect()) {
            wifi_func_clear_error();
            MCHGSet(2, 7, 7);
        } else if (wifi_func_is_error_fatal()) {
            mTask->Push(Task_Halt, w);
        } else {
            wifi_func_clear_error();
            MCHGSet(2, 29, 30);
        }
    } else if (phase == TASK_PHASE_END) {
        w->bError = 0;
    }
}

// A fatal online error: the console stays on the dialog.
void Task_Halt(int, void*) {}

// A side's name; a long one has its characters narrowed to its half of a 4:3 screen, so that the
// two names neither run off the picture nor into each other.
static void name_text(char* text, size_t size, const char* name) {
    // Widths are in 1/16 pixel, hence the 16.
    constexpr int kRoom = 300 * 16, kSize = 100;
    std::snprintf(text, size, "%s%s", MESSGet(0, 24), name);
    const int width = disp_zenf(text, ZEN_MEASURE_X, 0, kSize * 10);
    if (width <= kRoom) return;
    // Starts from the proportional guess and tightens by one per cent until the measured text
    // fits: a width of 6000 against 4800 starts at 80. If nothing fits, the text stays at 11.
    for (int narrow = int(s64(kRoom) * 100 / width); narrow > 10; narrow--) {
        std::snprintf(text, size, "%s#u%d#=%s", MESSGet(0, 24), narrow, name);
        if (disp_zenf(text, ZEN_MEASURE_X, 0, kSize * 10) <= kRoom) return;
    }
}

// Fills in one part of the animation. The first user value says what the part is, the low bit of
// the second which side it is for. Returning 1 means the part is dealt with, as text or left
// blank; 0 lets the sprite be drawn with whatever was changed in prim.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    WORK* w = mpTmp;
    if (w == nullptr || ud == nullptr || prim == nullptr) return 0;
    const int id = ud->lRect[0];
    const int t = ud->lRect[1] & 1;
    // The part comes as four corners in 1/16 pixel: top-left, bottom-left, bottom-right, top-right,
    // in layout units; its texts take the 4:3 move that the sprite layer gives the part.
    const int x = UtilityKit::PartTextX(prim->pos[0][0] / 16), y = prim->pos[0][1] / 16;
    // Corner 2 is bottom-right, so this is the width in whole units; a part with no extent to the
    // right gets 0.
    const int wd = prim->pos[2][0] > prim->pos[0][0] ? (prim->pos[2][0] - prim->pos[0][0]) / 16 : 0;
    char text[256];
    switch (id) {
    case 10:
        ZENSetOT(prim->layer);
        disp_zenRect_ot(w->szTitle, x, y, wd, 100, prim->layer);
        return 1;
    case 100: prim->tex = s16(w->nTex[10 + t]); return 0;
    case 110:
        if (KLV_TEXCUT* c = match_gui_get_tcut_to_emblem(2)) {
            prim->tex = s16(t == 0 ? 80 : 81);
            prim->attr = 96;
            // The cut goes in as origin and size, not as corners: u = 8 becomes 128, while pos[1]
            // takes the size unscaled.
            prim->uv[0][0] = s16(c->u * 16);
            prim->uv[0][1] = s16(c->v * 16);
            prim->uv[1][0] = s16(c->w * 16);
            prim->uv[1][1] = s16(c->h * 16);
            prim->pos[1][0] = c->w;
            prim->pos[1][1] = c->h;
        }
        return 0;
    case 200: {
        name_text(text, sizeof text, match_setting.team[t].team_name);
        // Centred when asked, else towards the middle of the screen: side 0 right, side 1 left.
        if (ud->lRect[3] != 0) {
            disp_zenRect_ot(text, x, y, wd, 100, prim->layer);
        } else if (t == 0) {
            ZENSetOT(prim->layer);
            disp_zenRectR(text, x, y, wd, 100);
        } else {
            disp_zen_ot(text, x, y, 100, prim->layer);
        }
        return 1;
    }
    case 300:
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 2), match_setting.stadium_name ? match_setting.stadium_name : "");
        disp_zen_ot(text, x, y, 100, kTextLayer);
        return 1;
    case 400:
    case 430: {
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 26), MESSGet(1, id == 400 ? 52 : 51));
        disp_zen_ot(text, x, y, id == 400 ? 75 : 100, kTextLayer);
        return 1;
    }
    case 410:
    case 420: {
        // Whole seconds, rounded down: 25.5 seconds left gives 2 for part 410 and 5 for part 420.
        const int sec = w->nCount / 1920;
        // Below ten the tens digit is left out, so 9 does not show as 09.
        if (id == 410 && sec < 10) return 1;
        const int digit = id == 410 ? (sec / 10) % 10 : sec % 10;
        if (w->pDigit != nullptr) {
            // the part's four texture corners, kept on its own page
            MenuWork_SettingSprite(prim, &w->pDigit[digit], prim->tex, prim->layer);
        }
        return 0;
    }
    case 440:
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 26), MESSGet(1, t == 0 ? 49 : 50));
        disp_zenRect_ot(text, x, y, wd, 75, prim->layer);
        return 1;
    case 450: {
        // Two bytes a side, high byte first: 1 and 44 make 300.
        const int n = (match_setting.online[2 * t] << 8) | match_setting.online[2 * t + 1];
        char count[64];
        // Message 7421 serves as the format, so it must take exactly one int.
        if (n > 0) std::snprintf(count, sizeof count, MESSGet(1, 7421), n);
        else std::snprintf(count, sizeof count, "\x81\x5D\x81\x5D");
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 26), MESSGet(1, 53), count);
        disp_zenRect_ot(text, x, y, wd, 75, prim->layer);
        return 1;
    }
    case 2000:
        // The prompt is for offline play and disappears once Next has started.
        if (online() || w->bPromptHidden) return 1;
        ZENSetBtnHelpUser(w->nMainUser);
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 4), MESSGet(0, 26), MESSGet(1, 808));
        disp_zen_ot(text, x, y, 75, kTextLayer);
        return 1;
    default: return 0;
    }
}

}  // namespace OPPOSTASK

void mpprg_opposing_team(int step) {
    using namespace OPPOSING;
    WORK* w = mpTmp;
    const bool on = (match_setting.rule_flags & MS_RULE_ONLINE) != 0;
    switch (step) {
    // w was read before the work exists, so mpDATSET goes through mpTmp itself.
    case MAPPRG_DATASET: mpDATSET(); break;
    case MAPPRG_TOPLOOP: mpTOPLOOP(); break;
    case MAPPRG_EXEC:
        mTask->Update();
        MenuBG_Exec();
        if (on && w->pGreet != nullptr) {
            w->pGreet->Exec(32, 0);
            HelpBar_Exec();
            // Runs whatever task is active, so the entrance already uses up countdown time; held
            // at 0 so the digits never see a negative.
            w->nCount = w->nCount > klvwk.frame_step ? w->nCount - klvwk.frame_step : 0;
        }
        break;
    case MAPPRG_DRAW:
        if (on && w->pGreet != nullptr) {
            // The dialog replaces balloons and greeting texts, while the help bar is drawn either
            // way.
            if (w->bError) {
                wifi_func_error_dialog_draw();
            } else {
                OPPOSTASK::render_greeting();
                w->pGreet->Draw();
            }
            HelpBar_Draw();
        }
        MenuBG_Draw();
        break;
    case MAPPRG_CLEANUP:
        // the stadium's camera animation lives in this program's heap
        MDLClear_AnmScn();
        MenuBG_Term();
        HelpBar_Term();
        // After this w must not be used: Term has deleted what hangs from it and cleared mpTmp.
        Term();
        if (on) wifi_func_error_dialog_term();
        break;
    default: break;
    }
}
