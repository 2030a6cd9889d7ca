// The game-set display: loads the large emblems on the shared loader thread, plays the winner's
// entry and hold, waits for the decision (offline the decide button; online the host's decision or
// its time-out), starts the result music once both music channels are quiet, and plays the exit.
// Online, each player's greeting button shows a balloon on both consoles.
#include "match/gui_gameset.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty_sprt.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_parts.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "ui/HelpBar.h"
#include "wifi/wifi.h"

namespace GAMESET {

// Runs the end-of-match screen as a stack of four tasks, pushed in reverse by Start so that
// LoadEmblem goes first, then In, Loop and Out. The end phase of the first three prepares what the
// next one needs: textures before the entry, the hold once the entry is over, the exit once the
// hold is. ResLoad fills the same WORK from the loader thread while LoadEmblem polls for its end.
// match_gui_gameset_exec steps the stack, then draws for as long as GUI_ST_GAMESET is set. Init
// has to come before Start, and Term drops the work.
WORK* mpGUI_GameSet_Work;
cTASK mTask;
void (*mpResLoad)(void*) = ResLoad;

namespace {

constexpr int WORK_TAG = 20, GREETING_TAG = 26;
constexpr int SET_GAMESET = 1351, SET_GREETING = 1974;
// Slot 0 has no file here because Init loads it with SSALoadSet2. The nine slots lie in threes of
// entry, hold and exit, which is how Start picks them.
constexpr int FILES[SLOT_NUM] = {0, 33542, 33543, 33544, 33545, 33546, 33547, 33548, 33549};
constexpr int FILE_TEX_30093 = 30093, FILE_BALLOON = 30867;
constexpr int FILE_GREETING0 = 34167, FILE_GREETING1 = 34168;
constexpr u32 MCB_GAMESET = 0x3F005;
constexpr int EMBLEM_PAGES[2] = {82, 100};
constexpr int PAGE_RESULT_DIGIT = 13;
constexpr s16 OT_OVERLAY = 0x1010, OT_GREETING = 0x1013, OT_PROMPT = 0x1017;
constexpr u32 APPF_NO_EMBLEM_LOAD = 0x10000000;
constexpr int PARAM_BYTE_TIMEOUT = 0x1dd0;
constexpr int STEP_SECOND = 1920;
constexpr int GREETING_LAYOUT_ROWS = 28;
// Greeting buttons in the order they are tested: kinds 1 to 4.
constexpr u32 GREETING_BUTTONS[4] = {0x800, 0x400, 0x100, 0x200};
// Per side: the balloon's base entry, then the first entry of the row for 1, 2, 3 and 4 players.
constexpr int LYT_TABLE[2][5] = {{20, 19, 16, 11, 4}, {24, 18, 14, 8, 0}};

// Whether the current LoadEmblem has got its own load going. Without it, a thread left finished by
// an earlier load would pass for this one.
bool loaderStarted;

WORK& W() { return *mpGUI_GameSet_Work; }

// Clears the block, and the rest relies on that: a fresh WORK has a null greetingPlayer,
// balloonLoaded 0, ownSide 0 and no greeting playing or holding.
void* work_alloc(u32 size, int align, int tag) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, tag);
    if (p == nullptr) app_err_prt("match_gui: work pool full (size=0x%x)\n", size);
    std::memset(p, 0, size);
    return p;
}

bool online_match() { return is_wifi_key() != 0; }
bool online_mode() { return is_wifi_mode() != 0; }

// The game parameter that starts at this byte of the block: a whole big-endian word (its first
// byte alone is the word's top byte, 0 for any time the sample gives).
int param_at_byte(int at) { return GameParam(at / 4); }

bool finished(const CSprAnim& p, int slot) { return p.SlotEnded(slot); }

void play(int slot, u32 flags) { W().player->PlaySsa(slot, OT_OVERLAY, 0, 0, flags, W().callback); }

// A controller's newly pressed buttons: both trigger words of its pad.
u32 pressed(int controller) {
    // The controller number is turned into a pad number through app_wk.user_pad. Both are
    // range-checked before indexing, so a negative or too large one reads as no button pressed.
    if (controller < 0 || controller > 3) return 0;
    const int n = app_wk.user_pad[controller];
    if (n < 0 || n >= KLV_PAD_MAX) return 0;
    return klvwk.pad[n].pressed | klvwk.pad[n].stick_pressed;
}

