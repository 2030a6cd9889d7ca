// The staging of a match or duel on the map: the frozen picture, the two characters sliding in,
// the opponent's comment, the versus card and the camera closing in before the hand-over.
#include <cmath>
#include <cstdio>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/PostEffect.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

namespace {

Caravan_WORK* wk() { return gpCaravan_Work; }
void pop() { wk()->task->Pop(false); }
bool inside(int x, int y) { return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID; }

// Versus dialogue slots: the card (in, loop, out from its base), then the options.
constexpr int kCardMatch = 0, kCardDuel = 3, kSlotsVs = 12;
// Character effect slots: the versus intro and loop, the name plate appearing and shown.
constexpr int kFxIntro = 0, kFxLoop = 1, kFxPlateIn = 3, kFxPlate = 4;

CSprAnim* vs_player() { return wk()->spr[CARAVAN_SPR_VS]; }
CSprAnim* fx_player() { return wk()->spr[CARAVAN_SPR_EFFECT]; }

// Does nothing without a player; together with slot_done, which then reports the end, the steps go
// on without the picture.
void play(CSprAnim* p, int slot, int ot, u32 flags, SpriteAnimationCallback* cb) {
    if (p != nullptr) p->PlaySsa(slot, ot, 0, 0, flags, cb);
}
void end(CSprAnim* p, int slot) {
    if (p != nullptr) p->EndSsa(slot);
}
bool slot_done(CSprAnim* p, int slot) { return p == nullptr || p->SlotEnded(slot); }

// The event of the cell under the map character.
const CARAVAN_EVENT_DATA* cur_event() {
    int x, y;
    caravan_player_cell(&x, &y);
    return caravan_cell_event(x, y);
}
// A missing event counts as a match. Adding 1 gives the card's loop and 2 its way out, so a duel
// uses slots 3, 4 and 5.
int card_base(const CARAVAN_EVENT_DATA* e) { return e != nullptr && s32(e->kind) == CARAVAN_EV_DUEL ? kCardDuel : kCardMatch; }

// Frame-step units of a duration in milliseconds.
f32 ms_units(s32 ms) { return 60.0f * 32.0f * f32(ms) / 1000.0f; }
// Seconds of this frame.
f32 dt() { return klvwk.frame_step_f / 1920.0f; }
bool fade_idle() { return (app_wk.fade_mode & FADE_BUSY_MASK) == 0; }

// The work is allocated before the hook is set, since the hook runs on it. Task_CameraStartMatch
// undoes both in the opposite order.
void start_blur() {
    Blur_AllocWork(0.5f, -16.0f);
    klvwk.post_eff_hook = Blur_Exec;
}

void rebind_strings() {
    Caravan_WORK* w = wk();
    int x, y;
    caravan_player_cell(&x, &y);
    // The map character and the character of its cell; outside the grid the second is null and
    // skipped.
    for (_PWORK* c : {w->player, inside(x, y) ? w->marker[y][x].chara : nullptr})
        if (c != nullptr && c->pchr > 0) colli::String_InitResNode(c->pchr);
    // The strings stay still from here until the end of Task_CameraStartMatch turns their update
    // on again.
    colli::String_DisableUpdate();
}

}  // namespace

// ---- Freezing the map and the name plate ----

void Task_EffectStartMatch(int phase, void* work) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        Defocus_SetParam(1.0f);
        klvwk.post_eff_hook = Defocus_Exec;
        OT_FUNC f{screen_cap_callback, nullptr};
        klvSetOTFunc(0xF02, &f);
        // Cleared as the capture is queued, so the wait below cannot pass on the flag of an
        // earlier picture.
        w->flag &= ~CARAVAN_FLAG_CAPTURE;
        // Only a zero argument asks for the interface's way out with the help bar hidden, which
        // ui_action_chk plays.
        if (reinterpret_cast<intptr_t>(work) == 0) w->ui_request |= 0x40;
        MenuCsrPointer_Disable(0);
        return;
    }
    // Nothing is taken off the screen until the picture has been captured, as the live map must
    // still be there for it.
    if (phase != TASK_PHASE_EXEC || !(w->flag & CARAVAN_FLAG_CAPTURE)) return;
    klvwk.post_eff_hook = nullptr;
    disp_mdl(false);
    if (w->player != nullptr) w->player->flag |= 0x81;
    for (u32& e : w->mk_eff) {
        if (e != 0) klvEffDestroy(e);
        // The handle is zeroed once destroyed, so it is not destroyed a second time.
        e = 0;
    }
    pop();
}

