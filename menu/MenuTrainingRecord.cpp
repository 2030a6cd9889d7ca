// Training records screen: reads the best-five tables and their new-entry marks from the user's
// save, shows one table at a time and clears the marks on leaving.
#include "menu/MenuTrainingRecord.h"

#include "menu/MenuMgGameSelect.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "training/tkSubCls.h"
#include "training/training.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace MENU_TRAININGRECORD {

// Shows the training records of one game and player class as ranked rows, read from the save. Load
// fetches textures, cuts and sprite players. OnTopLoop then fills the rows and stacks the steps
// that open, run and close the screen before clearing the new-entry marks. RankDataUpdate rebuilds
// m_Row whenever the game or class changes, and the sprite callbacks read those rows through
// pointers to draw scores, faces and medals. Callbacks also pass positions on: the board reports
// where the rows stand, and each row reports where its decoration and new mark belong.
CMenuTrainingRecord* g_pMenuTrainingRecord;
long g_sTrainingNo;
// Zero-based, unlike the argument of MenuTrainingRecord_SetPlayerCount: one player is stored as 0.
// The record functions add the 1 back when they look up a table or a mark flag.
long g_sPlayerCount;
// Index 0 is the title, 1-12 the textures of the set and 13 the emblems; -1 means no page.
// m_sCnstList holds 1 at the same index when the page was already loaded, so OnExit must leave it
// alone.
s16 CMenuTrainingRecord::m_sPageList[PAGES];
u8 CMenuTrainingRecord::m_sCnstList[PAGES];
u8 CMenuTrainingRecord::m_sFaceCnstList[29];

namespace {

constexpr int kGames = 9, kClasses = 4;
constexpr int kSet = 1599, kTitleTex = 30363, kEmblemTex = 32522, kCuts = 32525;
constexpr int kMarkFirst = 3391, kMarkLast = 3571;
constexpr int kHelp = 817;
constexpr int kLayerMark = 3892, kLayerArrow = 3893, kLayerDeco = 3894, kLayerNew = 3895;
// The steps wait only for slots started with kOnce. A slot started with kLoop runs until end_slots
// stops it.
constexpr u32 kLoop = 0x48, kOnce = 0x50;
constexpr int kFaceTeams = 26;
constexpr int kTextScore = 100, kTextWindow = 75;
int g_cutNum;
s32 s_facePrev[_stTeamFaceTex::NUM];  // the face-sheet table as another screen left it

CMenuTrainingRecord* M(void* p) { return static_cast<CMenuTrainingRecord*>(p); }

// Files take slots in list order, after the set if there is one. With a set, the first file is
// slot 1; without, slot 0. Other code addresses slots by number, so reordering a list changes
// which animation plays. The slot count must cover the files plus the set.
CSprAnim* new_player(int slots, int set, std::initializer_list<int> files) {
    CSprAnim* s = new (std::nothrow) CSprAnim;
    if (s == nullptr) return nullptr;
    s->SSA_alloc(slots);
    int slot = 0;
    if (set) SSALoadSet2(s, slot++, set);
    for (int l : files) SSALoadSub(s, slot++, l);
    SSASetTPage(s, kSet);
    return s;
}

void end_slots(CSprAnim* s, std::initializer_list<int> slots) {
    if (s == nullptr) return;
    for (int k : slots) s->EndSsa(k);
}

// A missing player counts as ended, so a step waiting on it moves on instead of holding the screen
// forever.
bool ended(CSprAnim* s, int slot) { return s == nullptr || s->SlotEnded(slot); }

void play(CSprAnim* s, int slot, int layer, u32 flags, SpriteAnimationCallback* cb) {
    if (s != nullptr) s->PlaySsa(slot, layer, 0, 0, flags, cb);
}

}  // namespace
}  // namespace MENU_TRAININGRECORD

