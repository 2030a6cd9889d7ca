// The radar: the ball and the 22 players as dots on a map of the pitch. The ball alternates
// between lying under and over the players, users' players show their user's colour, keepers in
// the Velkor state or worn out show their own icons.
#include "match/gui_mini.h"

#include <cstring>

#include "app/file.h"
#include "app/nc6uty_sprt.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"

namespace GUI_MINI {

MINI_WORK* mpMini_Work;

namespace {

constexpr int LYT_BOARD = 45;
constexpr s16 OT_BOARD = 0x1006;
constexpr s16 OT_ICON = 0x1007;
constexpr int CUT_BOARD = 108;
constexpr int CUT_ICON[ICON_NUM] = {0, 109, 110, 135, 136, 111, 112, 113, 111, 112, 113};
// The board's half size covers this much of the pitch, in metres: half its length across, half its
// width down.
constexpr f32 HALF_LENGTH = 49.0f, HALF_WIDTH = 34.5f;
constexpr u32 COLOUR_PLAIN = 0x808080;
constexpr int PARAM_USER_COLOUR = 200;  // + user number (controller + 1)
constexpr u16 PAUSE_B_MENU = 0x400;
constexpr int PLAYERS = 22;
constexpr int PW_BALL = 1, PW_FIRST = 2, PW_LAST = PW_FIRST + PLAYERS - 1;
constexpr u32 WALK_UP_EVERY = 512;  // frames
constexpr int TIRED_GP_PERCENT = 20;
constexpr u8 NO_USER = 8;

bool is_user(const _PWORK* pw) { return pw->user < NO_USER; }

// A keeper's own icon, or -1 when it shows the side's.
int keeper_icon(_PWORK* pw) {
    if (MI_chkVelkorState(pw)) return ICON_VELKOR;
    const s32 max = MI_getGenkiPointMax(pw->ply_no);
    // a keeper without a GP maximum is not worn out by GP
    const bool low_gp = max > 0 && MI_getGenkiPoint(pw->ply_no) * 100 / max <= TIRED_GP_PERCENT;
    if (low_gp || !MI_chkStamina(pw)) return ICON_TIRED;
    return -1;
}

}  // namespace

void Init() {
    mpMini_Work = static_cast<MINI_WORK*>(MEMAlloc(sizeof(MINI_WORK), 8, MEMAREA_GWORK, 20));
    std::memset(mpMini_Work, 0, sizeof(MINI_WORK));
    MINI_WORK& w = *mpMini_Work;
    const GUI_WORK& g = GUI::g_Work;
    w.board.tex = GUI_TEX_MAIN;
    w.board.layer = OT_BOARD;
    make_sprt_layout(&g.layout[LYT_BOARD], &w.board, 38, -2000, -2000, 1.0f);
    for (int i = 0; i < ICON_NUM; i++) {
        PRIM_SPR& p = w.icons[i];
        p.tex = GUI_TEX_MAIN;
        p.layer = OT_ICON;
        make_sprtprim(&g.cutParts[CUT_ICON[i]], &p, 0, 0, 50, 1.0f);
    }
    // the user's dot takes its whole colour when drawn, and blends plainly
    w.icons[ICON_USER].col = 0xff000000;
    w.icons[ICON_USER].attr &= ~7u;
    w.centreX = (w.board.pos[0][0] + w.board.pos[1][0] / 2) * 16;
    w.centreY = (w.board.pos[0][1] + w.board.pos[1][1] / 2) * 16;
    const KLV_TEXCUT& map = g.cutParts[CUT_BOARD];
    w.scaleX = f32(map.w / 2) / HALF_LENGTH;
    w.scaleY = f32(map.h / 2) / HALF_WIDTH;
}

void DrawSub(_PWORK* pw, signed char icon, signed char colourMode) {
    MINI_WORK& w = *mpMini_Work;
    PRIM_SPR& p = w.icons[int(icon)];
    // the pitch's long axis, y, runs across the board
    p.pos[0][0] = s16(w.centreX + s32(16.0f * pw->pos[1] * w.scaleX) - p.pos[1][0] / 2);
    p.pos[0][1] = s16(w.centreY + s32(16.0f * pw->pos[0] * w.scaleY) - p.pos[1][1] / 2);
    u32 colour = COLOUR_PLAIN;
    if ((pw->kind & PW_KIND_PLAYER) && colourMode != COLOUR_NONE) {
        if (colourMode == COLOUR_USER)
            colour = u32(MM_getParam(PARAM_USER_COLOUR + pw->user + 1));
        else
            colour = (pw->kind & PW_KIND_SIDE0) ? w.colourSide0 : w.colourSide1;
    }
    p.col = (p.col & 0xff000000) | (colour & 0xffffff);
    klvSetSprt(&p);
}

// Nothing before the boot has created the work.
void Draw() {
    if (mpMini_Work == nullptr) return;
    MINI_WORK& w = *mpMini_Work;
    // 1. The ball's stacking: under the players for the first part of each cycle. A cycle ends on
    // its last frame, which already starts the next one under the players.
    if (w.blink >= BLINK_CYCLE) w.blink = 0;
    const bool ball_under = w.blink < BLINK_OVER;
    if (ball_under) DrawSub(&pwk[PW_BALL], ICON_BALL, COLOUR_SIDE);
    if (!(klvwk.pause_b & PAUSE_B_MENU)) w.blink = s16(w.blink + klvwk.frame_step);
    // 2. Users' players and keepers with their own icons now, the others after the ball.
    _PWORK* waiting[PLAYERS];
    int n = 0;
    const bool up = u32(klvwk.frame_count) % WALK_UP_EVERY == 0;
    for (int k = 0; k < PLAYERS; k++) {
        _PWORK* pw = &pwk[up ? PW_FIRST + k : PW_LAST - k];
        if (is_user(pw)) {
            DrawSub(pw, ICON_USER, COLOUR_USER);
            continue;
        }
        const int icon = pw->field_pos == 0 ? keeper_icon(pw) : -1;
        if (icon >= 0)
            DrawSub(pw, s8(icon), COLOUR_NONE);
        else
            waiting[n++] = pw;
    }
    // 3.
    if (!ball_under) DrawSub(&pwk[PW_BALL], ICON_BALL, COLOUR_SIDE);
    // 4.
    for (int k = 0; k < n; k++)
        DrawSub(waiting[k], (waiting[k]->kind & PW_KIND_SIDE0) ? ICON_SIDE0 : ICON_SIDE1, COLOUR_SIDE);
    // 5.
    klvSetSprt(&w.board);
}

}  // namespace GUI_MINI