int greeting_kind(int controller) {
    // The first match wins when several buttons go down together: 0x500 holds 0x400 and 0x100 and
    // gives kind 2. 0 means no greeting.
    const u32 b = pressed(controller);
    for (int k = 0; k < 4; k++)
        if (b & GREETING_BUTTONS[k]) return k + 1;
    return 0;
}

const STRUC_LAYOUT* lyt(int entry) {
    // Null both before the layout is loaded and for an entry outside its 28 rows. item_place then
    // falls back to position 0, 0 and a null base, and render_greeting skips an item without a
    // base.
    const STRUC_LAYOUT* l = W().greetingLayout;
    return l != nullptr && entry >= 0 && entry < GREETING_LAYOUT_ROWS ? &l[entry] : nullptr;
}

// Puts player k of n at the k-th entry of the side's row and resets the item to idle. On side 0
// with two players the row begins at 16, so k = 1 stands at entry 17. The base is entry 20 or 24;
// render_greeting reads four entries from it, so side 1 reaches 27, the last row of the layout.
void item_place(GREETING& g, int side, int n, int k, int slot) {
    const STRUC_LAYOUT* at = lyt(greeting_row(side, n) + k);
    g.x = at != nullptr ? s32(at->x) : 0;
    g.y = at != nullptr ? s32(at->y) : 0;
    g.playing = g.holding = 0;
    g.timer = 0;
    g.base = lyt(LYT_TABLE[side & 1][0]);
    g.slot = slot;
    g.message = 0;
}

// An item goes from playing to holding to idle. Its message stays set after the hold, which lets
// exec_greeting tell a new kind from the partner from one it has already shown.
void item_start(GREETING& g, int message) {
    g.message = message;
    g.playing = 1;
    g.holding = 0;
    if (W().greetingPlayer != nullptr) W().greetingPlayer->PlaySsa(g.slot, OT_GREETING, g.x, g.y, SSA_WIDE, nullptr);
}

bool item_finished(const GREETING& g) {
    // Without a greeting player there is no animation to wait for, so the item may pass straight
    // on to its hold.
    return W().greetingPlayer == nullptr || finished(*W().greetingPlayer, g.slot);
}

void item_hold(GREETING& g) {
    g.playing = 0;
    g.holding = 1;
    g.timer = GREETING_HOLD;
}

void item_count_down(GREETING& g) {
    if (!g.holding) return;
    // The hold is measured in step units, not calls: 5760 is three times STEP_SECOND. The
    // animation slot is ended only when the time has run out, so the balloon's last state stays up
    // until then.
    g.timer -= klvwk.frame_step;
    if (g.timer > 0) return;
    g.holding = 0;
    if (W().greetingPlayer != nullptr) W().greetingPlayer->EndSsa(g.slot);
}

// The opponent's slot mask: only its four low bits name controller slots.
u32 opponent_mask() { return wifi_func_get_opponent_usernum() & 0xFu; }

int mask_count(u32 m) {
    int n = 0;
    for (int u = 0; u < 4; u++) n += (m >> u) & 1;
    return n;
}

// Own players take the slot of their controller number, the partner's players the rank of their
// bit in the mask, and side 1 adds 4. That split matches ResLoad, which fills slots 0 to 3 from
// one file and 4 to 7 from the other. It must run after the load, because item_place takes
// positions and the base pointer from greetingLayout.
void Greetings_Place() {
    const GUI_WORK& g = GUI::g_Work;
    const int own = W().ownSide & 1;
    const int n = g.humanCount[own];
    for (int k = 0; k < n && k < 4; k++) {
        const int u = g.listUser[own][k];
        item_place(W().items[own][k], own, n, k, own == 0 ? u : u + 4);
    }
    const int other = 1 - own;
    const u32 m = opponent_mask();
    const int n2 = mask_count(m);
    // u walks the controller slots while j counts the occupied ones: binary mask 1010 puts slot 1
    // at j = 0 and slot 3 at j = 1, in the row for two players. exec_greeting counts the same way,
    // so the two loops must stay in step.
    for (int u = 0, j = 0; u < 4; u++) {
        if (!(m & (1u << u))) continue;
        item_place(W().items[other][j], other, n2, j, other == 0 ? j : j + 4);
        j++;
    }
}