void Task_LoadNameTexture(int phase, void* work) {
    Caravan_WORK* w = wk();
    // The task's work pointer carries the texture label itself, not an address; 0 asks for no
    // texture.
    const int label = int(reinterpret_cast<intptr_t>(work));
    s32& page = w->name_tex_slot[0];
    s32& loaded = w->name_tex_slot[1];
    if (phase == TASK_PHASE_START) {
        // The same label again keeps its page, and the exec phase then ends at once.
        if (label != 0 && label == loaded) return;
        if (page != 0) NSClubroomMenu::ChildMenu_TexFree(page);
        // Both are reset before the new request, so the label does not count as loaded while its
        // page is still on the way.
        page = loaded = 0;
        if (label == 0) return;
        page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (label == 0 || label == loaded) {
        pop();
        return;
    }
    if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return;
    // Noted only now that the load is complete; a later request for this label relies on it.
    loaded = label;
    pop();
}

// ---- The characters, the comment and the card ----

void Task_CharaStartMatch(int phase, void*) {
    Caravan_WORK* w = wk();
    int x, y;
    if (phase == TASK_PHASE_START) {
        _PWORK* p = w->player;
        // Here the walk is skipped: the character is put straight on its target. Position and cell
        // must both change before caravan_player_cell is asked below, as the staging uses that
        // cell.
        if ((w->flag & CARAVAN_FLAG_FIRST_VISIT) && p != nullptr) {
            p->pos[0] = p->crv_trg[0], p->pos[1] = p->crv_trg[1], p->pos[2] = p->crv_trg[2];
            p->crv_cell[0] = p->crv_trg_cell[0], p->crv_cell[1] = p->crv_trg_cell[1];
            p->crv_dir = w->move_dir;
            set_anm(p, 0, 1, 0);
        }
        caravan_player_cell(&x, &y);
        pdisp_to_pwork(x, y);
        // The flag marks the characters as staged, so they are set up once and
        // Task_CameraStartMatch knows that it has to put them back.
        if (!(w->flag & CARAVAN_FLAG_CHARACTER)) {
            disp_mdl(false);
            set_vs_character(x, y);
            w->flag |= CARAVAN_FLAG_CHARACTER;
        }
        play(fx_player(), kFxIntro, 3, 0x50, nullptr);
        if (SSA::VS_EFFECT::CSetCallback* cb = w->cb.pVsEffect) {
            // The page loaded by Task_LoadNameTexture is handed over before the plate starts; with
            // page 0 the callback leaves the plate out.
            cb->nTexPage = w->name_tex_slot[0];
            cb->bWideOnly = 1;
        }
        play(fx_player(), kFxPlateIn, 0xF15, 0x50, w->cb.pVsEffect);
        rebind_strings();
        SNDSePlay(0x103, 0x80, 0x80);
        return;
    }
    if (phase == TASK_PHASE_END) {
        colli::String_DisableUpdate();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    caravan_player_cell(&x, &y);
    _PWORK* c = inside(x, y) ? w->marker[y][x].chara : nullptr;
    _PWORK* mp = w->match_player;
    // The distance from the middle at which each character stops, kept in hundredths.
    const f32 d = f32(caravan_param(0x1EA4)) / 100.0f;
    // Covers the way from 3.5 to d in 0.3 seconds. With d 0.5 that is 10 units a second, or about
    // 0.17 in a frame of 1/60 second.
    const f32 speed = (3.5f - d) / 0.3f * dt();
    // without a character of the cell the player model slides in alone
    const f32 left = c != nullptr ? c->pos[0] - d : mp != nullptr ? -mp->pos[0] - d : 0.0f;
    // The last step, when no more than one frame's move is left, sets the exact places below, so
    // neither character runs past its stop.
    if (left > speed) {
        if (mp != nullptr) mp->pos[0] += speed;
        if (c != nullptr) c->pos[0] -= speed;
        return;
    }
    if (mp != nullptr) mp->pos[0] = -d;
    if (c != nullptr) c->pos[0] = d;
    // The slide may be over before the intro effect is; the comment waits for both.
    if (slot_done(fx_player(), kFxIntro)) pop();
}

void Task_CommentStartMatch(int phase, void*) {
    Caravan_WORK* w = wk();
    stClubroomBalloon* b = w->balloon;
    stClubroomCommentString* s = w->comment;
    if (phase == TASK_PHASE_START) {
        const CARAVAN_EVENT_DATA* e = cur_event();
        if (b != nullptr) b->Open(1, false);
        if (s != nullptr) s->SetString(e != nullptr ? MESSGet(1, e->text9) : "", false);
        // For these events arg4 is a voice to load, and 0 means none.
        if (e != nullptr && s32(e->arg4) != 0) SNDVceLoad(int(e->arg4), 0, 1);
        // The intro effect and the appearing plate give way to their looping forms, which stay
        // until the comment is confirmed.
        end(fx_player(), kFxIntro);
        play(fx_player(), kFxLoop, 3, 0x48, nullptr);
        end(fx_player(), kFxPlateIn);
        play(fx_player(), kFxPlate, 0xF15, 0x48, w->cb.pVsEffect);
        return;
    }
    // The balloon is closed here and not at the button press, so it also goes when the step ends
    // in another way.
    if (phase == TASK_PHASE_END) {
        if (b != nullptr) b->showNext = 0;
        if (s != nullptr) s->ClearString();
        if (b != nullptr) b->Close(false);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Without a comment object the text counts as complete, so the step still waits for the button
    // but cannot hang.
    const bool complete = s == nullptr || s->shownCount >= s->length;
    if (complete) {
        if (b != nullptr) b->showNext = 1;
        if (!IsButtonPushed_OK(0)) return;
        SNDSePlay(0x5B, 0x80, 0x80);
        end(fx_player(), kFxLoop);
        end(fx_player(), kFxPlate);
        pop();
        return;
    }
    // a press while the text is typing shows it whole
    if (IsButtonPushed_OK(0) && b != nullptr && b->IsOpened()) s->Inst();
}

void Task_VsDialogueIn(int phase, void*) {
    Caravan_WORK* w = wk();
    SSA::VS_DIALOGUE::CSetCallback* cb = w->cb.pVsDialogue;
    const CARAVAN_EVENT_DATA* e = cur_event();
    const int base = card_base(e);
    if (phase == TASK_PHASE_START) {
        if (cb != nullptr) cb->pPlayer = vs_player();
        // All the card and option slots are cleared, so nothing from an earlier card remains under
        // the new one.
        for (int i = 0; i < kSlotsVs; i++) end(vs_player(), i);
        // Must be set before the card plays, as the callback leaves out every part while it has no
        // event.
        if (cb != nullptr) cb->pEvent = e;
        play(vs_player(), base, 0xF15, 0x50, cb);
        return;
    }
    if (phase != TASK_PHASE_EXEC || !slot_done(vs_player(), base)) return;
    // The rest of this call still runs after the pop: it changes the card to its loop and shows
    // the options.
    pop();
    end(vs_player(), base);
    play(vs_player(), base + 1, 0xF15, 0x48, cb);
    if (cb != nullptr) cb->nSelect = 0;
    for (int i = 6; i < kSlotsVs; i++) end(vs_player(), i);
    // The callback places slots 6, 8 and 10 on the first row and 7, 9 and 11 on the second. With
    // selection 0, the first row starts on 8 and the second on 7.
    play(vs_player(), 8, 0xF16, 0x48, cb);
    play(vs_player(), 7, 0xF16, 0x48, cb);
}

void Task_VsDialogueOut(int phase, void*) {
    const int slot = card_base(cur_event()) + 2;
    CSprAnim* p = vs_player();
    if (phase == TASK_PHASE_START) {
        for (int i = 0; i < kSlotsVs; i++) end(p, i);
        play(p, slot, 0xF15, 0x40, wk()->cb.pVsDialogue);
        return;
    }
    // Waits until the slot has no flags left; without a player it goes on at once.
    if (phase != TASK_PHASE_EXEC || (p != nullptr && p->SlotFlags(slot) != 0)) return;
    pop();
    end(p, slot);
}

// ---- The camera closing in ----

void Task_CameraStartWait(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        w->step_timer = ms_units(caravan_param(0x1EC0));
        // With this setting the blur begins during the wait already, and Task_CameraStartMatch
        // then does not start it again for staged characters.
        if (caravan_param(0x1EC4) == 1) start_blur();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    w->step_timer -= klvwk.frame_step_f;
    // Both the time and any running fade must be over.
    if (w->step_timer < 0.0f && fade_idle()) pop();
}

void Task_CameraStartMatch(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        w->step_timer = ms_units(caravan_param(0x1EC8));
        if (!(caravan_param(0x1EC4) == 1 && (w->flag & CARAVAN_FLAG_CHARACTER))) start_blur();
        SNDSePlay(0x15F, 0x80, 0x80);
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (w->flag & CARAVAN_FLAG_CHARACTER) {
            int x, y;
            caravan_player_cell(&x, &y);
            // The characters are put back before the map's models are shown again and the flags of
            // the staging are cleared.
            end_vs_character(x, y, true);
            disp_mdl(true);
            w->flag &= ~(CARAVAN_FLAG_CAPTURE | CARAVAN_FLAG_CHARACTER);
            const int shown = w->match_player != nullptr ? w->match_player->ply_id : 0;
            const int own = w->player != nullptr ? w->player->ply_id : 0;
            // The opponent's model is released only if there is one, it is not the map character's
            // own and nothing on the map still shows it.
            if (shown != 0 && shown != own && !chk_mdl_use(shown, true)) PLYMDL_Release(shown, 0, false);
        }
        // The hook goes before its work is freed, or it could still run on freed memory.
        klvwk.post_eff_hook = nullptr;
        Blur_FreeWork();
        colli::String_EnableUpdate();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // A closing time of 0 is replaced by one second in the division below.
    const f32 close = f32(caravan_param(0x1EC8)) / 1000.0f;
    // Brings the camera nearer by the full distance over the closing time: a word of 300 with 500
    // ms is 3 units in half a second, 0.1 for each frame of 1/60 second.
    klvwk.cam_dist -= f32(caravan_param(0x1EB8)) / 100.0f * dt() / (close > 0.0f ? close : 1.0f);
    // The distance is held just above zero, so the camera never reaches or passes its target.
    if (klvwk.cam_dist <= 0.0f) klvwk.cam_dist = 0.00001f;
    klvCamCalCam();
    w->step_timer -= klvwk.frame_step_f;
    if (w->step_timer < 0.0f && fade_idle()) {
        SV_CARAVAN& sv = caravan_sv();
        // Maps count from 1 and the flags from 0. The two bits are added and the map's other flags
        // kept.
        sv.map_flags[w->map - 1] = u32(sv.map_flags[w->map - 1]) | CARAVAN_MAP_POS_VALID | CARAVAN_MAP_RESULT;
        pop();
        // This is the last step of the staging, so what is still queued is dropped with it.
        w->task->Clear();
        return;
    }
    // 480 units are 15 frames, the length given to the fade, so the fade and the timer end
    // together. The test of the mode starts it only once.
    if (w->step_timer < 480.0f && app_wk.fade_mode == 0) appFadeOut(15);
}

// ---- The callbacks ----

namespace {

// A part's box in pixels, moved for a 4:3 screen.
s16 team_rating(const CARAVAN_EVENT_DATA* e) {
    // A team without a definition rates 0.
    const TEAM_DEF* t = getTeamDef(e->team, e->sub);
    return t != nullptr ? t->team_w14 : s16(0);
}

}  // namespace

CARAVAN_PART_BOX caravan_part_box(const PRIM_SPR* p) {
    // The width comes from the unshifted corners; only x takes the 4:3 shift afterwards.
    CARAVAN_PART_BOX b{p->pos[0][0] / 16, p->pos[0][1] / 16, p->pos[2][0] / 16 - p->pos[0][0] / 16, p->layer};
    b.x = UtilityKit::PartTextX(b.x);
    return b;
}

// A text centred in the box, made smaller when it is wider.
void caravan_fitted_text(const char* text, const CARAVAN_PART_BOX& b, int y, int size) {
    int width = disp_zen(text, -2000, 0, size);
    if (width > b.w && width > 0) {
        // Same fitting as for the roster's texts: at size 75, a name 300 wide in a box of 200 is
        // drawn at 50.
        size = int(f32(size) * f32(b.w) / f32(width));
        width = b.w;
    }
    disp_zen_ot(text, b.x + b.w / 2 - width / 2, y, size, b.layer);
}

int SSA::VS_DIALOGUE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                     PRIM_SPR* prim) {
    const CARAVAN_EVENT_DATA* e = pEvent;
    if (e == nullptr) return 1;
    const bool match = s32(e->kind) == CARAVAN_EV_MATCH, duel = s32(e->kind) == CARAVAN_EV_DUEL;
    // Parts are told apart by numbers in their user data: the first chooses the case below, the
    // second a position or a row within it.
    const int kind = ud->lRect[0], arg = ud->lRect[1];
    const CARAVAN_PART_BOX b = caravan_part_box(prim);
    Caravan_WORK* w = wk();
    switch (kind) {
    case 1: caravan_fitted_text(MESSGet(1, duel ? 2584 : 2583), b, b.y, 75); return 0;
    case 2:
        if (!match) return 1;
        // The table holds 25 emblems; for a team outside it the part keeps the texture it came
        // with.
        if (w != nullptr && s32(e->team) >= 0 && s32(e->team) < 25) prim->tex = w->emblem[s32(e->team)];
        return 0;
    case 3: {
        if (!match) return 1;
        char text[160];
        std::snprintf(text, sizeof text, "#I1#=%s", MatchSetting_GetDefTeamName(e->team));
        // With readings shown above the characters the line is lowered by 8 pixels.
        caravan_fitted_text(text, b, b.y + (isZENRubiMode() ? 8 : 0), 100);
        return 0;
    }
    // Cases 4 and 5 share the rating's row: with a rating of 3, positions 1 to 3 show their case 4
    // part and those from 4 on their case 5 part.
    case 4: return !match || arg > team_rating(e) ? 1 : 0;
    case 5: return !match || arg <= team_rating(e) ? 1 : 0;
    case 6:
    case 7: {
        // Mini-games count from 1 to 9, the icons from 0; cases 6 and 7 take the two icons of the
        // same game.
        const int g = s32(e->sub) - 1;
        if (!duel) return 1;
        if (w != nullptr && g >= 0 && g < 9) prim->tex = w->duel_icon[kind - 6][g];
        return 0;
    }
    case 8:
        if (!duel) return 1;
        disp_zen_ot(MESSGet(1, arg == 1 ? 2587 : 2588), b.x, b.y, 62, b.layer);
        return 0;
    case 9:
        if (pPlayer != nullptr)
            for (int s : {arg + 5, arg + 7, arg + 9}) pPlayer->SSA_SetOffset(s, prim->pos[0][0] / 16, prim->pos[0][1] / 16);
        // The height of the second row is kept for case 10, which tells the two option texts apart
        // by it: a text above this line gets 2585, any other 2586.
        if (arg == 2) nNoRow = s16(prim->pos[0][1] / 16);
        return 1;
    case 10: caravan_fitted_text(MESSGet(1, b.y < nNoRow ? 2585 : 2586), b, b.y + (isZENRubiMode() ? 6 : 0), 75); return 0;
    default: return 0;
    }
}

int SSA::VS_EFFECT::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR* prim) {
    // With bWideOnly set, the plate is left out on a 4:3 screen.
    if (klvwk.wide == 0 && bWideOnly) return 1;
    if (nTexPage == 0) return 1;
    prim->tex = s16(nTexPage);
    return 0;
}