// The result is in 1/16 pixel whatever form the part uses. A free-position part stores corners,
// with corner 2 opposite corner 0, so the size is their difference; any other part stores its size
// in pos[1].
void MenuTrainingRecord_PartBox(const PRIM_SPR* p, long* x, long* y, long* w, long* h) {
    if (p->attr & SPR_FREE_POS) {
        *x = p->pos[0][0], *y = p->pos[0][1];
        *w = p->pos[2][0] - p->pos[0][0], *h = p->pos[2][1] - p->pos[0][1];
    } else {
        *x = p->pos[0][0], *y = p->pos[0][1], *w = p->pos[1][0], *h = p->pos[1][1];
    }
    // Whole-pixel parts are scaled up: an x of 10 becomes 160.
    if (!(p->attr & SPR_SUBPIXEL)) *x *= 16, *y *= 16, *w *= 16, *h *= 16;
}

void MenuTrainingRecord_Text(const char* text, long x, long y, int size, int layer) {
    // Positions are in 1/16 pixel, so this moves text 106 pixels left when the display is not
    // wide.
    if (!klvwk.wide) x -= 1696;
    ZENSetOT(layer);
    disp_zenf(text, int(x), int(y), size * 10);
}

int MenuTrainingRecord_TextWidth(const char* text, int size) { return disp_zenf(text, ZEN_MEASURE_X, 0, size * 10); }

// Cells count left to right, then down. On a 256-texel sheet with 4 columns, cell 5 is column 1,
// row 1, so u and v are both 1024. Cells are square except with a single column, where one cell
// takes the full height of the sheet. If the size is unknown, 64 texels are assumed.
void MenuTrainingRecord_CellUV(PRIM_SPR* prim, int page, int cell, int cols) {
    int w = 0, h = 0;
    klvTexSize(page, &w, &h);
    if (cols < 1) cols = 1;
    // a 256-texel sheet of four: 64 texels (1024 in 1/16 texel) a cell
    const int step = (w > 0 ? w / cols : 64) * 16, stepV = (h > 0 && cols == 1 ? h : w > 0 ? w / cols : 64) * 16;
    const int u = cell % cols * step, v = cell / cols * stepV;
    if (prim->attr & SPR_FREE_UV) {
        const int c[4][2] = {{u, v}, {u, v + stepV}, {u + step, v + stepV}, {u + step, v}};
        for (int i = 0; i < 4; i++) prim->uv[i][0] = s16(c[i][0]), prim->uv[i][1] = s16(c[i][1]);
    } else {
        // Without free UVs the second pair is the cell's size, not its far corner.
        prim->uv[0][0] = s16(u), prim->uv[0][1] = s16(v), prim->uv[1][0] = s16(step), prim->uv[1][1] = s16(stepV);
    }
}

namespace MENU_TRAININGRECORD {
namespace {

// An unassigned or out-of-range pad number falls back to pad 0, which keeps the array index valid.
const KLV_PAD& user0_pad() {
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p <= 3 ? p : 0];
}

// Only the low 24 bits of the parameter matter; the top byte is forced to full alpha.
u32 with_alpha(s32 word) { return u32(word) | 0xFF000000u; }

}  // namespace

// ---- Sprite callbacks ----

int CRankSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long px, long py, f32,
                                       PRIM_SPR* prim) {
    if (ud == nullptr || data == nullptr || prim == nullptr) return 0;
    const RANK_ROW& r = *data;
    // The first user value selects what the part stands for, and the second says which one of its
    // kind it is.
    const int id = ud->lRect[0], arg = ud->lRect[1];
    switch (id) {
    case 1: {
        char text[256];
        MenuTrainingRecord_ScoreText(text, sizeof text, MESSGet(0, 92), MESSGet(1, 4342 + int(r.game)), r.game,
                                     r.score);
        long bx, by, bw, bh;
        MenuTrainingRecord_PartBox(prim, &bx, &by, &bw, &bh);
        long margin = MenuTrainingRecord_TextWidth(text, kTextScore);
        // Game 0 replaces the measured width with a fixed one, chosen by digit count: a score of
        // 95 reads as 9.5 and takes 72 pixels, while 100 reads as 10.0 and takes 92. The text
        // starts this far left of the box's right edge.
        if (r.game == 0) margin = (r.score < 100 ? 72 : 92) * 16;
        if (r.game == 3) margin = 92 * 16;
        MenuTrainingRecord_Text(text, bx + bw - margin, by, kTextScore, prim->layer + 1);
        prim->tex = -1;
        return 0;
    }
    case 2: {
        if (arg == 0) {
            // Emblems are numbered from 1. An empty row holds 0, which gives -1 here and is
            // rejected before the cut table is indexed.
            const long e = r.emblem - 1;
            if (cuts == nullptr || e < 0 || e >= g_cutNum) return 1;
            prim->tex = CMenuTrainingRecord::m_sPageList[13];
            set_tcut_to_uv(&cuts[e], prim, 0);
            return 0;
        }
        // Two consecutive parts share one face: 1 and 2 give face 0, 3 and 4 give face 1, up to 7
        // and 8 for face 3.
        const int j = (arg - 1) / 2;
        if (j < 0 || j > 3 || r.face_team[j] < 0) return 1;
        const int page = _stTeamFaceTex::getTexpageFromTeam(int(r.face_team[j]));
        if (page <= 0) return 1;
        prim->tex = s16(page);
        MenuTrainingRecord_CellUV(prim, page, int(r.face_cell[j]), 4);  // four faces to a row
        return 0;
    }
    case 3:
        // Values 0-4 match the row's rank and values from 5 its medal. A saved grade of 4 becomes
        // medal 0 and matches 5; grade 1 becomes medal 3 and matches 8. Only the matching part
        // returns 0.
        if (arg >= 0 && arg <= 4) return r.rank == arg ? 0 : 1;
        return r.medal == arg - 5 ? 0 : 1;
    case 4:
    case 6: {
        const int j = arg & 3;
        const u32* c = id == 4 ? r.colour : r.colour2;
        // This must be tested before the class limit. In class 0, position 1 is beyond the single
        // player but still takes its own colour, which RankDataUpdate puts in entry 1; positions 2
        // and 3 are dimmed.
        if (r.cls == 0 && j == 1) {
            prim->col = c[1];
        } else if (j > r.cls) {
            prim->col = 0x40000000u;
            prim->attr |= 1;
        } else {
            prim->col = c[j];
        }
        return 0;
    }
    case 5:
        // Only rows of rank 0 place the decoration; the others send it 100 pixels left of the
        // origin. Rows tied for first each get one.
        deco_x = r.rank == 0 ? px : -1600;
        deco_y = r.rank == 0 ? py : -1600;
        return 1;
    case 7: return r.cls == 0 ? 0 : 1;
    case 100:
        // OnLoop1 reads this position to place the row's new-entry mark on the board player.
        x = px, y = py;
        return 1;
    default: return 0;
    }
}

int CRankAnimeCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                         PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 0;
    const int k = ud->lRect[1];
    // The board's animation carries the rows: each of these parts gives the position of one row,
    // and OnLoop3 moves that row's player there. Indices outside the rows are ignored.
    if (k >= 0 && k < ROWS) pos[k][0] = x, pos[k][1] = y;
    prim->tex = -1;
    return 0;
}

int CWindowCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                      PRIM_SPR* prim) {
    if (ud == nullptr || prim == nullptr) return 0;
    long bx, by, bw, bh;
    MenuTrainingRecord_PartBox(prim, &bx, &by, &bw, &bh);
    if (ud->lRect[0] == 1) {
        // The nine game names run from message 4293 to 4301 and the four class names from 4303 to
        // 4306, with the separate label 4302 between them.
        const int msg = ud->lRect[1] == 0 ? 4293 + int(game) : 4303 + int(cls);
        MenuTrainingRecord_Text(MESSGet(1, msg), bx, by, kTextWindow, prim->layer + 1);
        prim->tex = -1;
        return 0;
    }
    if (ud->lRect[0] == 2) {
        MenuTrainingRecord_Text(MESSGet(1, 4302), bx, by, kTextWindow, prim->layer + 1);
        return 1;
    }
    return 0;
}

// ---- The screen ----

CMenuTrainingRecord::CMenuTrainingRecord() { std::memset(m_Row, 0, sizeof m_Row); }

CMenuTrainingRecord::~CMenuTrainingRecord() {
    delete m_pBoard;
    delete m_pWindow;
    delete m_pArrow;
    for (int k = 0; k < ROWS; k++) {
        delete m_pRankMark[k];
        delete m_pDeco[k];
    }
}

void CMenuTrainingRecord::OnDatset() {
    // The loader is a plain function that finds the screen through this pointer, so it must be set
    // for Load to run.
    g_pMenuTrainingRecord = this;
    app_wk.loader_a = MenuTrainingRecord_Load;
}