void text_at_part(const char* text, long x, long y, int scale, int layer) {
    ZENSetOT(layer);
    disp_zenf(text, GUI::PartTextX(int(x), 16), int(y), scale);
}

// Picks the texture cell for one score part; true means the part has no digit to show. lRect[1] ==
// 1 marks the two-digit parts, and among them lRect[0] == 10 is the tens. A score of 7 rejects
// both of those and the single part takes cell 7; a score of 12 rejects the single part and gives
// cells 1 and 2.
bool Digit(const SSAL_USER_DATA& ud, PRIM_SPR* p) {
    const u8* goal = MM_getGoal(u8(ud.lRect[2] & 1), true);
    const int v = goal != nullptr ? *goal : 0;
    int d;
    if (ud.lRect[1] == 1) {
        if (v < 10) return true;
        if (ud.lRect[0] == 10) {
            // The remainder keeps the cell within 0 to 9 for scores of 100 and more. 105 gives a
            // tens digit of 0, which is left out.
            d = (v / 10) % 10;
            if (d == 0) return true;
        } else {
            d = v % 10;
        }
    } else {
        if (v >= 10) return true;
        d = v;
    }
    const KLV_TEXCUT* t = GUI::g_Work.cutResult;
    if (p == nullptr || t == nullptr) return false;
    const KLV_TEXCUT& c = t[d];
    p->tex = PAGE_RESULT_DIGIT;
    const s16 u0 = s16(c.u * 16), v0 = s16(c.v * 16), u1 = s16((c.u + c.w) * 16), v1 = s16((c.v + c.h) * 16);
    // A part with SPR_FREE_UV takes four corners, in the order top left, bottom left, bottom
    // right, top right. Any other takes one corner and a size, so the form written has to follow
    // the flag.
    if (p->attr & SPR_FREE_UV) {
        const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        std::memcpy(p->uv, uv, sizeof uv);
    } else {
        p->uv[0][0] = u0, p->uv[0][1] = v0, p->uv[1][0] = s16(c.w * 16), p->uv[1][1] = s16(c.h * 16);
    }
    return false;
}

}  // namespace

// The clamp also keeps n away from column 0, which holds the balloon's base and not a row: side 1
// with n = 0 gives 18, the row for one player, not 24.
int greeting_row(int side, int n) {
    if (n < 1) n = 1;
    if (n > 4) n = 4;
    return LYT_TABLE[side & 1][n];
}

CSetCallback::~CSetCallback() {}

// lRect[0] tells what a part is for and lRect[2] which side it belongs to. The result is 0 for a
// part left as it is or merely adjusted, and 1 where text takes its place or it has nothing to
// show.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr || mpGUI_GameSet_Work == nullptr) return 0;
    const int side = ud->lRect[2] & 1;
    switch (ud->lRect[0]) {
    case 2000: {
        if (online_match()) return 1;
        char text[512];
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 4), MESSGet(0, 26), MESSGet(1, 807));
        ZENSetBtnHelpUser(MatchSetting_GetMainUser());
        text_at_part(text, x, y, 750, OT_PROMPT);
        return 1;
    }
    case 100:
        if (prim != nullptr) prim->tex = s16(W().emblemPage[side]);
        return 0;
    case 200: {
        char text[256];
        std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 24), match_setting.team[side].team_name);
        const s16 layer = prim != nullptr ? prim->layer : OT_OVERLAY;
        ZENSetOT(layer + 1);
        // The first call prints off screen just to get the width; the second centres the name on
        // the part. Text 220 wide on a part 300 wide starts 40 to the right. With no prim the
        // part's width counts as 0, so the text is centred on x.
        const int w = disp_zenf(text, ZEN_MEASURE_X, -2000, 1200);
        // A free-position part holds four corners, so its width is top right less top left;
        // otherwise pos[1][0] is the width itself.
        const int partW = prim != nullptr ? (prim->attr & SPR_FREE_POS ? prim->pos[3][0] - prim->pos[0][0]
                                                                         : prim->pos[1][0])
                                          : 0;
        ZENSetOT(layer + 1);
        disp_zenf(text, GUI::PartTextX(int(x), 16) + (partW - w) / 2, int(y), 1200);
        return 1;
    }
    case 1:
    case 10:
        return Digit(*ud, prim) ? 1 : 0;
    default:
        return 0;
    }
}

