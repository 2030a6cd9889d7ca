// The rally board over the team setting hub (game mode 5): entry, advance, loop and exit steps on
// the hub's stack, and the three part callbacks that place and fill the board's parts.
#include "menu/MenuTeamSettingS_rally.h"

#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "ui/HelpBar.h"

namespace {

// Shows a rally's three opponents on an animated board and moves it on to the coming game.
// setup_bst_rally loads animations and emblems once; the Task_RallyEffect steps then play entry,
// advance, loop and exit on the hub's task stack, while Exec and Draw run the board beside them.
// The frame callback links it all: it records where each team's label, emblem and stamp lie,
// start_content starts further animations at those places, and the hide flags keep the frame's own
// part from showing under them. The state is shared in the hub work's rally block.
constexpr int kSet = 1790;
constexpr int kCutFile = 30723;
constexpr int kLayerBoard = 3853;
constexpr int kHelpLoop = 807;
constexpr int kParamWait = 1795;
constexpr int kRallyMode = 5;

// Label offsets by rank 0-9; advance and label animations by game (-1 none).
constexpr s16 kLabelOffset[10] = {4, 4, 8, 8, 12, 12, 16, 16, 16, 0};
// Rows are the game, columns the team. In game 2 teams 0 and 1 play animations 4 and 5, while team
// 2, the coming one, has none and gets the loop from start_content instead.
constexpr s16 kAdvance[3][3] = {{0, 2, -1}, {4, -1, -1}, {4, 5, -1}};
constexpr s16 kLabelAnm[3][3] = {{-1, -1, -1}, {14, 16, -1}, {11, 14, 16}};

TSS_RALLY& R() { return gpTeamSettingS_Work->rally; }
bool club_room() { return (gpTeamSettingS_Work->flags & TSS_CLUB_ROOM) != 0; }
int offset_of(int rank) { return rank >= 0 && rank < 10 ? kLabelOffset[rank] : 0; }

// Team records are 20 bytes long with a big-endian label at byte 4, so team 3's label lies at
// bytes 64 to 67. A team outside the table, a table that is not loaded, or a label of zero or less
// falls back to the hidden emblem.
int emblem_label(int team) {
    if (team < 0 || app_wk.team_pic == nullptr || team >= app_wk.team_pic_num) return TSS_RALLY_HIDDEN_EMBLEM;
    const int label = s32(get_be32(app_wk.team_pic + 20 * team + 4));
    return label > 0 ? label : TSS_RALLY_HIDDEN_EMBLEM;
}

// A cut of the label table as the part's texture rectangle (1/16 texel), corners as the player
// lays them (top-left, bottom-left, bottom-right, top-right).
void set_cut(PRIM_SPR* prim, int index) {
    const TSS_RALLY& r = R();
    if (prim == nullptr || r.cuts == nullptr || index < 0 || index >= r.cutNum) return;
    const KLV_TEXCUT& c = r.cuts[index];
    const s16 u0 = s16(16 * c.u), v0 = s16(16 * c.v), u1 = s16(16 * (c.u + c.w)), v1 = s16(16 * (c.v + c.h));
    const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    for (int i = 0; i < 4; i++) prim->uv[i][0] = uv[i][0], prim->uv[i][1] = uv[i][1];
}

void set_page(PRIM_SPR* prim, int page) {
    // A negative page keeps the part's own picture, which is what an unset callback page of -1
    // relies on.
    if (prim == nullptr || page < 0) return;
    prim->tex = s16(page);
    int w = 0, h = 0;
    klvTexSize(page, &w, &h);
    const s16 uv[4][2] = {{0, 0}, {0, s16(16 * h)}, {s16(16 * w), s16(16 * h)}, {s16(16 * w), 0}};
    for (int i = 0; i < 4; i++) prim->uv[i][0] = uv[i][0], prim->uv[i][1] = uv[i][1];
}

void dim(PRIM_SPR* prim) {
    if (prim == nullptr) return;
    // Halves the three lower bytes and keeps the top one: 0xFF804020 becomes 0xFF402010.
    const u32 c = prim->col;
    prim->col = (c & 0xFF000000u) | (((c >> 16) & 0xFF) / 2) << 16 | (((c >> 8) & 0xFF) / 2) << 8 | ((c & 0xFF) / 2);
}

CSprAnim* board() { return R().board; }

// The start place is the one the frame callback last recorded for the team, so the frame must have
// gone through its callback before this is called; until then the place is still 0, 0.
void play_emblem_loop(int j, int anm) {
    TSS_RALLY_TEAM& t = R().team[j];
    board()->PlaySsa(anm, kLayerBoard + 1, t.emblemX, t.emblemY, SSA_WIDE | SSA_LOOP, &t.emblemCb);
}

// The board's content once the entry has come in (steps 1-4).
void start_content() {
    TSS_RALLY& r = R();
    const int g = r.game;
    if (g == 0) {
        play_emblem_loop(0, 0);
        r.team[0].hideEmblem = 1;
    } else {
        for (int j = 0; j < 3; j++) {
            TSS_RALLY_TEAM& t = r.team[j];
            t.advance = kAdvance[g][j];
            if (t.advance >= 0) {
                board()->PlaySsa(t.advance, kLayerBoard + 1, t.emblemX, t.emblemY, SSA_WIDE, &t.emblemCb);
                t.hideEmblem = 1;
            } else if (j == g) {
                play_emblem_loop(j, 0);
                t.hideEmblem = 1;
            }
        }
        gpTeamSettingS_Work->pTask->Push(Task_RallyEffect_Next, gpTeamSettingS_Work);
        // g is 1 or 2 here, so g - 1 is the game before the coming one. Slot 18 plays its stamp,
        // and the frame's own is hidden to avoid showing it twice.
        TSS_RALLY_TEAM& won = r.team[g - 1];
        board()->PlaySsa(18, kLayerBoard + 2, won.stampX, won.stampY, SSA_WIDE | SSA_KEEP, nullptr);
        won.hideStamp = 1;
    }
    for (int j = 0; j < 3; j++) {
        const int anm = kLabelAnm[g][j];
        if (anm < 0) continue;
        TSS_RALLY_TEAM& t = r.team[j];
        // The label animation can show two cuts: the plain one and the one moved by the rank's
        // offset. At rank 3 team 1 gets cuts 1 and 9.
        t.titleCb.cut[0] = j;
        t.titleCb.cut[1] = j + offset_of(r.rank);
        board()->PlaySsa(anm, kLayerBoard + 1, t.labelX, t.labelY, SSA_WIDE | SSA_KEEP, &t.titleCb);
        t.hideLabel = 1;
        // This cut is for the frame's own label, which returns when the loop step clears
        // hideLabel: only the coming game keeps the rank's offset.
        t.labelCut = s16(j == g ? j + offset_of(r.rank) : j);
    }
}

}  // namespace

