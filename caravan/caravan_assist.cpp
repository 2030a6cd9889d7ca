// The assist characters: someone of the story slides in beside the frozen map, speaks a first
// comment, may present an item, speaks a last one after the event's own steps and slides out.
#include <cmath>
#include <cstdint>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/SprAnim.h"

namespace {

// Character effect slots: the assist name plate appearing and shown.
constexpr int kFxPlateIn = 6, kFxPlate = 7;
constexpr int kLayer = 0xF15;
constexpr f32 kEnter = 3.5f, kLeave = -3.5f, kSlideTime = 0.3f;

Caravan_WORK* wk() { return gpCaravan_Work; }
cTASK* tasks() { return wk()->task; }
CSprAnim* fx_player() { return wk()->spr[CARAVAN_SPR_EFFECT]; }

void play(int slot, u32 flags) {
    if (CSprAnim* p = fx_player()) p->PlaySsa(slot, kLayer, 0, 0, flags, wk()->cb.pVsEffect);
}
void end(int slot) {
    if (CSprAnim* p = fx_player()) p->EndSsa(slot);
}
bool slot_done(int slot) { return fx_player() == nullptr || fx_player()->SlotEnded(slot); }

// The event's cell: where the map character was walking to when the event fired.
void event_cell(int* x, int* y) {
    if (const _PWORK* p = wk()->player) {
        *x = p->crv_trg_cell[0], *y = p->crv_trg_cell[1];
        return;
    }
    caravan_player_cell(x, y);
}
bool inside(int x, int y) { return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID; }
const CARAVAN_EVENT_DATA* event() {
    int x, y;
    event_cell(&x, &y);
    return caravan_cell_event(x, y);
}
// The cell's character; none when the record names nobody (it then speaks without a slide).
_PWORK* chara() {
    int x, y;
    event_cell(&x, &y);
    const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y);
    if (e == nullptr || s32(e->chara) == 0 || !inside(x, y)) return nullptr;
    return wk()->marker[y][x].chara;
}
int face() {
    const CARAVAN_EVENT_DATA* e = event();
    return e != nullptr ? s32(e->face) : 0;
}

// The stand-off: where the entrance ends.
f32 stand_off() { return f32(caravan_param(0x1ECC)) / 100.0f; }
f32 dt() { return klvwk.frame_step_f / 1920.0f; }

// One frame of a slide from `from` to `to` over the slide time; true once the character is there.
bool slide(_PWORK* c, f32 from, f32 to, bool snap) {
    if (c == nullptr) return true;
    const f32 speed = (to - from) / kSlideTime * dt();
    if (std::fabs(to - c->pos[0]) > std::fabs(speed)) {
        c->pos[0] += speed;
        return false;
    }
    if (snap) c->pos[0] = to;
    return true;
}

bool anm_end(_PWORK* c) {
    const _PANM* a = caravan_anm(c);
    return a != nullptr && (a->flag & 0x3) != 0;
}

// The talking loop, now and then the variation once.
void talk() {
    _PWORK* c = chara();
    if (c == nullptr || !anm_end(c)) return;
    if (c->crv_anm == 4) {
        if (klvRndi(0, 4) == 0) set_anm(c, 5, 1, face());
    } else {
        set_anm(c, 4, 1, face());
    }
}

// A comment shown in the balloon: the whole text on a press while it types, then the wait mark
// and the press that ends it. True on that press.
bool comment_done() {
    Caravan_WORK* w = wk();
    stClubroomBalloon* b = w->balloon;
    stClubroomCommentString* s = w->comment;
    if (s == nullptr || s->shownCount >= s->length) {
        if (b != nullptr) b->showNext = 1;
        if (!IsButtonPushed_OK(0)) return false;
        SNDSePlay(0x5B, 0x80, 0x80);
        return true;
    }
    if (IsButtonPushed_OK(0) && b != nullptr && b->IsOpened()) s->Inst();
    return false;
}

// Open, opening, or asked to open and not yet past the frame that starts it.
bool balloon_open(const stClubroomBalloon* b) {
    if (b == nullptr) return false;
    const int m = b->mode.lNextMode >= 0 ? b->mode.lNextMode : b->mode.lMode;
    return m != 0 && m % 3 != 0;
}

void open_comment(s32 text, s32 voice, bool keep_open) {
    Caravan_WORK* w = wk();
    if (text != 0) {
        if (w->balloon != nullptr && !(keep_open && balloon_open(w->balloon))) w->balloon->Open(2, false);
        if (w->comment != nullptr) w->comment->SetString(MESSGet(1, text), false);
    }
    if (voice != 0) SNDVceLoad(int(voice), 0, 1);
}