void Init() {
    mpGUI_GameSet_Work = static_cast<WORK*>(work_alloc(sizeof(WORK), 8, WORK_TAG));
    WORK& w = W();
    w.player = new (work_alloc(sizeof(CSprAnim), 16, WORK_TAG)) CSprAnim;
    w.callback = new (work_alloc(sizeof(CSetCallback), 4, WORK_TAG)) CSetCallback;
    w.player->SSA_alloc(SLOT_NUM);
    SSALoadSet2(w.player, 0, SET_GAMESET);
    for (int i = 1; i < SLOT_NUM; i++) SSALoadSub(w.player, i, FILES[i]);
    // The cleared work would leave page 0 here, and the later tests take 0 and up as a real page.
    w.page30093 = -1;
    w.balloonPage = -1;
    // Room for the four tasks that Start pushes.
    mTask.Create(4);
}

void Term() {
    if (mTask.entries != nullptr) MEMFree(mTask.entries);
    mTask.entries = nullptr;
    mTask.capacity = mTask.top = 0;
    if (mpGUI_GameSet_Work != nullptr) {
        WORK& w = W();
        // The two emblem pages are freed in any case. The balloon page is freed only if ResLoad
        // loaded it itself, since a page it found already present has another owner.
        for (int p : EMBLEM_PAGES) TEXFree(p);
        if (w.balloonLoaded && w.balloonPage >= 0) TEXFree(w.balloonPage);
        w.balloonLoaded = 0;
    }
    mpGUI_GameSet_Work = nullptr;
}

void Start(int score0, int score1) {
    if (mpGUI_GameSet_Work == nullptr) return;
    WORK& w = W();
    // Clearing first keeps a second Start from piling its four tasks on top of unfinished ones,
    // beyond the capacity of four.
    mTask.Clear();
    mTask.Push(Out, nullptr);
    mTask.Push(Loop, nullptr);
    mTask.Push(In, nullptr);
    mTask.Push(LoadEmblem, nullptr);
    // A 2-1 score uses slots 0, 1 and 2, a 1-2 score uses 3, 4 and 5, and a draw uses 6, 7 and 8.
    const int first = score0 > score1 ? 0 : score0 < score1 ? 3 : 6;
    w.slotEnter = first, w.slotHold = first + 1, w.slotExit = first + 2;
    GUI::g_Work.state |= GUI_ST_GAMESET;
}

void ResLoad(void*) {
    // Runs on the loader thread, so LoadEmblem's start phase must already have set the page
    // numbers and made the greeting player.
    WORK& w = W();
    if (!(app_wk.flag & APPF_NO_EMBLEM_LOAD)) {
        TEXLoad_EmblemLL(0, w.emblemPage[0]);
        TEXLoad_EmblemLL(1, w.emblemPage[1]);
        if (w.page30093 >= 0) TEXLoad(FILE_TEX_30093, w.page30093);
    }
    if (!online_match() || w.greetingPlayer == nullptr) return;
    klvMcbOpen(MCB_GAMESET);
    int size0 = 0, size1 = 0;
    u8* g0 = SSALoadSub(FILE_GREETING0, &size0);
    u8* g1 = SSALoadSub(FILE_GREETING1, &size1);
    // A negative page means the balloon texture is not loaded yet. Loading it here sets
    // balloonLoaded, which hands the duty of freeing it to Term.
    w.balloonPage = TEXGetTPageToFlab(FILE_BALLOON);
    if (w.balloonPage < 0) {
        w.balloonPage = TEXLoad_Alloc(FILE_BALLOON);
        w.balloonLoaded = 1;
    }
    // Each file is read once and given to four slots, one for each possible player of a side.
    for (int i = 0; i < 4; i++) w.greetingPlayer->SSA_load_data(i, g0, size0);
    for (int i = 4; i < GREETING_SLOTS; i++) w.greetingPlayer->SSA_load_data(i, g1, size1);
    SSASetTPage(w.greetingPlayer, SET_GREETING);
    w.greetingLayout = GUI::LoadLayout(FILE_GREETING_LAYOUT, GREETING_LAYOUT_ROWS);
    klvMcbClose();
}