void CMenuTrainingRecord::Load() {
    for (int i = 0; i < PAGES; i++) m_sPageList[i] = -1, m_sCnstList[i] = 0;
    // 1. the title, the set's textures in list order, the emblems
    int labels[PAGES] = {kTitleTex};
    const be<s32>* list = app_wk.texlist_tbl != nullptr ? TEXListGet(kSet) : nullptr;
    for (int i = 1; list != nullptr && i <= 12 && list[0] > 0 && list[i] > 0; i++) labels[i] = list[i];
    labels[13] = kEmblemTex;
    for (int i = 0; i < PAGES; i++) {
        if (labels[i] <= 0) continue;
        // A texture that is already loaded is shared rather than loaded again, and is flagged so
        // that OnExit does not free it.
        const int held = TEXGetTPageToFlab(labels[i]);
        m_sCnstList[i] = held > 0 ? 1 : 0;
        m_sPageList[i] = s16(held > 0 ? held : MenuTEXLoad_Alloc(labels[i]));
    }
    // 2. the teams' face sheets
    for (int i = 1; i <= kFaceTeams && i < _stTeamFaceTex::NUM; i++) {
        m_sFaceCnstList[i] = 0;
        // Saved before setTexpage overwrites the entry, because OnExit puts this page back for
        // sheets that were already loaded.
        s_facePrev[i] = _stTeamFaceTex::page[i];
        const int flab = _stTeamFaceTex::getFlabTeamN(i);
        if (flab <= 0) continue;
        const int held = TEXGetTPageToFlab(flab);
        m_sFaceCnstList[i] = held > 0 ? 1 : 0;
        _stTeamFaceTex::setTexpage(i, held > 0 ? held : MenuTEXLoad_Alloc(flab));
    }
    // 3. cuts, players, callbacks, steps
    g_cutNum = TCLoad(kCuts, &m_pCut, nullptr);
    // Slot 0 is the set, 1 the idle loop and 2 the closing animation. The repeated file fills
    // slots 3-7, one new-entry mark for each row.
    m_pBoard = new_player(8, kSet, {33790, 33791, 33792, 33792, 33792, 33792, 33792});
    m_pWindow = new_player(3, 0, {33785, 33786, 33787});
    // Slot 0 is hidden while the screen opens and closes, 1 is the idle arrows, and 2 and 3 play
    // for a change to the left and right.
    m_pArrow = new_player(4, 0, {33784, 33782, 33780, 33783});
    for (int k = 0; k < ROWS; k++) {
        m_pRankMark[k] = new_player(1, 0, {33788});
        m_pDeco[k] = new_player(1, 0, {33781});
    }
    m_Task.Create(4);
}

void CMenuTrainingRecord::OnTopLoop() {
    MenuBG_TopLoop();
    // 1.-2.
    for (int k = 0; k < ROWS; k++) {
        CRankSetCallback& cb = m_RankSet[k];
        cb.row = u8(k);
        // Starting positions that hold until the callbacks report real ones.
        cb.x = 852 * 16, cb.y = 0;
        cb.data = &m_Row[k];
        play(m_pRankMark[k], 0, kLayerMark, kOnce, &cb);
        play(m_pDeco[k], 0, kLayerDeco, kLoop, nullptr);
        m_RankAnime.pos[k][0] = m_RankAnime.pos[k][1] = -200 * 16;
    }
    for (int s = 3; s < 8; s++) play(m_pBoard, s, kLayerNew, kLoop, nullptr);
    // 3.
    m_lTrainingNo = g_sTrainingNo;
    m_lPlayerCount = g_sPlayerCount;
    RankDataUpdate(m_lTrainingNo, m_lPlayerCount);
    bFinished = 0;
    // 4. opening, loop, closing, clearing
    m_Task.Push(AlgoClear, this);
    m_Task.Push(AlgoClose, this);
    m_Task.Push(AlgoLoop, this);
    m_Task.Push(AlgoOpen, this);
}