// ---- callbacks ----

int RALLY2ND::SSCB_FRAME::CSetCallback::CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x,
                                                         long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr || gpTeamSettingS_Work == nullptr) return 0;
    // The hundreds digit picks the kind of part and the tens digit the team: key 210 is team 1's
    // emblem, key 310 its stamp. Other keys, and a tens digit above 2, leave the part alone.
    const int key = ud->lRect[0];
    if (key < 100 || key > 399) return 0;
    const int j = (key % 100) / 10;
    if (j > 2) return 0;
    TSS_RALLY_TEAM& t = R().team[j];
    // Places are stored before the hide tests below, so they stay current even while a part is
    // hidden and an animation stands in for it.
    const int px = int(x / 16), py = int(y / 16);
    if (key < 200) {
        t.labelX = px + (part != nullptr ? part->lOriginX : 0);
        t.labelY = py + (part != nullptr ? part->lOriginY : 0);
        if (t.hideLabel) return 1;
        set_cut(prim, t.labelCut);
        if (t.dimmed) dim(prim);
        return 0;
    }
    if (key < 300) {
        t.emblemX = px + (part != nullptr ? part->lOriginX : 0);
        t.emblemY = py + (part != nullptr ? part->lOriginY : 0);
        if (t.hideEmblem) return 1;
        if (t.dimmed) dim(prim);
        if (key == 200 || key == 210 || key == 220) set_page(prim, page[(key - 200) / 10]);
        return 0;
    }
    t.stampX = px + (part != nullptr ? part->lOriginX : 0);
    t.stampY = py + (part != nullptr ? part->lOriginY : 0);
    return t.hideStamp ? 1 : 0;
}

int RALLY2ND::SSCB_EMBLEM::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32,
                                                          PRIM_SPR* prim) {
    set_page(prim, page);
    return 0;
}

int RALLY2ND::SSCB_TITLE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                                         PRIM_SPR* prim) {
    if (ud == nullptr || gpTeamSettingS_Work == nullptr) return 0;
    set_cut(prim, ud->lRect[0] == 0 ? cut[0] : cut[1]);
    return 0;
}

// ---- set-up ----

