// Penalty kicker order menu.
#include "scene/MenuPKKickerSelect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"

namespace {

PK_KICKER_WORK* gpPKWork = nullptr;

// The board's animations (opening, ready, exchange, closing) last this long in frame-step units.
constexpr s32 ANIM_UNITS = 20 * 32;

constexpr u32 PAD_UP = 0x800, PAD_DOWN = 0x400, PAD_LEFT = 0x100, PAD_RIGHT = 0x200;

const PLAYER_DEF* side_list(int side) {
    if (side < 0 || side > 1 || app_wk.plydef_list[side] == nullptr) return nullptr;
    return reinterpret_cast<const PLAYER_DEF*>(app_wk.plydef_list[side]);
}

const KLV_PAD* user_pad(int user) {
    if (user < 0 || user > 3) return nullptr;
    const int n = app_wk.user_pad[user];
    return n >= 0 && n < KLV_PAD_MAX ? &klvwk.pad[n] : nullptr;
}

u32 repeat_bits(int user) {
    const KLV_PAD* p = user_pad(user);
    return p != nullptr ? p->repeat | p->stick_repeat : 0u;
}

u32 pressed_bits(int user) {
    const KLV_PAD* p = user_pad(user);
    return p != nullptr ? p->pressed | p->stick_pressed : 0u;
}

int side_of(void* work) { return int(reinterpret_cast<intptr_t>(work)); }
void* side_work(int side) { return reinterpret_cast<void*>(intptr_t(side)); }

bool anim_done() {
    PK_KICKER_WORK* w = gpPKWork;
    w->nTimer -= klvwk.frame_step;
    return w->nTimer <= 0;
}

void anim_start() { gpPKWork->nTimer = ANIM_UNITS; }

void help(int message, int user) {
    if (user == gpPKWork->nMainUser) HelpBar_Start(message);
}

// ---- Side steps ----

void kickerselect_Side_ReadyStart(int phase, void* work);
void kickerselect_Side_ReadyLoop(int phase, void* work);
void kickerselect_Side_ReadyOut(int phase, void* work);
void kickerselect_Side_SrcAccept(int phase, void* work);
void kickerselect_Side_TrgAccept(int phase, void* work);
void kickerselect_Side_SrcDecide(int phase, void* work);
void kickerselect_Side_Change(int phase, void* work);
void kickerselect_Side_Xchg(int phase, void* work);

// Moves the cursor by the operating user's up and down; true when it moved.
bool move_cursor(PK_KICKER_SIDE& s, int user) {
    const u32 rep = repeat_bits(user), fresh = pressed_bits(user);
    s8 c = s.cCursor;
    if (rep & PAD_UP) {
        if (c > 0) c--;
        else if (fresh & PAD_UP) c = PK_KICKERS - 1;
    } else if (rep & PAD_DOWN) {
        if (c < PK_KICKERS - 1) c++;
        else if (fresh & PAD_DOWN) c = 0;
    }
    if (c == s.cCursor) return false;
    s.cCursor = c;
    s.cOpUser = s8(s.anUser[s.acUser[c]]);
    s.nPending = -1;
    SNDSeSysCLICK(0);
    return true;
}

void accept_src(int side, int user) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (move_cursor(s, user)) return;
    const u32 rep = repeat_bits(user);
    if ((rep & (PAD_LEFT | PAD_RIGHT)) && s.nUserNum > 1) {
        const int dir = (rep & PAD_LEFT) ? -1 : 1;
        s8& u = s.acUser[s.cCursor];
        u = s8((u + dir + s.nUserNum) % s.nUserNum);
        s.nPending = dir < 0 ? 0 : 1;
        s.cOpUser = s8(s.anUser[u]);
        s.pTask->Push(kickerselect_Side_Change, side_work(side));
        return;
    }
    if (IsButtonPushed_Setting(user)) {
        s.pTask->Push(kickerselect_Side_TrgAccept, side_work(side));
        s.pTask->Push(kickerselect_Side_SrcDecide, side_work(side));
        SNDSeSysOK(0);
        return;
    }
    if (IsButtonPushed_OK(user)) {
        s.pTask->Push(kickerselect_Side_ReadyLoop, side_work(side));
        s.pTask->Push(kickerselect_Side_ReadyStart, side_work(side));
    }
}