void CMenuTrainingRecord::OnLoop1() {
    m_Task.Update();
    // The stack empties only after AlgoClear has popped, so the screen reports finished once the
    // closing animation has played and the marks are cleared.
    if (m_Task.IsEmpty()) bFinished = 1;
    const int step = klvwk.frame_step;
    for (CSprAnim* s : {m_pBoard, m_pWindow, m_pArrow})
        if (s != nullptr) s->Exec(step, 0);
    for (int k = 0; k < ROWS; k++) {
        if (m_pRankMark[k] != nullptr) m_pRankMark[k]->Exec(step, 0);
        if (m_pDeco[k] != nullptr) m_pDeco[k]->Exec(step, 0);
        if (m_pBoard != nullptr) {
            // Callback positions are in 1/16 pixel while the offsets are in whole pixels, hence
            // the division. Slot 3 + k belongs to row k.
            m_pBoard->SSA_SetOffset(3 + k, m_RankSet[k].x / 16, m_RankSet[k].y / 16);
            m_pBoard->ShowSsa(3 + k, m_bNewMark[k]);
        }
    }
}

void CMenuTrainingRecord::OnLoop3() {
    for (CSprAnim* s : {m_pBoard, m_pWindow, m_pArrow})
        if (s != nullptr) s->Draw();
    for (int k = 0; k < ROWS; k++) {
        if (CSprAnim* s = m_pRankMark[k]) {
            // Positions pass along a chain: the board's callback fills pos for the row player,
            // whose own callback fills deco_x and deco_y for the decoration. Drawing keeps that
            // order.
            s->SSA_SetOffset(0, m_RankAnime.pos[k][0] / 16, m_RankAnime.pos[k][1] / 16);
            s->Draw();
        }
        if (CSprAnim* s = m_pDeco[k]) {
            s->SSA_SetOffset(0, m_RankSet[k].deco_x / 16, m_RankSet[k].deco_y / 16);
            s->Draw();
        }
    }
}

void CMenuTrainingRecord::OnExit() {
    // Keeps the game last shown, so the screen starts there next time unless another position is
    // set first.
    g_sTrainingNo = m_lTrainingNo;
    MEMFree(m_Task.entries);
    // Resetting the task drops the pointer to the entries just freed.
    m_Task = cTASK{};
    for (int i = 0; i < PAGES; i++) {
        if (m_sPageList[i] > 0 && !m_sCnstList[i]) TEXFree(m_sPageList[i]);
        m_sPageList[i] = -1;
    }
    for (int i = 1; i <= kFaceTeams && i < _stTeamFaceTex::NUM; i++) {
        if (m_sFaceCnstList[i])
            _stTeamFaceTex::setTexpage(i, s_facePrev[i]);  // another screen's page: left as it was
        else
            _stTeamFaceTex::texFree(i);
    }
    if (g_pMenuTrainingRecord == this) g_pMenuTrainingRecord = nullptr;
}

// Rebuilds every row from the save for one menu position and a zero-based class. The position is a
// place in the menu and is first turned into a game index. With no table, the rows stay zero with
// no faces and all share rank 0.
void CMenuTrainingRecord::RankDataUpdate(long position, long c) {
    // 1.
    std::memset(m_Row, 0, sizeof m_Row);
    const int g = MenuMgGameSelect_GetIndex(int(position));
    const SV_TR_RECORD* table = trRecordTable(g, int(c) + 1);
    for (int k = 0; k < ROWS; k++) {
        RANK_ROW& r = m_Row[k];
        r.game = g, r.cls = c;
        m_bNewMark[k] = false;
        for (int j = 0; j < 4; j++) r.face_team[j] = r.face_cell[j] = -1;
        if (table == nullptr) continue;
        // 2.
        const SV_TR_RECORD& e = table[k];
        r.score = s32(e.score);
        r.medal = 4 - s16(e.grade);
        r.emblem = s16(e.team);
        m_bNewMark[k] = Savedata_ChkFlag(trRecordMarkFlag(g, int(c) + 1, k));
        // 3.
        for (int j = 0; j < 4; j++) {
            const int id = s16(e.player[j]);
            const PLAYER_DEF* def = id > 0 ? GetPlayerDefMaster(id) : nullptr;
            if (def != nullptr) r.face_team[j] = s32(def->team_id), r.face_cell[j] = s32(def->w88);
            r.colour[j] = with_alpha(GameParam(196 + j));
            r.colour2[j] = with_alpha(GameParam(201 + j));
        }
        // 5.
        if (c == 0) r.colour[1] = with_alpha(GameParam(200)), r.colour2[1] = with_alpha(GameParam(205));
        // 6.
        int to = 0;
        // Closes gaps so that faces fill from the left, and drops players beyond the class. With c
        // = 2, teams 5, -1, 9 become 5, 9, -1, -1. Copying in place works because the target never
        // passes the source.
        for (int j = 0; j <= c && j < 4; j++) {
            if (r.face_team[j] < 0) continue;
            r.face_team[to] = r.face_team[j], r.face_cell[to] = r.face_cell[j];
            to++;
        }
        for (int j = to; j < 4; j++) r.face_team[j] = r.face_cell[j] = -1;
    }
    // 4.
    for (int k = 1; k < ROWS; k++) {
        RANK_ROW& r = m_Row[k];
        const RANK_ROW& p = m_Row[k - 1];
        if (r.score == p.score) {
            r.rank = p.rank;
        } else {
            int tied = 0;
            // Counts the earlier rows sharing the previous rank, so places are skipped after a
            // tie. Scores 50, 50, 40 give ranks 0, 0, 2; scores 50, 40, 40, 30 give 0, 1, 1, 3.
            for (int i = 0; i < k - 1; i++) tied += m_Row[i].rank == p.rank ? 1 : 0;
            r.rank = p.rank + 1 + tied;
        }
    }
    // 7.
    for (int k = 0; k < ROWS; k++) m_RankSet[k].data = &m_Row[k], m_RankSet[k].cuts = m_pCut;
    m_Window.game = g, m_Window.cls = c;
}