int TeamSettingS_RallyLabelCut(int rank, int game, int team) {
    // The rank's cut marks the place before the advance: with rank 3, game 1 starts as 8, 1, 2 and
    // game 2 as 0, 9, 2. start_content later moves it to the coming game.
    if (game <= 1) return team == 0 ? offset_of(rank) : team;
    return team == 1 ? offset_of(rank) + 1 : team;
}

void setup_bst_rally() {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    // The block is rebuilt before the mode test, so in the other modes board stays null and Exec
    // and Draw do nothing.
    TSS_RALLY& r = *new (&w->rally) TSS_RALLY{};
    if (match_setting.game_mode != kRallyMode) return;
    // the opponents' emblems, the unrevealed one where the rally has no team yet
    for (int g = 0; g < 3; g++) TeamSettingS_SlotLoad(emblem_label(NSClubroomMenu::RallyGetTeamID(g)), TSS_RALLY_EMBLEM_SLOT + g);
    TeamSettingS_SlotLoad(TSS_RALLY_HIDDEN_EMBLEM, TSS_RALLY_EMBLEM_SLOT + 3);
    const be<s32>* list = TEXListGet(kSet);
    for (int k = 0; k < 2; k++) {
        const int label = list[0] != 0 && list[1] != 0 && (k == 0 || list[2] != 0) ? s32(list[1 + k]) : 0;
        const int held = label > 0 ? TEXGetTPageToFlab(label) : -1;
        r.texOwned[k] = held < 0 && label > 0 ? 1 : 0;
        r.texPage[k] = held >= 0 ? held : label > 0 ? MenuTEXLoad_Alloc(label) : -1;
    }
    r.board = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    r.board->SSA_alloc(25);
    SSALoadSet2(r.board, 19, kSet);
    for (int k = 0; k < 5; k++) SSALoadSub(r.board, 20 + k, 33981 + k);
    SSALoadSub(r.board, 17, 33986);
    SSALoadSub(r.board, 18, 33987);
    for (int k = 0; k < 9; k++) SSALoadSub(r.board, 8 + k, 33988 + k);
    SSALoadSub(r.board, 0, 33997);
    // One file goes into three slots so that several teams can loop it at the same time, each in a
    // slot of its own.
    for (int k = 1; k <= 3; k++) SSALoadSub(r.board, k, 33998);
    for (int k = 4; k <= 5; k++) SSALoadSub(r.board, k, 33999);
    SSALoadSub(r.board, 6, 34000);
    SSALoadSub(r.board, 7, 34001);
    SSASetTPage(r.board, kSet);
    r.cutNum = TCLoad(kCutFile, &r.cuts, nullptr);
    for (int j = 0; j < 3; j++) {
        TSS_RALLY_TEAM& t = r.team[j];
        new (&t.emblemCb) RALLY2ND::SSCB_EMBLEM::CSetCallback;
        new (&t.titleCb) RALLY2ND::SSCB_TITLE::CSetCallback;
        t.advance = -1;
        const int page = TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + j);
        t.emblemCb.page = page;
        r.frameCb.page[j] = page;
    }
}

void TeamSettingS_RallyTerm() {
    TSS_RALLY& r = R();
    for (int k = 0; k < 2; k++)
        if (r.texOwned[k] && r.texPage[k] >= 1) TEXFree(r.texPage[k]);
    r.texOwned[0] = r.texOwned[1] = 0;
    r.cuts = nullptr;  // the board and its cuts go with the work pool
    r.board = nullptr;
}

void TeamSettingS_RallyExec() {
    if (gpTeamSettingS_Work != nullptr && R().board != nullptr) R().board->Exec(klvwk.frame_step, 0);
}

void TeamSettingS_RallyDraw() {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    if (w == nullptr || R().board == nullptr || !(w->flags & TSS_RALLY_SHOWN)) return;
    // the darkening mask under the board
    PRIM_SPR s{};
    s.col = 0x60000000u;
    s.attr = SPR_SUBPIXEL;
    s.tex = -1;
    s.layer = kLayerBoard - 1;
    s.pos[1][0] = s16(16 * 852);
    s.pos[1][1] = s16(16 * 480);
    s.attr |= SPR_WIDE;
    klvSetSprt(&s);
    R().board->Draw();
}

// ---- steps (work: the hub work) ----