void accept_trg(int side, int user) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (move_cursor(s, user)) return;
    if (IsButtonPushed_Cancel(user)) {
        s.pTask->Pop(false);
        s.cSource = -1;
        SNDSeSysCANCEL(0);
        return;
    }
    if (IsButtonPushed_OK(user)) {
        s.pTask->Pop(true);
        s.pTask->Push(kickerselect_Side_Xchg, side_work(side));
        SNDSeSysOK(0);
    }
}

void kickerselect_Side_SrcAccept(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0 || phase == 1) s.bReady = 0;
    if (phase == 2) accept_src(side, s.cOpUser);
}

void kickerselect_Side_Change(int phase, void* work) {
    PK_KICKER_SIDE& s = gpPKWork->side[side_of(work)];
    if (phase == 0) {
        anim_start();
        SNDSeSysCLICK(0);
    } else if (phase == 2 && anim_done()) {
        s.nPending = -1;
        s.pTask->Pop(false);
    }
}

void kickerselect_Side_SrcDecide(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0) {
        help(802, s.cOpUser);
    } else if (phase == 2) {
        s.pTask->Pop(false);
    } else if (phase == 3) {
        s.cSource = s.cCursor;
    }
}

void kickerselect_Side_TrgAccept(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 2) {
        accept_trg(side, s.cOpUser);
        if (s.cSource < 0) help(801, s.cOpUser);
    }
}

void kickerselect_Side_Xchg(int phase, void* work) {
    PK_KICKER_SIDE& s = gpPKWork->side[side_of(work)];
    if (phase == 0) {
        anim_start();
    } else if (phase == 2 && anim_done()) {
        const int a = s.cCursor, b = s.cSource;
        if (b >= 0) {
            std::swap(s.acUser[a], s.acUser[b]);
            std::swap(s.acOrder[a], s.acOrder[b]);
        }
        s.cOpUser = s8(s.anUser[s.acUser[a]]);
        s.cSource = -1;
        help(801, s.cOpUser);
        s.pTask->Pop(false);
    }
}

void kickerselect_Side_ReadyStart(int phase, void* work) {
    PK_KICKER_SIDE& s = gpPKWork->side[side_of(work)];
    if (phase == 0) {
        if (s.nUserNum > 0) SNDSeSysOK2();
        s.nPending = -1;
        s.bReadyShown = 1;
        anim_start();
    } else if (phase == 2 && (s.nUserNum == 0 || anim_done())) {
        s.pTask->Pop(false);
    }
}

void kickerselect_Side_ReadyLoop(int phase, void* work) {
    const int side = side_of(work);
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    if (phase == 0 || phase == 1) s.bReady = 1;
    if (phase != 2 || s.nUserNum == 0) return;
    // Once the other side is ready too the order stands.
    if (gpPKWork->side[side ^ 1].bReady) return;
    if (IsButtonPushed_Cancel(s.cOpUser)) {
        s.pTask->Pop(true);
        s.pTask->Push(kickerselect_Side_ReadyOut, work);
        s.bReady = 0;
        s.bReadyShown = 0;
        SNDSeSysCANCEL(0);
    }
}

void kickerselect_Side_ReadyOut(int phase, void* work) {
    PK_KICKER_SIDE& s = gpPKWork->side[side_of(work)];
    if (phase == 0) anim_start();
    else if (phase == 2 && anim_done()) s.pTask->Pop(false);
}

// ---- Menu steps ----

void kickerselect_Out(int phase, void*);
void kickerselect_AskStart(int phase, void*);

void kickerselect_Telop(int phase, void*) {
    if (phase == 0) anim_start();
    else if (phase == 2 && anim_done()) gpPKWork->pTask->Pop(false);
}