// ---- Steps ----

void AlgoOpen(int phase, void* p) {
    CMenuTrainingRecord* m = M(p);
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(m->m_sPageList[0], 0, 0);
        HelpBar_Start(kHelp);
        end_slots(m->m_pBoard, {1, 2});
        end_slots(m->m_pWindow, {1, 2});
        end_slots(m->m_pArrow, {1, 2, 3});
        play(m->m_pBoard, 0, kLayerMark, kOnce, &m->m_RankAnime);
        play(m->m_pWindow, 0, kLayerMark, kOnce, &m->m_Window);
        play(m->m_pArrow, 0, kLayerArrow, kLoop, nullptr);
        if (m->m_pArrow != nullptr) m->m_pArrow->ShowSsa(0, false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(m->m_pBoard, 0) && ended(m->m_pWindow, 0)) m->m_Task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        play(m->m_pBoard, 1, kLayerMark, kLoop, &m->m_RankAnime);
        play(m->m_pWindow, 1, kLayerMark, kLoop, &m->m_Window);
        end_slots(m->m_pArrow, {0});
        play(m->m_pArrow, 1, kLayerArrow, kLoop, nullptr);
    }
}

void AlgoLoop(int phase, void* p) {
    CMenuTrainingRecord* m = M(p);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        end_slots(m->m_pBoard, {0, 2});
        end_slots(m->m_pWindow, {0, 2});
        end_slots(m->m_pArrow, {0, 2, 3});
        // AlgoOpen may already have started the loops. Only an idle slot is started, so a running
        // animation does not jump back to its beginning.
        if (m->m_pBoard != nullptr && m->m_pBoard->SlotFlags(1) == 0) play(m->m_pBoard, 1, kLayerMark, kLoop, &m->m_RankAnime);
        if (m->m_pWindow != nullptr && m->m_pWindow->SlotFlags(1) == 0) play(m->m_pWindow, 1, kLayerMark, kLoop, &m->m_Window);
        if (m->m_pArrow != nullptr && m->m_pArrow->SlotFlags(1) == 0) play(m->m_pArrow, 1, kLayerArrow, kLoop, nullptr);
    }
    if (phase != TASK_PHASE_EXEC) return;
    const KLV_PAD& pad = user0_pad();
    const u32 rep = pad.repeat | pad.stick_repeat;
    // One action is taken per update, with left before right, then the class button, then cancel.
    // Holding a direction repeats the change.
    if (rep & PAD_LEFT) {
        m->m_Task.Push(AlgoChangeLeft, m);
    } else if (rep & PAD_RIGHT) {
        m->m_Task.Push(AlgoChangeRight, m);
    } else if (IsButtonPushed_Setting(0)) {
        SNDSeSysOK(-1);
        // Classes cycle 0, 1, 2, 3 and back to 0. The rows are swapped at once, without the arrow
        // animation a game change has.
        m->m_lPlayerCount = (m->m_lPlayerCount + 1) % kClasses;
        m->RankDataUpdate(m->m_lTrainingNo, m->m_lPlayerCount);
    } else if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        // Uncovers AlgoClose, which lies next on the stack.
        m->m_Task.Pop(false);
    }
}