void LoadEmblem(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.emblemPage[0] = EMBLEM_PAGES[0];
        w.emblemPage[1] = EMBLEM_PAGES[1];
        w.page30093 = TEX_Alloc(FILE_TEX_30093, 32, 80);
        // The emblems are loaded into these same two page numbers, so they are emptied before the
        // thread starts.
        TEXFree(EMBLEM_PAGES[0]);
        TEXFree(EMBLEM_PAGES[1]);
        if (online_match() && w.greetingPlayer == nullptr) {
            w.greetingPlayer = new (work_alloc(sizeof(CSprAnim), 16, GREETING_TAG)) CSprAnim;
            w.greetingPlayer->SSA_alloc(GREETING_SLOTS);
        }
        loaderStarted = false;
    } else if (phase == TASK_PHASE_EXEC) {
        // The shared loader thread serves one load at a time: wait for it to be free.
        if (!loaderStarted) {
            // Any result but MCHG_LOADER_STARTED leaves loaderStarted false, so the start is tried
            // again on the next pass. The return leaves the finished test to a later pass.
            const int r = MCHGLoaderStart(mpResLoad, nullptr);
            if (r == MCHG_LOADER_FAILED) app_err_prt("failed klvCreateThread");
            loaderStarted = r == MCHG_LOADER_STARTED;
            return;
        }
        if (klvIsFinishedThread(&app_wk.mchg_thread)) mTask.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The thread is done by now, so the textures and the greeting layout are in place. ownSide
        // must be read before Greetings_Place, which divides the players by it.
        SSASetTPage(w.player, SET_GAMESET);
        if (online_match()) {
            w.ownSide = wifi_func_get_match_side() & 1;
            Greetings_Place();
        }
    }
}

void In(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        SNDBgmPlayGameSet();
        play(w.slotEnter, SSA_WIDE);
    } else if (phase == TASK_PHASE_EXEC) {
        if (finished(*w.player, w.slotEnter)) mTask.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The hold starts in the same phase that ends the entry, so no frame falls between the two
        // animations. Loop does the same with the exit.
        w.player->EndSsa(w.slotEnter);
        play(w.slotHold, SSA_WIDE | SSA_LOOP);
    }
}

void Loop(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.loopTimer = 0;
        w.resultMusic = 0;
        if (online_match() && online_mode()) HelpBar_Start(w.ownSide == 0 ? 7424 : 7423);
    } else if (phase == TASK_PHASE_EXEC) {
        // The local button counts offline and on side 0, the host. Side 1 overwrites it below with
        // the host's decision, so its own press changes nothing.
        bool decide = IsButtonPushed_OK_Match() != 0;
        if (online_match()) {
            if (w.ownSide == 0) {
                w.loopTimer += klvwk.frame_step;
                // The limit is in step units like the timer: a parameter of 10 gives 19200.
                if (w.loopTimer >= param_at_byte(PARAM_BYTE_TIMEOUT) * STEP_SECOND) decide = true;
                if (decide) wifi_func_get_match_start();
            } else {
                decide = wifi_func_get_is_match_start() != 0;
            }
        }
        if (!decide) {
            exec_greeting();
        } else {
            mTask.Pop(false);
            SNDSeSysOK(-1);
        }
        // This is checked on the deciding pass too, as the pop comes before it. resultMusic keeps
        // the music from being started again during this Loop.
        if (!klvBgmPlayChk(0) && !klvBgmPlayChk(1) && !w.resultMusic) {
            SNDBgmPlayResult();
            w.resultMusic = 1;
        }
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(w.slotHold);
        play(w.slotExit, SSA_WIDE | SSA_KEEP);
        if (HelpBar_IsDisp()) HelpBar_Hide();
    }
}