void kickerselect_Start(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        for (PK_KICKER_SIDE& s : w->side) s.cCursor = -1, s.cSource = -1;
        anim_start();
    } else if (phase == 2 && anim_done()) {
        w->pTask->Pop(false);
    }
}

void side_loop_start(int side) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    s.pTask->Clear();
    if (s.nUserNum > 0) {
        s.cCursor = 0;
        s.cSource = -1;
        s.bReady = 0;
        s.nPending = -1;
        s.cOpUser = s8(s.nFirstUser);
        s.pTask->Push(kickerselect_Side_SrcAccept, side_work(side));
    } else {
        s.pTask->Push(kickerselect_Side_ReadyLoop, side_work(side));
        s.pTask->Push(kickerselect_Side_ReadyStart, side_work(side));
    }
}

void kickerselect_Loop(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        side_loop_start(0);
        side_loop_start(1);
        help(801, w->nMainUser);
    } else if (phase == 2) {
        w->side[0].pTask->Update();
        w->side[1].pTask->Update();
        if (!w->side[0].bReady || !w->side[1].bReady) return;
        // Nobody could answer the start question when no controller plays.
        if (w->nMainUser >= 4) {
            w->pTask->Clear();
            w->pTask->Push(kickerselect_Out, nullptr);
            return;
        }
        w->pTask->Push(kickerselect_AskStart, nullptr);
    }
}

void kickerselect_AskStart(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        w->pPopup->open(0, match_setting.game_mode == 7 ? 0 : 4096);
        w->uFlags |= PK_KICKER_ASKING;
        HelpBar_Start(w->pPopup->get_selectnum_to_helpid());
    } else if (phase == 2) {
        const int got = w->pPopup->exec(w->nMainUser < 4 ? w->nMainUser : 0);
        if (got == 0) return;
        const int id = got > 0 ? w->pPopup->nDecideId : -1;
        w->pTask->Pop(true);
        if (id == 1) {
            HelpBar_Hide();
            w->pTask->Clear();
            w->pTask->Push(kickerselect_Out, nullptr);
            return;
        }
        help(801, w->nMainUser);
        for (int side = 0; side < 2; side++) {
            PK_KICKER_SIDE& s = w->side[side];
            if (s.nUserNum == 0) continue;
            s.pTask->Clear();
            s.bReady = 0;
            s.bReadyShown = 0;
            s.pTask->Push(kickerselect_Side_SrcAccept, side_work(side));
            s.pTask->Push(kickerselect_Side_ReadyOut, side_work(side));
        }
    } else if (phase == 3) {
        w->uFlags &= ~PK_KICKER_ASKING;
    }
}

void kickerselect_Out(int phase, void*) {
    PK_KICKER_WORK* w = gpPKWork;
    if (phase == 0) {
        HelpBar_Hide();
        anim_start();
    } else if (phase == 2) {
        w->side[0].pTask->Update();
        w->side[1].pTask->Update();
        if (anim_done()) w->pTask->Pop(false);
    } else if (phase == 3) {
        w->uFlags &= ~PK_KICKER_RUNNING;
    }
}

cTASK* new_stack() {
    cTASK* t = static_cast<cTASK*>(gwork_alloc(sizeof(cTASK), 16));
    if (t == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    new (t) cTASK();
    t->Create(8);
    return t;
}

void side_init(int side) {
    PK_KICKER_SIDE& s = gpPKWork->side[side];
    s.pTask = new_stack();
    s.nFirstUser = 4;
    for (int u = 0; u < 4; u++) {
        if (MatchSetting_GetSide(u) != side) continue;
        if (s.nUserNum == 0) s.nFirstUser = u;
        s.anUser[s.nUserNum++] = u;
    }
    s.nPending = -1;
    s.cSource = -1;
    for (int k = 0; k < PK_KICKERS; k++) {
        s.acUser[k] = 0;
        s.acOrder[k] = s8(PK_KICKERS - 1 - k);
    }
    s.cOpUser = s8(s.nFirstUser);
}

}  // namespace