namespace {
// Shared by both directions, with d as -1 or +1. The records change only when the arrow animation
// has finished and the step ends; AlgoLoop, lying below, reads no input until then.
void change(int phase, CMenuTrainingRecord* m, int d) {
    const int slot = d < 0 ? 2 : 3;
    if (phase == TASK_PHASE_START) {
        end_slots(m->m_pArrow, {0, 1, 2, 3});
        play(m->m_pArrow, slot, kLayerArrow, kOnce, nullptr);
        SNDSeSysCLICK(-1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(m->m_pArrow, slot)) m->m_Task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // Adding kGames keeps the remainder from going negative: from game 0, left gives (0 - 1 +
        // 9) % 9 = 8, and from game 8, right gives 18 % 9 = 0.
        m->m_lTrainingNo = (m->m_lTrainingNo + d + kGames) % kGames;
        m->RankDataUpdate(m->m_lTrainingNo, m->m_lPlayerCount);
        end_slots(m->m_pArrow, {slot});
        play(m->m_pArrow, 1, kLayerArrow, kLoop, nullptr);
    }
}
}  // namespace

void AlgoChangeLeft(int phase, void* p) { change(phase, M(p), -1); }
void AlgoChangeRight(int phase, void* p) { change(phase, M(p), +1); }

void AlgoClose(int phase, void* p) {
    CMenuTrainingRecord* m = M(p);
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        end_slots(m->m_pBoard, {0, 1});
        end_slots(m->m_pWindow, {0, 1});
        end_slots(m->m_pArrow, {1, 2, 3});
        play(m->m_pBoard, 2, kLayerMark, kOnce, &m->m_RankAnime);
        play(m->m_pWindow, 2, kLayerMark, kOnce, &m->m_Window);
        play(m->m_pArrow, 0, kLayerArrow, kLoop, nullptr);
        if (m->m_pArrow != nullptr) m->m_pArrow->ShowSsa(0, false);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(m->m_pBoard, 2) && ended(m->m_pWindow, 2)) m->m_Task.Pop(false);
    }
}

void AlgoClear(int phase, void* p) {
    if (phase != TASK_PHASE_EXEC) return;
    // Clears the whole range, both ends included, so marks of tables the user never opened go too.
    // Running after AlgoClose keeps the marks visible until the screen has closed.
    for (int f = kMarkFirst; f <= kMarkLast; f++) Savedata_SetFlag(f, false);
    M(p)->m_Task.Pop(false);
}

}  // namespace MENU_TRAININGRECORD

using namespace MENU_TRAININGRECORD;

void MenuTrainingRecord_SetTraining(long position) { g_sTrainingNo = position; }
void MenuTrainingRecord_SetPlayerCount(long players) { g_sPlayerCount = players - 1; }

void MenuTrainingRecord_Load() {
    if (g_pMenuTrainingRecord != nullptr) g_pMenuTrainingRecord->Load();
}

// Games 0 and 3 store tenths, so 123 is split into 12 and 3 for a format with two numbers; the
// others pass the score as one number. A null prefix is treated as empty text.
void MenuTrainingRecord_ScoreText(char* out, int size, const char* prefix, const char* format, long game, long score) {
    char num[256];
    char a[2][24];
    const char* args[2] = {a[0], a[1]};
    if (game == 0 || game == 3) {
        std::snprintf(a[0], sizeof a[0], "%ld", score / 10);
        std::snprintf(a[1], sizeof a[1], "%ld", score % 10);
        trFormat(num, sizeof num, format, "dd", args);
    } else {
        std::snprintf(a[0], sizeof a[0], "%ld", score);
        trFormat(num, sizeof num, format, "d", args);
    }
    std::snprintf(out, size_t(size), "%s%s", prefix != nullptr ? prefix : "", num);
}