void Out(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_EXEC) {
        if (finished(*w.player, w.slotExit)) mTask.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // From here on match_gui_gameset_exec draws nothing and returns 0.
        GUI::g_Work.state &= ~u32(GUI_ST_GAMESET);
        if (w.page30093 >= 0) TEXFree(w.page30093);
        w.player->EndSsa(w.slotExit);
    }
}

void exec_greeting() {
    WORK& w = W();
    const GUI_WORK& g = GUI::g_Work;
    const int own = w.ownSide & 1;
    const int n = g.humanCount[own] < 4 ? g.humanCount[own] : 4;
    for (int k = 0; k < n; k++) {
        GREETING& it = w.items[own][k];
        const int u = g.listUser[own][k];
        // Buttons are ignored while the player's balloon is still playing. During the hold a new
        // press starts it over with the new message.
        if (it.playing) {
            if (item_finished(it)) item_hold(it);
            continue;
        }
        const int kind = greeting_kind(u);
        if (kind != 0) {
            item_start(it, MESS2_GREETING + kind);
            SNDSeSysOK(-1);
            if (online_mode()) wifi_func_set_opponent_greeting(u, kind);
        } else {
            item_count_down(it);
        }
    }
    if (!online_mode()) return;
    // The partner's slot u is its j-th player, as placed.
    const int other = 1 - own;
    const u32 m = opponent_mask();
    for (int u = 0, j = -1; u < 4; u++) {
        if (!(m & (1u << u))) continue;
        GREETING& it = w.items[other][++j];
        if (it.playing && item_finished(it)) item_hold(it);
        const int kind = wifi_func_get_opponent_greeting(u);
        if (kind <= 0) continue;
        // An unknown kind falls back to the first message: 3 gives 7419, but 7 gives 7417.
        const int message = kind >= 2 && kind <= 4 ? MESS2_GREETING + kind : MESS2_GREETING + 1;
        // The received kind can stay the same over many frames, so it starts a balloon only when
        // it differs from the last message. A different kind takes over at once, even from a
        // balloon still playing.
        if (message != it.message) item_start(it, message);
        else item_count_down(it);
    }
}

void render_greeting() {
    WORK& w = W();
    for (int side = 0; side < 2; side++)
        for (const GREETING& it : w.items[side]) {
            // The text appears during the hold; until then the animation is alone on screen.
            if (!it.holding || it.message <= 0 || it.base == nullptr) continue;
            char text[256];
            std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 26), MESSGet(1, it.message));
            // Entries 0 to 2 of the base are the balloon's sprites and entry 3 is its text box.
            // All four are shifted by the item's own position.
            const STRUC_LAYOUT& box = it.base[3];
            ZENSetOT(OT_GREETING);
            disp_zenRect(text, GUI::PartTextX(box.x + it.x), box.y + it.y, box.w, 75);  // the balloon's place on either shape
            for (int e = 0; e < 3; e++) {
                PRIM_SPR s{};
                s.tex = s16(w.balloonPage);
                s.layer = OT_GREETING;
                make_sprt_layout(&it.base[e], &s, 0x20, it.base[e].x + it.x, it.base[e].y + it.y, 1.0f);
                klvSetSprtM(&s);
            }
            klvSetSprtMend();
        }
}

}  // namespace GAMESET

void match_gui_gameset_start(int score0, int score1) { GAMESET::Start(score0, score1); }

int match_gui_gameset_exec() {
    using namespace GAMESET;
    if (mpGUI_GameSet_Work == nullptr) return 0;
    // Tasks go first, so an animation they start is stepped and drawn in the same frame. The state
    // bit is tested afterwards because Out may just have cleared it.
    mTask.Update();
    if (!(GUI::g_Work.state & GUI_ST_GAMESET)) return 0;
    WORK& w = W();
    w.player->Exec(GUI_FRAME_STEP, 0);
    w.player->Draw();
    if (online_match()) {
        render_greeting();
        HelpBar_Exec();
        HelpBar_Draw();
        if (w.greetingPlayer != nullptr) {
            w.greetingPlayer->Exec(GUI_FRAME_STEP, 0);
            w.greetingPlayer->Draw();
        }
    }
    return 1;
}