void Task_RallyEffect_In(int phase, void*) {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    TSS_RALLY& r = R();
    if (phase == TASK_PHASE_START) {
        r.rank = NSClubroomMenu::RallyGetRank();
        r.game = NSClubroomMenu::RallyGetTeamIdx() - 1;
        // The game indexes tables and arrays of three. A team index of 2 gives game 1, and indexes
        // outside 1 to 3 are clamped so that the game stays within 0 to 2.
        if (r.game < 0) r.game = 0;
        if (r.game > 2) r.game = 2;
        // At rank 8 the frame hides the teams still to come: teams 1 and 2 before games 0 and 1,
        // team 2 alone before game 2. The emblem callbacks keep the real pages, and the advance
        // step reveals the coming team.
        if (r.rank == 8) {
            const int hidden = TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + 3);
            if (r.game < 2) r.frameCb.page[1] = hidden;
            r.frameCb.page[2] = hidden;
        }
        r.anmIn = 22, r.anmLoop = 23, r.anmOut = 24;
        r.teamNum = 3;
        for (int j = 0; j < 3; j++) {
            TSS_RALLY_TEAM& t = r.team[j];
            // a stamp on each game already won, and on no other
            t.hideStamp = j >= r.game;
            t.labelCut = s16(TeamSettingS_RallyLabelCut(r.rank, r.game, j));
        }
        r.board->PlaySsa(r.anmIn, kLayerBoard, 0, 0, SSA_WIDE | SSA_KEEP, &r.frameCb);
        const int frames = GameParam(kParamWait);
        // A parameter of zero or less means 40 frames. The count is kept in 1/32 frames, so that
        // is 1280, less frame_step on each run after the entry animation has come in.
        r.wait = 32 * (frames > 0 ? frames : 40);
        if (!club_room()) TeamSettingS_ShowGuide(false);
        w->flags |= TSS_RALLY_SHOWN;
    } else if (phase == TASK_PHASE_EXEC) {
        if (!r.board->SlotEnded(r.anmIn) && !(r.board->SlotFlags(r.anmIn) & SSA_END)) return;
        r.wait -= klvwk.frame_step;
        if (r.wait > 0) return;
        // The pop comes first because start_content may push the advance step, and a pop after
        // that would take the new step off instead.
        w->pTask->Pop(false);
        start_content();
    } else if (phase == TASK_PHASE_END) {
        r.board->EndSsa(r.anmIn);
        r.board->PlaySsa(r.anmLoop, kLayerBoard, 0, 0, SSA_WIDE | SSA_LOOP, &r.frameCb);
    }
}

void Task_RallyEffect_Next(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    TSS_RALLY& r = R();
    bool left = false;
    for (int j = 0; j < 3; j++) {
        TSS_RALLY_TEAM& t = r.team[j];
        if (t.advance < 0) continue;
        if (!r.board->SlotEnded(t.advance)) {
            left = true;
            continue;
        }
        r.board->EndSsa(t.advance);
        t.advance = -1;
        // Teams already passed loop in slot j + 1, leaving slot 0 to the coming team, which has
        // been looping there since start_content.
        play_emblem_loop(j, j == r.game ? 0 : j + 1);
    }
    if (left) return;
    if (r.rank == 8) {
        if (r.game == 1) r.frameCb.page[1] = TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + 1);
        if (r.game == 2) r.frameCb.page[2] = TeamSettingS_GetTPage(TSS_RALLY_EMBLEM_SLOT + 2);
    }
    gpTeamSettingS_Work->pTask->Pop(false);
}

void Task_RallyEffect_Loop(int phase, void*) {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    TSS_RALLY& r = R();
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(kHelpLoop);
    } else if (phase == TASK_PHASE_EXEC) {
        // controller 0 only
        if (!IsButtonPushed_OK(0)) return;
        SNDSeSysOK(-1);
        w->pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        r.board->EndSsa(r.anmLoop);
        r.board->PlaySsa(r.anmOut, kLayerBoard, 0, 0, SSA_WIDE, &r.frameCb);
        r.board->EndSsa(17);
        r.board->EndSsa(18);
        // All separate animations end here, so the hide flags are cleared in the same step and the
        // frame's own parts take over for the exit, with the teams before the coming game
        // darkened.
        for (int k = 0; k <= 16; k++) r.board->EndSsa(k);
        for (int j = 0; j < 3; j++) {
            TSS_RALLY_TEAM& t = r.team[j];
            t.hideEmblem = t.hideLabel = 0;
            t.dimmed = j < r.game ? 1 : 0;
            t.hideStamp = j >= r.game;  // the won games keep their stamps
            t.advance = -1;
        }
        HelpBar_Hide();
    }
}

void Task_RallyEffect_Out(int phase, void*) {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    TSS_RALLY& r = R();
    if (phase == TASK_PHASE_EXEC) {
        if (r.board->SlotEnded(r.anmOut)) w->pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~TSS_RALLY_SHOWN;
        r.board->EndSsa(r.anmOut);
        if (!club_room()) TeamSettingS_ShowGuide(true);
    }
}