void close_comment(bool keep_open) {
    Caravan_WORK* w = wk();
    stClubroomBalloon* b = w->balloon;
    if (!balloon_open(b)) return;
    if (w->comment != nullptr) w->comment->ClearString();
    if (keep_open) return;
    b->Close(false);
    b->showNext = 0;
}

}  // namespace

void Task_CharaStartAssist(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        int x, y;
        event_cell(&x, &y);
        pdisp_to_pwork(x, y);
        if (!(w->flag & CARAVAN_FLAG_CHARACTER)) {
            disp_mdl(false);
            set_assist_character(x, y);
            w->flag |= CARAVAN_FLAG_CHARACTER;
        }
        // marked before the comments: leaving in between does not repeat the first visit
        caravan_set_cleared(w->map, x + CARAVAN_GRID * y);
        caravan_sv().cell[w->map - 1][0] = s8(x), caravan_sv().cell[w->map - 1][1] = s8(y);
        if (SSA::VS_EFFECT::CSetCallback* cb = w->cb.pVsEffect) {
            cb->nTexPage = w->name_tex_slot[0];
            cb->bWideOnly = 0;
        }
        play(kFxPlateIn, 0x50);
        for (_PWORK* c : {w->player, chara()})
            if (c != nullptr && c->pchr > 0) colli::String_InitResNode(c->pchr);
        colli::String_DisableUpdate();
        return;
    }
    if (phase == TASK_PHASE_END) {
        colli::String_DisableUpdate();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (!slide(chara(), kEnter, stand_off(), true) || !slot_done(kFxPlateIn)) return;
    tasks()->Pop(false);
    end(kFxPlateIn);
    play(kFxPlate, 0x48);
}

void Task_CommentStartAssist(int phase, void* work) {
    const bool animate = reinterpret_cast<intptr_t>(work) == 1;
    const CARAVAN_EVENT_DATA* e = event();
    const s32 text = e != nullptr ? s32(e->text9) : 0;
    if (phase == TASK_PHASE_START) {
        open_comment(text, e != nullptr ? s32(e->voice5) : 0, false);
        return;
    }
    if (phase == TASK_PHASE_END) {
        // an assist comment's last words follow in the same balloon
        const bool follows = e != nullptr && s32(e->sub) == CARAVAN_SUB_ASSIST && s32(e->text10) != 0 && animate;
        close_comment(follows);
        end(kFxPlate);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (text == 0 || comment_done()) {
        tasks()->Pop(false);
        return;
    }
    if (animate) talk();
}

void Task_PresentAnimAssist(int phase, void*) {
    _PWORK* c = chara();
    if (phase == TASK_PHASE_START) {
        set_anm(c, 6, 4, face());
        SNDSePlay(0x14C, 0x80, 0x80);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // a character without an animation has no gesture to wait for
    if (c != nullptr && caravan_anm(c) != nullptr && !anm_end(c)) return;
    tasks()->Pop(false);
    set_anm(c, 4, 1, face());
}

void Task_CommentEndAssist(int phase, void*) {
    Caravan_WORK* w = wk();
    const CARAVAN_EVENT_DATA* e = event();
    const s32 text = e != nullptr ? s32(e->text10) : 0;
    if (phase == TASK_PHASE_START) {
        open_comment(text, e != nullptr ? s32(e->voice6) : 0, true);
        return;
    }
    if (phase == TASK_PHASE_END) {
        close_comment(false);
        end(kFxPlate);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (text != 0 && !comment_done()) {
        talk();
        return;
    }
    // the character leaves, then the interrupted walk ends on the cell, then the scout check
    cTASK* t = tasks();
    t->Pop(true);
    t->Push(Task_ChkScout, nullptr);
    if (w->flag & CARAVAN_FLAG_FIRST_VISIT) {
        t->Push(Task_StopPlayer, nullptr);
        t->Push(Task_TurnMovePlayer, nullptr);
        w->flag &= ~CARAVAN_FLAG_FIRST_VISIT;
        w->flag |= CARAVAN_FLAG_ROUTE_CHANGED;
    }
    t->Push(Task_WaitEndAssist, nullptr);
}

void Task_WaitEndAssist(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        colli::String_DisableUpdate();
        return;
    }
    if (phase == TASK_PHASE_END) {
        colli::String_EnableUpdate();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // the exit ends short of its mark once the rest is below one frame's step
    if (!slide(chara(), stand_off(), kLeave, false)) return;
    if (w->flag & CARAVAN_FLAG_CHARACTER) {
        int x, y;
        event_cell(&x, &y);
        end_assist_character(x, y);
        disp_mdl(true);
        w->flag &= ~(CARAVAN_FLAG_CAPTURE | CARAVAN_FLAG_CHARACTER);
    }
    tasks()->Pop(false);
}