void MenuPKKickerSelect_Init() {
    gpPKWork = static_cast<PK_KICKER_WORK*>(gwork_alloc(sizeof(PK_KICKER_WORK), 16));
    if (gpPKWork == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    std::memset(gpPKWork, 0, sizeof *gpPKWork);
    PK_KICKER_WORK* w = gpPKWork;
    w->pTask = new_stack();
    side_init(0);
    side_init(1);
    w->nMainUser = std::min(w->side[0].nFirstUser, w->side[1].nFirstUser);
    void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(3), 16);
    if (mem == nullptr) app_err_prt("MenuPKKickerSelect gwork_alloc error\n");
    w->pPopup = new (mem) cPopup();
    w->pPopup->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), 3, 3900);
    w->pPopup->add_item(0, 192, 0);
    w->pPopup->add_item(1, 2528, POPUP_CHOICE);
    w->pPopup->add_item(2, 2529, POPUP_CHOICE);
    HelpBar_Init();
    w->pTask->Push(kickerselect_Loop, nullptr);
    w->pTask->Push(kickerselect_Start, nullptr);
    w->pTask->Push(kickerselect_Telop, nullptr);
    w->uFlags |= PK_KICKER_RUNNING;
}

int MenuPKKickerSelect_Exec() {
    if (gpPKWork == nullptr) return 0;
    gpPKWork->pTask->Update();
    HelpBar_Exec();
    return (gpPKWork->uFlags & PK_KICKER_RUNNING) ? 1 : 0;
}

void MenuPKKickerSelect_Draw() {
    PK_KICKER_WORK* w = gpPKWork;
    if (w == nullptr || !(w->uFlags & PK_KICKER_RUNNING)) return;
    for (int side = 0; side < 2; side++) {
        const PK_KICKER_SIDE& s = w->side[side];
        const PLAYER_DEF* list = side_list(side);
        const int x = side == 0 ? 40 : 340;
        disp_str(match_setting.team[side].team_name, x, 40, 100, 0x80ffffffu, 3843);
        for (int k = 0; k < PK_KICKERS; k++) {
            char line[64];
            const int idx = s.acOrder[k];
            const PLAYER_DEF* d = list != nullptr ? &list[idx] : nullptr;
            const char* name = d != nullptr ? NameTblGet(d->name_no) : "";
            const char mark = k == s.cCursor && !s.bReady ? '>' : k == s.cSource ? '*' : ' ';
            std::snprintf(line, sizeof line, "%c%2d %s%s", mark, k + 1, name != nullptr ? name : "",
                          d != nullptr && d->position == POSITION_KEEPER ? " GK" : "");
            disp_str(line, x, 80 + 30 * k, 85, s.bReady ? 0x40ffffffu : 0x80ffffffu, 3843);
            if (s.nUserNum > 0) {
                char u[8];
                std::snprintf(u, sizeof u, "%dP", s.anUser[s.acUser[k]] + 1);
                disp_str(u, x + 250, 80 + 30 * k, 85, 0x80ffff80u, 3844);
            }
        }
    }
    if (w->uFlags & PK_KICKER_ASKING) w->pPopup->draw();
    HelpBar_Draw();
}

void MenuPKKickerSelect_Term() {
    // The stacks and the popup live in the work pool, given back with the program.
    if (gpPKWork != nullptr) HelpBar_Term();
    gpPKWork = nullptr;
}

int MenuPKKickerSelect_GetKickerToPlyID(int side, int n) {
    if (gpPKWork == nullptr || side < 0 || side > 1 || n < 0 || n >= PK_KICKERS) return PK_KICKERS - 1 - (n % PK_KICKERS);
    return gpPKWork->side[side].acOrder[n];
}

int MenuPKKickerSelect_GetKickerToUser(int side, int n) {
    if (gpPKWork == nullptr || side < 0 || side > 1 || n < 0 || n >= PK_KICKERS) return -1;
    const PK_KICKER_SIDE& s = gpPKWork->side[side];
    return s.nUserNum > 0 ? s.anUser[s.acUser[n]] : -1;
}

PK_KICKER_WORK* MenuPKKickerSelect_GetWork() { return gpPKWork; }
