// Tournament bracket: the draw of a new cup, the matches one by one, the auto battles, the winner's
// line up the bracket and the champion screen; its whole state lives in the tournament record.
#include "menu/MenuTournamentTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "menu/MenuText.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace MENU_TOURNAMENTTABLE {

// Texture pages by slot: 0 to 24 hold the two texture lists, 25 + team the small emblems and 146 +
// team the large ones. OnDatset sets every slot to -1 first and loads emblems for teams 1 to 24,
// so another team's slot stays -1 and the drawing helpers leave its picture out.
s32 g_nTPage[272];

// One row per match of the four-team cup, in playing order: stage, node the winner moves to, the
// two contestants' nodes, the two line animations and the battle variant. Match 0 pairs nodes 0
// and 1 and sends its winner to node 4; the last match fills node 6, the champion's. The -1 row
// closes the table and is not copied by Init.
const s32 m_st4Match[4][7] = {
    {0, 4, 0, 1, 33885, 33886, 0}, {0, 5, 2, 3, 33885, 33886, 0}, {1, 6, 4, 5, 33887, 33888, 0}, {-1}};
// Same columns for eight teams. Nodes 0 to 7 are the first stage, 8 to 11 the second, 12 and 13
// the final and 14 the champion. First-stage pairs are neighbours (0 and 1, 2 and 3), which
// Algo_RouletteStop relies on when it finds a partner with node ^ 1.
const s32 m_st8Match[8][7] = {
    {0, 8, 0, 1, 33890, 33889, 1},   {0, 9, 2, 3, 33890, 33889, 1},    {0, 10, 4, 5, 33895, 33894, 1},
    {0, 11, 6, 7, 33895, 33894, 1},  {1, 12, 8, 9, 33892, 33891, 1},   {1, 13, 10, 11, 33897, 33896, 1},
    {2, 14, 12, 13, 33893, 33898, 0}, {-1}};

namespace {

constexpr int kSetTable = 1689, kSetScreens = 1734;
constexpr int kLayerFrame = 3892, kLayerLine = 3894, kLayerEmblem = 3895, kLayerStart = 3897;
constexpr int kLayerNotice = 3900;
constexpr u32 kOnce = 0x50, kLoop = 0x48;
// Timers count down in these units by klvwk.frame_step, so a wait of 60 frames is stored as 60 *
// 32 = 1920.
constexpr int kFrame = 32;  // frame-step units of one frame

int param(int word) { return Tournament_Param(word); }

void load(KIT_UTILITY::CSSComponent* c, int slot, int label, int set) {
    SSALoadSub(c, slot, label);
    SSASetTPage(c, set);
}

// Bit c of the mask stands for controller c, 0 to 3. An empty mask gives false, so callers that
// must accept somebody pass a mask with a fallback, as Controllers and start_mask build it.
bool pushed_ok(u32 mask) {
    for (int c = 0; c < 4; c++)
        if ((mask & (1u << c)) && IsButtonPushed_OK(c)) return true;
    return false;
}
// `who` is written only when true is returned; with several presses at once the lowest controller
// number wins.
bool pushed_cancel(u32 mask, int* who) {
    for (int c = 0; c < 4; c++)
        if ((mask & (1u << c)) && IsButtonPushed_Cancel(c)) {
            *who = c;
            return true;
        }
    return false;
}
// Lowest controller in the mask, or 0 for an empty mask, so the help bar is given a valid
// controller number either way.
int first_controller(u32 mask) {
    for (int c = 0; c < 4; c++)
        if (mask & (1u << c)) return c;
    return 0;
}

// Team ids outside 1 to 119 give -1, which put_emblem takes as nothing to draw. The bound also
// keeps the small emblems (slots 26 to 144) apart from the large ones (147 to 265).
int emblem_page(int team) { return team >= 1 && team <= 119 ? g_nTPage[25 + team] : -1; }
int large_emblem_page(int team) { return team >= 1 && team <= 119 ? g_nTPage[146 + team] : -1; }

// A layout entry's picture at (x, y) plus the entry's own offset.
// (x, y) is on the picture (4:3 included) unless `flags` has the wide layout's 0x20, which leaves
// the 4:3 move to the sprite layer.
void put(const STRUC_LAYOUT* lo, u32 rows, int r, int page, int layer, int x, int y, f32 alpha, s8 flags = 0) {
    // An absent layout, a row past its end or a page of -1 draws nothing, so callers need not test
    // these themselves.
    if (lo == nullptr || r < 0 || u32(r) >= rows || page < 0) return;
    const STRUC_LAYOUT& l = lo[r];
    PRIM_SPR p{};
    make_sprt_layout(&l, &p, flags, l.x + x, l.y + y, alpha);
    p.tex = s16(page);
    p.layer = s16(layer);
    klvSetSprt(&p);
}

// Controller c's badge (cut 4 + c of the bracket's cuts) centred at (x, y), size pixels a side, in
// the controller's colour.
void put_badge(const CMenuTournamentTableMain* m, int c, int layer, int x, int y, int size, f32 alpha) {
    if (m->pCut == nullptr || 4 + c >= m->nCuts || g_nTPage[0] < 0) return;
    PRIM_SPR p{};
    set_tcut_to_uv(&m->pCut[4 + c], &p, 0);
    // The top byte is the opacity, with 128 for fully opaque: alpha 0.5 gives 64. The lower three
    // bytes are the controller's colour from the parameter table.
    p.col = (u32(alpha * 128.0f) << 24) | (u32(param(196 + c)) & 0xFFFFFFu);
    p.tex = s16(g_nTPage[0]);
    p.layer = s16(layer);
    // The sprite takes its top left corner and its size, so half the size comes off first: a 12
    // pixel badge centred at x = 100 starts at 94.
    p.pos[0][0] = s16(x - size / 2);
    p.pos[0][1] = s16(y - size / 2);
    p.pos[1][0] = s16(size);
    p.pos[1][1] = s16(size);
    klvSetSprt(&p);
}

// A whole emblem texture centred at (x, y), w x h pixels.
void put_emblem(int page, int layer, int x, int y, int w, int h, f32 alpha) {
    if (page < 0 || !klvIsTexEnable(page)) return;
    int tw = 0, th = 0;
    klvTexSize(page, &tw, &th);
    PRIM_SPR p{};
    p.col = (u32(alpha * 128.0f) << 24) | 0x808080;
    p.tex = s16(page);
    p.layer = s16(layer);
    p.pos[0][0] = s16(x - w / 2);
    p.pos[0][1] = s16(y - h / 2);
    p.pos[1][0] = s16(w);
    p.pos[1][1] = s16(h);
    // Texture coordinates are in sixteenths of a texel, so a 64 texel wide texture ends at 1024.
    // The start corner stays 0 from the zeroed sprite, which gives the whole texture.
    p.uv[1][0] = s16(tw * 16);
    p.uv[1][1] = s16(th * 16);
    klvSetSprt(&p);
}

CMenuTournamentTableMain* W(void* w) { return static_cast<CMenuTournamentTableMain*>(w); }

// Pushes a wait on top of the task stack, so whatever was pushed before it starts after the wait
// ends. The time lives in app_wk, shared by the whole program, so two waits must not be stacked.
void wait(CMenuTournamentTableMain* m, int frames) {
    app_wk.wait_time = frames * kFrame;
    m->pTask->Push(Task_WaitTime, m->pTask);
}

// ---- Draw of a new cup ----

void draw_order(CMenuTournamentTableMain* m) {
    const int k = m->nFreeNum;
    m->nOrderPos = 0;
    m->nOrderNum = k;
    if (k <= 1) {
        for (int i = 0; i < k; i++) m->aOrder[i] = m->aFree[i];
        return;
    }
    bool taken[8] = {};
    for (int n = 0; n < k; n++) {
        int pos = 0;
        do pos = klvRndi(0, k - 1);
        while (taken[pos]);
        taken[pos] = true;
        m->aOrder[n] = m->aFree[pos];
    }
}

// Steps through the shuffled places and shuffles again once they run out, so a pass shows each
// free place once before any comes back. Returns 0 when no place is free.
int next_in_order(CMenuTournamentTableMain* m) {
    if (m->nOrderPos >= m->nOrderNum) draw_order(m);
    return m->nOrderNum > 0 ? m->aOrder[m->nOrderPos++] : 0;
}

// Puts the entry being drawn on a node. The wheel moves by pairing this with empty_node on the
// node left behind, otherwise the team would stay visible in two places.
void show_entry(CMenuTournamentTableMain* m, int node) {
    const TOURNAMENT_ENTRY& en = m->pInfo->entry[m->nEntry];
    m->node[node].team = en.team;
    m->node[node].emblem_team = en.emblem_team;
    m->node[node].entry = m->nEntry;
}
// Clears with -1, while Init uses 0 for a team; tests for a free place therefore compare the team
// with zero by <= or >, not by equality.
void empty_node(CMenuTournamentTableMain* m, int node) {
    m->node[node].team = m->node[node].emblem_team = -1;
    m->node[node].entry = -1;
}

void Algo_ComTeams(int phase, void* work);
void Algo_Loop(int phase, void* work);

// Fixes the current entry on the highlighted place, or on a later one if its neighbour is already
// taken, then strikes that place off aFree. The next entry's wheel shuffles what is left, so a
// fixed place cannot come up again.
void Algo_RouletteStop(CMenuTournamentTableMain* m) {
    // no two entries meet in the first stage (8 teams, or 4 teams with two entries)
    const bool separate = m->bKind8 || m->pInfo->entry_count == 2;
    int node = m->nHighlight;
    for (int guard = 0; separate && guard < 64; guard++) {
        // First-stage opponents differ in the lowest bit: 2 ^ 1 = 3 and 3 ^ 1 = 2. If an entry
        // stands on 2 and the wheel stops on 3, node 3 is emptied and the next place is tried. The
        // guard bounds the search at 64 tries.
        const TEAMINFO& partner = m->node[node ^ 1];
        if (partner.team <= 0) break;
        empty_node(m, node);
        node = next_in_order(m);
    }
    m->nHighlight = node;
    show_entry(m, node);
    for (int i = 0; i < m->nFreeNum; i++) {
        // Closes the gap and keeps the others in ascending order, which the next wheel needs to
        // start at the lowest free place.
        if (m->aFree[i] != node) continue;
        for (int j = i; j + 1 < m->nFreeNum; j++) m->aFree[j] = m->aFree[j + 1];
        m->nFreeNum--;
        break;
    }
}

// The wheel for one entry: the highlight runs over the free places until one of that entry's
// controllers presses OK. It then pops itself and pushes a new wheel for the next entry, or
// Algo_ComTeams after the last one. nEntry must therefore be set to 0 before the first push.
void Algo_Roulette(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    const TOURNAMENT_ENTRY& en = m->pInfo->entry[m->nEntry];
    if (phase == TASK_PHASE_START) {
        draw_order(m);
        m->nHighlight = m->aFree[0];
        for (int i = 0; i < m->nFreeNum; i++)
            if (m->node[m->aFree[i]].team <= 0) {
                m->nHighlight = m->aFree[i];
                break;
            }
        m->nTimer = 60 * kFrame;
        m->nTimer2 = 0;
        HelpBar_SetUser(first_controller(u32(en.mask)));
        HelpBar_Start(965);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (m->nTimer > 0) {  // the first place stands a second before the wheel turns
        m->nTimer -= klvwk.frame_step;
        if (m->nTimer <= 0) show_entry(m, m->nHighlight);
        return;
    }
    // The fourth entry of a full four-team cup has one place left to go to, so its wheel stops
    // without a button press.
    const bool last_of_four = !m->bKind8 && m->pInfo->entry_count == 4 && m->nEntry == 3;
    if (last_of_four || pushed_ok(u32(en.mask))) {
        SNDSeSysOK(-1);
        Algo_RouletteStop(m);
        m->node[m->nHighlight].flags &= ~TI_WINNER;
        // The pop comes before the push so that the next task replaces this one on the stack
        // instead of piling up on it; Algo_ComTeams, pushed by Init below the wheels, stays where
        // it is.
        m->pTask->Pop(true);
        if (++m->nEntry < m->pInfo->entry_count) {
            m->pTask->Push(Algo_Roulette, m);
        } else {
            m->pNotice->SetAnime(2, kOnce);
            m->pNoticeInner->SetVisible(false);
            m->pTask->Push(Algo_ComTeams, m);
        }
        return;
    }
    m->nTimer2 -= klvwk.frame_step;
    if (m->nTimer2 > 0) return;
    // The highlight moves every three frames: at a frame step of 32 the 96 units last three
    // updates.
    m->nTimer2 = 3 * kFrame;
    empty_node(m, m->nHighlight);
    m->nHighlight = next_in_order(m);
    show_entry(m, m->nHighlight);
    SNDSeSysCLICK(-1);
}

// After a second, fills the places still without a team from aCom, taken from its end. Init drew
// one team for each place the entries leave over, so an eight-team cup with three entries has five
// waiting here. Team 1 stands in if the list runs out.
void Algo_ComTeams(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    if (phase == TASK_PHASE_START) {
        m->nTimer = 60 * kFrame;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    m->nTimer -= klvwk.frame_step;
    if (m->nTimer > 0) return;
    const int n = m->bKind8 ? 8 : 4;
    for (int i = 0; i < n; i++) {
        if (m->node[i].team > 0) continue;
        const int t = m->nComNum > 0 ? m->aCom[--m->nComNum] : 1;
        m->node[i].team = m->node[i].emblem_team = t;
        // An entry of -1 marks a computer team; start_match, Controllers and the drawing code all
        // tell the two kinds apart by this.
        m->node[i].entry = -1;
    }
    m->pTask->Pop(false);
}

// Plays the notice in, then leaves it looping with its inner text while the wheels run.
// Algo_Roulette hides the text and plays the notice's closing animation once the last entry has
// its place.
void Algo_Notice(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    if (phase == TASK_PHASE_START) {
        m->pNotice->SetVisible(true);
        m->pNotice->SetAnime(0, kOnce);
        SNDVcePlay(69, 0);
    } else if (phase == TASK_PHASE_EXEC && m->pNotice->SlotEnded(0)) {
        m->pNotice->SetAnime(1, kLoop);
        m->pNoticeInner->SetVisible(true);
        m->pNoticeInner->SetAnime(0, kLoop);
        SNDSePlay(261, 128, 128);
        m->pTask->Pop(false);
    }
}

// The bracket's six animations are in, loop and out for four teams (0 to 2), then the same for
// eight (3 to 5). The loop and the music start in the end phase, after the opening has finished.
void Algo_Open(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    const int a = m->bKind8 ? 3 : 0;
    if (phase == TASK_PHASE_START) {
        m->SetAnime(a, kOnce);
        TitleBar_Start(g_nTPage[11], 0, 0);
    } else if (phase == TASK_PHASE_EXEC && m->SlotEnded(a)) {
        m->pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        m->SetAnime(a + 1, kLoop);
        SNDBgmPlayTournament(1);
    }
}

// ---- Matches ----

void Algo_Advance(int phase, void* work);
void Algo_Champion(int phase, void* work);

// The result of the current match on the bracket: flags, the line, the record.
void record_result(CMenuTournamentTableMain* m) {
    MATCH& mt = m->match[m->nCurrent];
    const int win = mt.side == 0 ? mt.row[MR_FIRST] : mt.row[MR_SECOND];
    const int lose = mt.side == 0 ? mt.row[MR_SECOND] : mt.row[MR_FIRST];
    m->node[win].flags |= TI_WON | TI_WINNER;
    // TI_WINNER on both the old and the new node takes their emblems out of the normal drawing
    // while the line plays; Algo_Advance clears it from both at the end.
    m->node[mt.row[MR_WINNER]].flags |= TI_WINNER;
    m->node[lose].flags |= TI_LOST;
    m->nWinnerEmblem = m->node[win].emblem_team;
    // A user-made team has its emblem number inside its own record, as a big-endian 16-bit value
    // at byte 22 (34 - 12) of rim.team, so it is read from there instead of from the node.
    if (m->nWinnerEmblem == TOURNAMENT_OWN_TEAM && m->node[win].entry >= 0)
        m->nWinnerEmblem = s16(get_be16(m->pInfo->entry[m->node[win].entry].rim.team + 34 - 12));
    // Init reads these sides back to redraw the decided lines when the screen is entered again
    // during a cup.
    if (m->nCurrent < 8) m->pInfo->result[m->nCurrent] = mt.side;
    KIT_UTILITY::CSSComponent* line = m->pLine[m->nCurrent];
    line->SetVisible(true);
    line->SetAnime(mt.side, kOnce);
}

// Plays the winner's line and then moves the winner up one node. The result is recorded at the
// start, but the team is copied and nCurrent raised only in the end phase, so everything before
// that still works on the match just decided.
void Algo_Advance(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    MATCH& mt = m->match[m->nCurrent];
    KIT_UTILITY::CSSComponent* line = m->pLine[m->nCurrent];
    const int win = mt.side == 0 ? mt.row[MR_FIRST] : mt.row[MR_SECOND];
    if (phase == TASK_PHASE_START) {
        record_result(m);
        m->nTimer = 0;
        m->nTimer2 = 0;
        m->nLineLength = line->SlotEnded(mt.side) ? 60 : 60;
        return;
    }
    if (phase == TASK_PHASE_EXEC) {
        m->nTimer += klvwk.frame_step;
        const int f = m->nTimer / kFrame;
        if (f >= 30 && f < m->nLineLength - 46 && f % 4 == 0) SNDSePlay(230, 128, 128);
        // The line's sound falls on frame 60 - 46 = 14. nTimer2 marks it as played, since several
        // updates can fall within the same frame.
        if (f == m->nLineLength - 46 && m->nTimer2 == 0) {
            SNDSePlay(231, 128, 128);
            m->nTimer2 = 1;
        }
        // The winner's own controllers may skip the animation; for a computer winner Controllers
        // returns those of all entries, so somebody can press OK.
        if (line->SlotEnded(mt.side) || m->OkFrom(m->Controllers(win))) m->pTask->Pop(false);
        return;
    }
    if (phase != TASK_PHASE_END) return;
    // the winner moves on
    TEAMINFO& from = m->node[win];
    TEAMINFO& to = m->node[mt.row[MR_WINNER]];
    // TI_MOVED keeps the emblem off the old node from now on, so the team is seen only at its new
    // place.
    from.flags = (from.flags & ~(TI_WON | TI_WINNER)) | TI_MOVED;
    to.team = from.team;
    to.emblem_team = from.emblem_team;
    to.entry = from.entry;
    to.flags &= ~TI_WINNER;
    // Slots 0 and 1 hold the drawn-in lines and 2 and 3 the settled ones, so side 1 goes from slot
    // 1 to slot 3. The settled line also drops to the frames' layer.
    line->SetAnime(2 + mt.side, kLoop);
    line->SetOT(kLayerFrame);
    // Raised last, because the match, line and winner above were all looked up by the old value.
    // The record gets the same number, so a later Init goes on from the next match.
    m->nCurrent++;
    m->pInfo->current = s16(m->nCurrent);
}

// Decides a match between two computer teams. The result is drawn at the very start and the
// animation merely shows it, so skipping changes nothing. nTimer serves as a step here: 0 while
// the battle plays, 1 while winner and loser are shown.
void Algo_AutoBattle(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    MATCH& mt = m->match[m->nCurrent];
    TEAMINFO& a = m->node[mt.row[MR_FIRST]];
    TEAMINFO& b = m->node[mt.row[MR_SECOND]];
    if (phase == TASK_PHASE_START) {
        const s8 wl = AutoBattle(a.team, b.team);
        match_setting.win_lose = wl;
        // Turns the result into the side used by the bracket: 1 becomes side 0, the first
        // contestant, and -1 becomes side 1.
        mt.side = wl == 1 ? 0 : 1;
        // TI_BATTLE hides the frames and emblems of both nodes while the three battle components
        // play in their place.
        a.flags |= TI_BATTLE;
        b.flags |= TI_BATTLE;
        const bool v = mt.row[MR_VARIANT] != 0;
        m->pEmblem[0]->nTeam = a.emblem_team;
        m->pEmblem[1]->nTeam = b.emblem_team;
        m->pEmblem[0]->SetOffset(a.x, a.y);
        m->pEmblem[1]->SetOffset(b.x, b.y);
        m->pEmblem[0]->SetAnime(v ? 2 : 1, kOnce);
        m->pEmblem[1]->SetAnime(v ? 3 : 0, kOnce);
        // Each match has its own layout row for the battle effect: 11 to 13 for the four-team cup
        // and 14 to 20 for the eight-team cup, so the second-stage match 4 of eight teams uses row
        // 18.
        const int r = (m->bKind8 ? 14 : 11) + m->nCurrent;
        if (m->pLayout != nullptr && u32(r) < m->nLayoutRows)
            m->pEmblem[2]->SetOffset(m->pLayout[r].x, m->pLayout[r].y);
        m->pEmblem[2]->SetAnime(4, kOnce);
        for (CBattleEmblem* e : m->pEmblem) e->SetVisible(true);
        m->nSound = SNDSePlay(236, 128, 128);
        HelpBar_Start(969);
        m->nTimer = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (m->nTimer == 0) {
        // Neither contestant has a controller here, so any entry of the cup may cut the battle
        // short.
        u32 all = 0;
        for (int j = 0; j < m->pInfo->entry_count; j++) all |= u32(m->pInfo->entry[j].mask);
        if (!m->pEmblem[2]->SlotEnded(4) && !m->OkFrom(all)) return;
        SNDSeStop(0, m->nSound);
        a.flags &= ~TI_BATTLE;
        b.flags &= ~TI_BATTLE;
        const int wi = mt.side == 0 ? 0 : 1;
        m->pEmblem[wi]->SetAnime(5, kOnce);
        m->pEmblem[1 - wi]->SetAnime(6, kOnce);
        m->pEmblem[2]->SetVisible(false);
        SNDSePlay(235, 128, 128);
        m->nTimer = 1;
        return;
    }
    // Both emblems must finish, since the winner's and the loser's animations are separate slots
    // and may differ in length.
    if (!m->pEmblem[0]->SlotEnded(m->pEmblem[0]->lAnime) || !m->pEmblem[1]->SlotEnded(m->pEmblem[1]->lAnime)) return;
    for (CBattleEmblem* e : m->pEmblem) e->SetVisible(false);
    m->pTask->Pop(true);
    m->pTask->Push(Algo_Advance, m);
}

// The pre-match screen answered: a user match leaves for the exhibition flow, else the auto battle.
void start_match(CMenuTournamentTableMain* m) {
    MATCH& mt = m->match[m->nCurrent];
    const TEAMINFO* t[2] = {&m->node[mt.row[MR_FIRST]], &m->node[mt.row[MR_SECOND]]};
    // Each controller is first set to 3, neither side, and then those of the two entries get side
    // 0 or 1. Without the reset a controller from an earlier match would keep its side.
    for (int c = 0; c < 4; c++) MatchSetting_SetSide(c, 3);
    for (int s = 0; s < 2; s++)
        if (t[s]->entry >= 0)
            for (int c = 0; c < 4; c++)
                if (m->pInfo->entry[t[s]->entry].mask & (1 << c)) MatchSetting_SetSide(c, s);
    // Cleared before the match because Init takes a non-zero result as a match just played and
    // pushes Algo_Advance; an auto battle before this one may have left its own value.
    MatchSetting_SetWinLose(0);
    if (t[0]->entry < 0 && t[1]->entry < 0) {
        m->pTask->Push(Algo_AutoBattle, m);
        return;
    }
    int kit[2];
    for (int s = 0; s < 2; s++) {
        const TEAMINFO& ti = *t[s];
        TOURNAMENT_ENTRY* en = ti.entry >= 0 ? &m->pInfo->entry[ti.entry] : nullptr;
        // A user-made team brings its kit number from its record; the other teams start with kit
        // 0.
        kit[s] = ti.team == TOURNAMENT_OWN_TEAM && en != nullptr ? s16(get_be16(en->rim.team + 32 - 12)) : 0;
    }
    // The team a side is based on: for a user-made team the number from its record, else the team
    // itself. This way a user-made team also counts as equal to the regular team it is built on.
    auto base = [&](int s) {
        const TEAMINFO& ti = *t[s];
        if (ti.team == TOURNAMENT_OWN_TEAM && ti.entry >= 0)
            return int(s16(get_be16(m->pInfo->entry[ti.entry].rim.team + 34 - 12)));
        return int(ti.team);
    };
    // Two sides with the same base team and kit would look alike, so the second changes: kits 0
    // and 0 become 0 and 1, kits 1 and 1 become 1 and 0.
    if (MatchSetting_ChkSameTeam(base(0), base(1)) && kit[0] == kit[1]) kit[1] = 1 - kit[1];
    const int cpu = s8(g_Savedata_Usr.b67777);
    for (int s = 0; s < 2; s++) {
        const TEAMINFO& ti = *t[s];
        // An entry's team gets level 1. A computer team follows the saved setting: negative gives
        // 0, zero gives 1 and positive gives 2.
        const int level = ti.entry >= 0 ? 1 : cpu < 0 ? 0 : cpu == 0 ? 1 : 2;
        if (ti.team == TOURNAMENT_OWN_TEAM && ti.entry >= 0) {
            // The user-made team goes in by its record, not by its id; the same call names take
            // either form.
            void* rim = &m->pInfo->entry[ti.entry].rim;
            MatchSetting_SetTeamID(s, rim);
            MatchSetting_EntryPlayerForMatch(s, rim);
        } else {
            MatchSetting_SetTeamID(s, ti.team);
            MatchSetting_EntryPlayerForMatch(s, ti.team, level);
        }
        match_setting.team[s].uniform = s8(kit[s]);
    }
    match_setting.game_mode = 2;
    // The nodes are written to the tournament record because the match leaves this screen; Init
    // rebuilds the bracket from these four values per node. A new field in TEAMINFO that must
    // outlive a match has to be added here and in Init.
    for (int n = 0; n < TOURNAMENT_NODES; n++) {
        m->pInfo->node[n][0] = m->node[n].flags;
        m->pInfo->node[n][1] = m->node[n].team;
        m->pInfo->node[n][2] = m->node[n].emblem_team;
        m->pInfo->node[n][3] = m->node[n].entry;
    }
    // The second argument tells a match between two entries (3) from one against a computer team
    // (2).
    MCHGSet(2, t[0]->entry >= 0 && t[1]->entry >= 0 ? 3 : 2, 7);
}

// Runs the pre-match screen's own task list inside this task until it is empty. Its two teams are
// copied at the start, so they must already stand on the nodes of the current match.
void Algo_Start(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    CMenuTournamentTableStart* s = m->pStart;
    if (phase == TASK_PHASE_START) {
        const MATCH& mt = m->match[m->nCurrent];
        s->team[0] = m->node[mt.row[MR_FIRST]];
        s->team[1] = m->node[mt.row[MR_SECOND]];
        s->SetVisible(true);
        s->Init();
        return;
    }
    if (phase == TASK_PHASE_EXEC) {
        s->pTask->Update();
        if (!s->pTask->IsEmpty()) return;
        s->SetVisible(false);
        m->pTask->Pop(true);
        if (s->bQuit) {
            // Quitting ends the cup: with running at 0 the next Init draws a new one instead of
            // restoring this bracket. Clearing the list also drops the match loop below.
            m->pInfo->running = 0;
            m->nResult = 0;
            m->pTask->Clear();
            return;
        }
        start_match(m);
    }
}

// The bottom task of the screen. It acts when started and each time control comes back to it, and
// then starts the next match or, once nCurrent reaches nMatchNum, hands over to the champion
// screen.
void Algo_Loop(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        // With a mode change already requested by start_match, nothing new may start; otherwise
        // the same match would be offered again while the program is leaving.
        if (app_wk.flag & APPF_MCHG) return;
        if (m->nCurrent >= m->nMatchNum) {
            m->pTask->Pop(true);
            m->pTask->Push(Algo_Champion, m);
            return;
        }
        m->pTask->Push(Algo_Start, m);
        // Pushed after Algo_Start and so run before it: the bracket stands for 30 frames before
        // the pre-match screen comes up.
        wait(m, 30);
    }
}

// ---- Champion ----

CMenuTournamentTableVictory* V(void* w) { return static_cast<CMenuTournamentTableVictory*>(w); }

void Vic_Menu(int phase, void* work);

// Asks about the exit choice just made. Choice id 1 confirms and turns the choice 0 to 2 into the
// result 1 to 3; any other answer goes back to the exit menu, which opens again on the same
// choice.
void Vic_Confirm(int phase, void* work) {
    CMenuTournamentTableVictory* v = V(work);
    if (phase == TASK_PHASE_START) {
        v->pOpen = v->pConfirm[v->nLastChoice];
        v->pOpen->open(1, 0);
        HelpBar_Start(963);
    } else if (phase == TASK_PHASE_EXEC && v->pOpen->exec(0) != 0) {
        const bool yes = v->pOpen->nDecideId == 1;
        v->pOpen = nullptr;
        if (yes) {
            v->nResult = 1 + v->nLastChoice;
            v->pTask->Pop(true);
            // Both the question and the menu beneath it leave, which brings Vic_Out to the top.
            v->pTask->Pop(true);  // the exit menu
        } else {
            v->pTask->Pop(false);
        }
    }
}

// The exit menu opens at the start and again when Vic_Confirm returns. An answer outside ids 1 to
// 3 opens it once more, so the champion screen cannot be left without a confirmed choice.
void Vic_Menu(int phase, void* work) {
    CMenuTournamentTableVictory* v = V(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        if (v->nResult != 0) return;
        v->pOpen = v->pExit;
        v->pExit->open(v->nLastChoice, 0);
        HelpBar_Start(964);
    } else if (phase == TASK_PHASE_EXEC && v->pOpen == v->pExit && v->pExit->exec(0) != 0) {
        v->pOpen = nullptr;
        if (v->pExit->nDecideId >= 1 && v->pExit->nDecideId <= 3) {
            v->nLastChoice = v->pExit->nDecideId - 1;
            v->pTask->Push(Vic_Confirm, v);
        } else {
            v->pExit->open(v->nLastChoice, 0);
            v->pOpen = v->pExit;
        }
    }
}

// Holds the champion on screen until OK is pressed by the winner's controllers, or by any entry's
// if a computer team won. The countdown set in Vic_In runs here, so the 135 frames before the
// music count from the end of the opening animation.
void Vic_Loop(int phase, void* work) {
    CMenuTournamentTableVictory* v = V(work);
    if (phase == TASK_PHASE_START) {
        v->SetAnime(1, kLoop);
        SNDVcePlay(v->team.entry >= 0 ? 74 : 75, 0);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (v->nTimer > 0) {
        v->nTimer -= klvwk.frame_step;
        if (v->nTimer <= 0) SNDBgmPlayTournament(2);
    }
    if (v->pMain->OkFrom(v->pMain->Controllers(v->pMain->bKind8 ? 14 : 6))) {
        SNDSeSysOK(-1);
        v->pTask->Pop(false);
    }
}

void Vic_In(int phase, void* work) {
    CMenuTournamentTableVictory* v = V(work);
    if (phase == TASK_PHASE_START) {
        v->SetAnime(0, kOnce);
        const f32 pos[3] = {0.0f, 0.0f, 0.0f};
        v->nEffect = s32(klvEffCreate("EFF_WIN_Confetti", 0.0f, pos));
        SNDBgmStop(0);
        v->nTimer = 135 * kFrame;
    } else if (phase == TASK_PHASE_EXEC && v->SlotEnded(0)) {
        v->pTask->Pop(false);
    }
}

void Vic_Out(int phase, void* work) {
    CMenuTournamentTableVictory* v = V(work);
    if (phase == TASK_PHASE_START) {
        // The confetti handle is 0 when there is no effect; setting it back to 0 keeps the same
        // effect from being destroyed twice.
        if (v->nEffect != 0) klvEffDestroy(u32(v->nEffect));
        v->nEffect = 0;
        v->SetAnime(2, kOnce);
    } else if (phase == TASK_PHASE_EXEC && v->SlotEnded(2)) {
        v->pTask->Pop(false);
    }
}

void Algo_Close(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    const int a = m->bKind8 ? 5 : 2;
    if (phase == TASK_PHASE_START) {
        m->SetAnime(a, kOnce);
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC && m->SlotEnded(a)) {
        m->pTask->Pop(false);
    }
}

// Gives the champion screen a copy of the top node and runs its task list to the end. The match
// loop has already been popped, so after Algo_Close the main task list is empty.
void Algo_Champion(int phase, void* work) {
    CMenuTournamentTableMain* m = W(work);
    CMenuTournamentTableVictory* v = m->pVictory;
    if (phase == TASK_PHASE_START) {
        const int champ = m->bKind8 ? 14 : 6;
        m->node[champ].flags &= ~TI_CHAMPION_SLOT;
        // The cup counts as finished from here on, before the user chooses an exit, so a new Init
        // starts a new draw.
        m->pInfo->running = 0;
        TitleBar_Hide(false);
        v->team = m->node[champ];
        v->SetVisible(true);
        v->Init();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    v->pTask->Update();
    if (!v->pTask->IsEmpty()) return;
    v->SetVisible(false);
    m->nResult = v->nResult;
    m->pTask->Pop(true);
    m->pTask->Push(Algo_Close, m);
}

}  // namespace

// ---- Rules ----

int ChooseComTeam(const TOURNAMENT_INFO& info, const s32* com, int comNum) {
    auto taken = [&](int id) {
        for (int j = 0; j < info.entry_count && j < 4; j++)
            if (info.entry[j].team == id) return true;
        for (int i = 0; i < comNum; i++)
            if (com[i] == id) return true;
        return false;
    };
    int cand[24], n = 0, first_locked = 0;
    for (int id = 1; id <= 24; id++) {
        if (taken(id)) continue;
        if (Savedata_ChkFlag(49 + id)) cand[n++] = id;
        else if (first_locked == 0) first_locked = id;
    }
    if (n == 0) return first_locked;  // never a draw over an empty list
    return cand[klvRndi(0, n - 1)];
}

// Percent chance that the second contestant wins. Strength differences above 4 count as 4. For
// strengths 3 and 5 the difference is 2, so word 1767 is used; if that held 10, the chance would
// be 60, and with the strengths swapped 40.
int AutoBattleChance(int firstTeam, int secondTeam) {
    const int sA = param(1769 + firstTeam), sB = param(1769 + secondTeam);
    // the chance table runs from word 1765 up to the strengths' base word
    const int diff = std::abs(sA - sB) > 4 ? 4 : std::abs(sA - sB);
    const int d = param(1765 + diff);
    return sA < sB ? 50 + d : sA > sB ? 50 - d : 50;
}

// The roll runs from 0 to 99, so a chance of 60 gives -1, a win for the second contestant, on
// rolls 0 to 59 and 1 on the other 40.
s8 AutoBattle(int firstTeam, int secondTeam) {
    const int chance = AutoBattleChance(firstTeam, secondTeam);
    return klvRndi(0, 99) < chance ? -1 : 1;
}

// ---- Components ----

CBattleEmblem::CBattleEmblem(KIT_UTILITY::CSSComponent* parent) : CSSComponent(parent, 7), nTeam(0) {
    // The slot numbers, not the file numbers, are what Algo_AutoBattle plays: slots 0 to 3 are the
    // two contestants in both variants, 4 the battle itself, 5 the winner and 6 the loser.
    // Changing the order here changes which animation appears there.
    const int files[7] = {33914, 33915, 33916, 33913, 33917, 33918, 33919};
    for (int i = 0; i < 7; i++) load(this, i, files[i], kSetTable);
    SetOT(kLayerEmblem);
    SetCallback(this);
    SetVisible(false);
}

int CBattleEmblem::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 a, PRIM_SPR*) {
    // Draws at key 5 of the animation. Positions arrive in sixteenths of a pixel, hence the
    // division by 16.
    if (ud == nullptr || ud->lRect[0] != 5) return 0;
    put_emblem(emblem_page(nTeam), lOT + 1, UtilityKit::PartTextX(int(x / 16)), int(y / 16), 48, 48, a);
    return 1;
}

CMenuTournamentTableStart::CMenuTournamentTableStart(CMenuTournamentTableMain* parent)
    : CSSMenuComponent(parent, 3), pMain(parent), pQuit(nullptr), team{}, nEmblem{}, bQuit(0) {}

CMenuTournamentTableStart::~CMenuTournamentTableStart() { delete pQuit; }

// Slots 0 to 2 are in, loop and out. The popup's id 1 is the answer that Start_Quit reads as
// leaving the cup; its first two items are text without a choice.
void CMenuTournamentTableStart::Load() {
    for (int i = 0; i < 3; i++) load(this, i, 33924 + i, kSetScreens);
    SetOT(kLayerStart);
    SetCallback(this);
    pQuit = new cPopup();
    pQuit->alloc(4, 3901);
    pQuit->add_item(0, 86, 0);
    pQuit->add_item(0, 89, 0);
    pQuit->add_item(1, 2528, POPUP_CHOICE);
    pQuit->add_item(2, 2529, POPUP_CHOICE);
    pTask->Create(4);
}

namespace {
CMenuTournamentTableStart* ST(void* w) { return static_cast<CMenuTournamentTableStart*>(w); }
// Controllers of the two contestants; if both are computer teams, those of every entry, so that
// the screen can still be answered.
u32 start_mask(const CMenuTournamentTableStart* s) {
    u32 mask = 0;
    const TOURNAMENT_INFO* info = s->pMain->pInfo;
    for (const TEAMINFO& t : s->team)
        if (t.entry >= 0) mask |= u32(info->entry[t.entry].mask);
    if (mask == 0)
        for (int j = 0; j < info->entry_count; j++) mask |= u32(info->entry[j].mask);
    return mask;
}
// Only the controller that pressed cancel answers, because Start_Loop made it the help bar's user.
// On a refusal the help line is set again here, as Start_Loop does so only in its start phase.
void Start_Quit(int phase, void* work) {
    CMenuTournamentTableStart* s = ST(work);
    if (phase == TASK_PHASE_START) {
        s->pQuit->open(1, 0);
        HelpBar_Start(961);
    } else if (phase == TASK_PHASE_EXEC && s->pQuit->exec(HelpBar_GetUser()) != 0) {
        if (s->pQuit->nDecideId == 1) {
            s->bQuit = 1;
            s->pTask->Pop(true);
            s->pTask->Pop(true);  // the loop: the screen goes
        } else {
            HelpBar_Start(966);
            s->pTask->Pop(false);
        }
    }
}
// OK leaves the screen and the match begins; cancel opens the quit question over it. OK is tested
// first and so wins if both come in the same update.
void Start_Loop(int phase, void* work) {
    CMenuTournamentTableStart* s = ST(work);
    const u32 mask = start_mask(s);
    if (phase == TASK_PHASE_START) {
        s->SetAnime(1, kLoop);
        HelpBar_SetUser(first_controller(mask));
        HelpBar_Start(966);
    }
    if (phase != TASK_PHASE_EXEC) return;
    int who = 0;
    if (pushed_ok(mask)) {
        SNDSeSysOK(-1);
        s->pTask->Pop(false);
    } else if (pushed_cancel(mask, &who)) {
        SNDSeSysCANCEL(-1);
        HelpBar_SetUser(who);
        s->pTask->Push(Start_Quit, s);
    }
}
void Start_In(int phase, void* work) {
    CMenuTournamentTableStart* s = ST(work);
    if (phase == TASK_PHASE_START) s->SetAnime(0, kOnce);
    else if (phase == TASK_PHASE_EXEC && s->SlotEnded(0)) s->pTask->Pop(false);
}
void Start_Out(int phase, void* work) {
    CMenuTournamentTableStart* s = ST(work);
    if (phase == TASK_PHASE_START) s->SetAnime(2, kOnce);
    else if (phase == TASK_PHASE_EXEC && s->SlotEnded(2)) s->pTask->Pop(false);
}

// A contestant's panel: large emblem, name, entry label and controller badges, placed by the
// screens' layout from `first` (by the entry's number of controllers: first[count - 1]), and the
// three decorations that follow the one-controller row.
void draw_team(const CMenuTournamentTableMain* m, const TEAMINFO& t, const int (&first)[4], int x, int y, int layer) {
    const TOURNAMENT_INFO* info = m->pInfo;
    const TOURNAMENT_ENTRY* en = t.entry >= 0 ? &info->entry[t.entry] : nullptr;
    // Same rule as on the bracket: a user-made team shows the emblem number from its record, not
    // the one on the node.
    const int emblem = t.team == TOURNAMENT_OWN_TEAM && en != nullptr ? s16(get_be16(en->rim.team + 34 - 12)) : t.emblem_team;
    put_emblem(large_emblem_page(emblem), layer, x, y - 40, 96, 96, 1.0f);
    char name[64];
    if (t.team == TOURNAMENT_OWN_TEAM && en != nullptr)
        std::snprintf(name, sizeof name, "%.32s", reinterpret_cast<const char*>(en->rim.team + 12 - 12));
    else
        std::snprintf(name, sizeof name, "%s", t.team > 0 ? MatchSetting_GetDefTeamName(t.team) : "");
    MenuText_Centre(name, x, y + 30, 80, layer + 1);
    const STRUC_LAYOUT* lo = m->pLayoutStart;
    const u32 rows = m->nLayoutStartRows;
    // The decorations sit right after the one-controller row in the layout: rows 10 to 12 before a
    // match, 26 to 28 for the champion.
    for (int d = 1; d <= 3; d++) put(lo, rows, first[0] + d, g_nTPage[24], layer, x, y, 1.0f);
    if (en != nullptr) {
        MenuText_Centre(651 + en->window, x, y + 60, 70, layer + 1);
        int count = 0;
        for (int c = 0; c < 4; c++) count += (en->mask >> c) & 1;
        for (int c = 0, k = 0; c < 4 && count > 0; c++) {
            if (!(en->mask & (1 << c))) continue;
            // Each number of controllers has its own block of rows. On the pre-match screen
            // controllers 1 and 3 make a count of 2, so their badges take rows 7 and 8, in
            // controller order.
            const int r = first[count - 1] + k++;
            if (lo != nullptr && u32(r) < rows) put_badge(m, c, layer + 2, x + lo[r].x, y + lo[r].y, lo[r].dw, 1.0f);
        }
    }
}

// The first layout row of the badges for 1 to 4 controllers: pre-match and champion screens.
constexpr int kStartBadges[4] = {9, 7, 4, 0};
constexpr int kVictoryBadges[4] = {25, 23, 20, 16};
}  // namespace

// Tasks are pushed in reverse, since the last one pushed runs first: in, loop, out. Quitting pops
// the loop along with the question, so the out animation plays in both cases.
void CMenuTournamentTableStart::Init() {
    bQuit = 0;
    pTask->Clear();
    pTask->Push(Start_Out, this);
    pTask->Push(Start_Loop, this);
    pTask->Push(Start_In, this);
}

void CMenuTournamentTableStart::OnDraw() {
    // Darkens the whole screen on a layer between the bracket and this screen's own parts, which
    // start at kLayerStart.
    disp_bmask(kLayerEmblem, 0x40000000, 0, 0, 852, 480);
    if (pQuit->bOpen) pQuit->draw();
}

int CMenuTournamentTableStart::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                PRIM_SPR*) {
    if (ud == nullptr) return 0;
    const int px = UtilityKit::PartTextX(int(x / 16)), py = int(y / 16);
    switch (ud->lRect[0]) {
    case 1:  // a contestant's panel (argument 0 or 1)
        draw_team(pMain, team[ud->lRect[1] & 1], kStartBadges, px, py, kLayerStart + 1);
        return 1;
    case 2: {  // the title: the match of the cup
        const int k = pMain->nCurrent;
        // The four-team cup borrows the eight-team messages: matches 0 and 1 use 655 and 656, and
        // its last match uses 661, the same as match 6 of eight teams.
        const int msg = pMain->bKind8 ? 655 + k : k < 2 ? 655 + k : 661;
        MenuText_Centre(msg, px, py, 90, kLayerStart + 1);
        return 1;
    }
    default: return 0;
    }
}

CMenuTournamentTableVictory::CMenuTournamentTableVictory(CMenuTournamentTableMain* parent)
    : CSSMenuComponent(parent, 3), pMain(parent), nResult(0), pExit(nullptr), pConfirm{}, pOpen(nullptr), team{},
      nEmblem(0), nLastChoice(2), nEffect(0), nTimer(0) {}

CMenuTournamentTableVictory::~CMenuTournamentTableVictory() {
    delete pExit;
    for (cPopup* p : pConfirm) delete p;
}

// The order of the three questions, 666 to 668, must follow the exit menu's choices, as
// Vic_Confirm picks the question by the choice's number. They lie one layer above the menu.
void CMenuTournamentTableVictory::Load() {
    for (int i = 0; i < 3; i++) load(this, i, 33927 + i, kSetScreens);
    SetOT(kLayerStart);
    SetCallback(this);
    pExit = new cPopup();
    pExit->alloc(3, 3901);
    for (int i = 0; i < 3; i++) pExit->add_item(1 + i, 663 + i, POPUP_CHOICE);
    for (int i = 0; i < 3; i++) {
        pConfirm[i] = new cPopup();
        pConfirm[i]->alloc(3, 3902);
        pConfirm[i]->add_item(0, 666 + i, 0);
        pConfirm[i]->add_item(1, 2528, POPUP_CHOICE);
        pConfirm[i]->add_item(2, 2529, POPUP_CHOICE);
    }
    pTask->Create(4);
}

// Reverse order again: in, loop, menu, out. nResult must be 0 before the menu starts, since
// Vic_Menu does not open once a result is set.
void CMenuTournamentTableVictory::Init() {
    nResult = 0;
    nLastChoice = 2;
    pTask->Clear();
    pTask->Push(Vic_Out, this);
    pTask->Push(Vic_Menu, this);
    pTask->Push(Vic_Loop, this);
    pTask->Push(Vic_In, this);
}

void CMenuTournamentTableVictory::OnDraw() {
    disp_bmask(kLayerEmblem, 0x40000000, 0, 0, 852, 480);
    // pOpen is the popup shown at the moment, the menu or one of the questions, and is null
    // between them.
    if (pOpen != nullptr) pOpen->draw();
}

int CMenuTournamentTableVictory::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                  PRIM_SPR*) {
    if (ud == nullptr || ud->lRect[0] != 1) return 0;
    draw_team(pMain, team, kVictoryBadges, UtilityKit::PartTextX(int(x / 16)), int(y / 16), kLayerStart + 1);
    return 1;
}

// ---- Main screen ----

CMenuTournamentTableMain::CMenuTournamentTableMain(KIT_UTILITY::CSSComponent* parent)
    : CSSMenuComponent(parent, 6), nResult(0), pStart(nullptr), pVictory(nullptr), pNotice(nullptr),
      pNoticeInner(nullptr), pEmblem{}, pLine{}, pLayout(nullptr), nLayoutRows(0), pLayoutStart(nullptr),
      nLayoutStartRows(0), pCut(nullptr), nCuts(0), node{}, match{}, aCom{}, nComNum(0), nWinnerEmblem(0), nCurrent(0),
      nMatchNum(0), nTimer(0), nTimer2(0), nLineLength(0), nSound(-1), nKind(0), bKind8(0), pInfo(Tournament_Info()),
      aStage{}, nEntry(0), aFree{}, nFreeNum(0), aOrder{}, nOrderPos(0), nOrderNum(0), nHighlight(0) {}

CMenuTournamentTableMain::~CMenuTournamentTableMain() {}

// Builds what both kinds of cup share. The line components stay without animations here because
// their files depend on the kind, which Init reads for each visit.
void CMenuTournamentTableMain::Load() {
    for (int i = 0; i < 6; i++) load(this, i, 33879 + i, kSetTable);
    SetCallback(this);
    SetOT(3891);
    pStart = new CMenuTournamentTableStart(this);
    pStart->Load();
    pStart->SetVisible(false);
    pVictory = new CMenuTournamentTableVictory(this);
    pVictory->Load();
    pVictory->SetVisible(false);
    pNotice = new KIT_UTILITY::CSSComponent(this, 3);
    for (int i = 0; i < 3; i++) load(pNotice, i, 33920 + i, kSetTable);
    pNotice->SetOT(kLayerNotice);
    pNotice->SetVisible(false);
    pNoticeInner = new KIT_UTILITY::CSSComponent(this, 1);
    load(pNoticeInner, 0, 33923, kSetTable);
    pNoticeInner->SetOT(kLayerNotice + 1);
    pNoticeInner->SetCallback(this);
    pNoticeInner->SetVisible(false);
    for (CBattleEmblem*& e : pEmblem) e = new CBattleEmblem(this);
    // The third component is the battle effect, so it lies one layer above the two contestants'
    // emblems.
    pEmblem[2]->SetOT(kLayerEmblem + 1);
    for (KIT_UTILITY::CSSComponent*& l : pLine) {
        l = new KIT_UTILITY::CSSComponent(this, 4);
        l->SetOT(kLayerLine);
        l->SetVisible(false);
    }
    pLayout = LOLoad(30717, &nLayoutRows);
    pLayoutStart = LOLoad(30721, &nLayoutStartRows);
    nCuts = TCLoad(30718, &pCut, nullptr);
    pTask->Create(8);
}

// Sets the screen up for a new cup or goes on with a running one, depending on pInfo->running.
// Both ways end with the tasks pushed in reverse, topped by a short wait, so the opening animation
// is the first visible step.
void CMenuTournamentTableMain::Init() {
    pInfo = Tournament_Info();
    nKind = pInfo->kind;
    bKind8 = nKind != 0 ? 1 : 0;
    // First node of each stage, indexed by the key the layout passes to CallbackFunction. With
    // four teams keys 1 and 2 both lead to node 4, as there is one stage fewer.
    static const s32 k4[4] = {0, 4, 4, 6}, k8[4] = {0, 8, 12, 14};
    std::memcpy(aStage, bKind8 ? k8 : k4, sizeof aStage);
    std::memset(node, 0, sizeof node);
    nMatchNum = bKind8 ? 7 : 3;
    for (int i = 0; i < nMatchNum; i++) {
        std::memcpy(match[i].row, bKind8 ? m_st8Match[i] : m_st4Match[i], sizeof match[i].row);
        match[i].side = 0;
        KIT_UTILITY::CSSComponent* l = pLine[i];
        for (int k = 0; k < 2; k++) {
            load(l, k, match[i].row[MR_LINE_FIRST + k], kSetTable);
            // The settled version of each line lies 14 files after the moving one: 33885 goes into
            // slot 0 and 33899 into slot 2.
            load(l, 2 + k, match[i].row[MR_LINE_FIRST + k] + 14, kSetTable);
        }
        l->SetVisible(false);
        l->SetOT(kLayerLine);
    }
    pInfo->match_count = s16(nMatchNum);
    nResult = 0;
    pTask->Clear();
    const int champ = bKind8 ? 14 : 6;
    if (pInfo->running) {
        for (int n = 0; n < TOURNAMENT_NODES; n++) {
            node[n].flags = pInfo->node[n][0];
            node[n].team = pInfo->node[n][1];
            node[n].emblem_team = pInfo->node[n][2];
            node[n].entry = pInfo->node[n][3];
        }
        nCurrent = pInfo->current;
        // Matches already decided get their settled lines at once, on the lower layer, just as
        // Algo_Advance leaves them.
        for (int i = 0; i < nCurrent && i < nMatchNum; i++) {
            match[i].side = pInfo->result[i];
            pLine[i]->SetVisible(true);
            pLine[i]->SetAnime(2 + match[i].side, kLoop);
            pLine[i]->SetOT(kLayerFrame);
        }
        const s8 wl = match_setting.win_lose;
        // Back from a played match the winner's side comes from match_setting. With a result of 0
        // Algo_Advance is not pushed, and Algo_Loop offers the same match again.
        if (nCurrent < nMatchNum) match[nCurrent].side = wl == 1 ? 0 : 1;
        pTask->Push(Algo_Loop, this);
        if (wl != 0 && nCurrent < nMatchNum) pTask->Push(Algo_Advance, this);
        pTask->Push(Algo_Open, this);
    } else {
        nCurrent = 0;
        pInfo->current = 0;
        nEntry = 0;
        nComNum = 0;
        nFreeNum = 0;
        std::memset(pInfo->result, 0, sizeof pInfo->result);
        const int n = bKind8 ? 8 : 4;
        for (int i = 0; i < n; i++) {
            node[i].team = node[i].emblem_team = 0;
            // The node array was zeroed, and 0 is a valid entry index, so each node needs -1
            // explicitly; otherwise empty places would pass for the first entry's.
            node[i].entry = -1;
            aFree[nFreeNum++] = i;
            if (i >= pInfo->entry_count) {
                // Drawn one at a time with the list so far passed in, which keeps a computer team
                // from appearing twice in the cup.
                const int t = ChooseComTeam(*pInfo, aCom, nComNum);
                aCom[nComNum++] = t;
            }
        }
        for (int i = n; i < TOURNAMENT_NODES; i++) node[i].entry = -1;
        // Run from the last to the first: opening, notice, wheels, computer teams, then the
        // matches. Each wheel pushes its successors itself, so one Algo_Roulette is enough here.
        pTask->Push(Algo_Loop, this);
        pTask->Push(Algo_ComTeams, this);
        pTask->Push(Algo_Roulette, this);
        pTask->Push(Algo_Notice, this);
        pTask->Push(Algo_Open, this);
        pInfo->running = 1;
    }
    // Set after both branches, since zeroing or restoring the nodes would overwrite it. The node
    // shows the champion's decoration until Algo_Champion clears the flag.
    node[champ].flags |= TI_CHAMPION_SLOT;
    wait(this, 15);
}

// Controllers of the entry on node n. A computer team, an empty node or a number out of range
// gives the controllers of all entries, so that a prompt can always be answered by a participant.
u32 CMenuTournamentTableMain::Controllers(int n) const {
    if (n >= 0 && n < TOURNAMENT_NODES && node[n].entry >= 0 && node[n].entry < 4) return u32(pInfo->entry[node[n].entry].mask);
    u32 all = 0;
    for (int j = 0; j < pInfo->entry_count && j < 4; j++) all |= u32(pInfo->entry[j].mask);
    return all;
}

bool CMenuTournamentTableMain::OkFrom(u32 mask) const { return pushed_ok(mask); }

// The bracket's lines: from each contestant up to the node the winner moves to, lit once the
// match is decided.
void CMenuTournamentTableMain::OnDraw() {
    for (int i = 0; i < nMatchNum; i++) {
        const MATCH& mt = match[i];
        const TEAMINFO& w = node[mt.row[MR_WINNER]];
        // Positions and alpha are filled in by CallbackFunction; until the bracket's animation has
        // placed the upper node its alpha is 0 and there is nothing to join.
        if (w.alpha <= 0.0f) continue;
        for (int k = 0; k < 2; k++) {
            const TEAMINFO& c = node[mt.row[MR_FIRST + k]];
            const bool lit = i < nCurrent && mt.side == k;
            const u32 col = lit ? 0x80C0A020u : 0x80506070u;
            // The line bends halfway between the two nodes and stops 12 pixels from each centre.
            // With a contestant at y = 300 and the upper node at 200 the bend is at 250, the lower
            // piece runs from 250 to 288 and the upper from 212 to 250.
            const int midY = (c.y + w.y) / 2;
            const int x0 = c.x < w.x ? c.x : w.x, x1 = c.x < w.x ? w.x : c.x;
            disp_bmask(kLayerFrame - 1, col, c.x - 1, midY, 3, c.y - 12 - midY);
            disp_bmask(kLayerFrame - 1, col, x0, midY, x1 - x0 + 2, 3);
            disp_bmask(kLayerFrame - 1, col, w.x - 1, w.y + 12, 3, midY - w.y - 12);
        }
    }
}

int CMenuTournamentTableMain::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                               PRIM_SPR*) {
    if (ud == nullptr) return 0;
    const int key = ud->lRect[0];
    // node places stay in layout units: the lines, the frames and the battle emblems are all laid
    // out for the wide screen; only what is placed by hand takes the 4:3 move
    const int lx = int(x / 16), px = UtilityKit::PartTextX(lx), py = int(y / 16);
    if (key >= 0 && key <= 3) {
        // The first value picks the stage and the second the place in it: with eight teams, key 1
        // and place 2 give node 8 + 2 = 10.
        const int n = aStage[key] + ud->lRect[1];
        if (n < 0 || n >= TOURNAMENT_NODES) return 1;
        TEAMINFO& t = node[n];
        // Kept for OnDraw, which joins the nodes by lines, and for Algo_AutoBattle, which puts its
        // emblems on them.
        t.x = lx;
        t.y = py;
        t.alpha = alpha;
        const int frames = g_nTPage[0];
        if (t.flags & TI_CHAMPION_SLOT) {
            put(pLayout, nLayoutRows, 5, frames, kLayerFrame + 1, lx, py, alpha, 0x20);
            put(pLayout, nLayoutRows, 6, frames, kLayerFrame + 1, lx, py, alpha, 0x20);
        }
        if (!(t.flags & (TI_WINNER | TI_BATTLE)))
            put(pLayout, nLayoutRows, (t.flags & TI_WON) ? 0 : (t.flags & TI_LOST) ? 2 : 1, frames, kLayerFrame, lx, py, alpha, 0x20);
        else if (t.flags & TI_WINNER)
            put(pLayout, nLayoutRows, 0, frames, kLayerFrame, lx, py, alpha, 0x20);
        if (t.emblem_team > 0 && !(t.flags & (TI_MOVED | TI_WINNER | TI_BATTLE))) {
            const int emblem = t.emblem_team == TOURNAMENT_OWN_TEAM && t.entry >= 0
                                   ? s16(get_be16(pInfo->entry[t.entry].rim.team + 34 - 12))
                                   : t.emblem_team;
            // A beaten team stays on the bracket but uses its own layout row and half the opacity.
            const int r = (t.flags & TI_LOST) ? 4 : 3;
            if (pLayout != nullptr && u32(r) < nLayoutRows)
                put_emblem(emblem_page(emblem), kLayerFrame + 1, px + pLayout[r].x, py + pLayout[r].y, 24, 24,
                           (t.flags & TI_LOST) ? alpha * 0.5f : alpha);
            if (t.entry >= 0)
                for (int c = 0, k = 0; c < 4; c++)
                    if (pInfo->entry[t.entry].mask & (1 << c) && pLayout != nullptr && u32(7 + k) < nLayoutRows) {
                        // k advances only for controllers in the mask, so the badges close up:
                        // controllers 0 and 2 take rows 7 and 8.
                        const STRUC_LAYOUT& l = pLayout[7 + k++];
                        put_badge(this, c, kLayerFrame + 2, px + l.x, py + l.y, 12, alpha);
                    }
        } else if (t.flags & TI_WINNER && t.emblem_team > 0 && n == nHighlight) {
            put_emblem(emblem_page(t.emblem_team), kLayerFrame + 1, px, py, 24, 24, alpha);
        }
        return 1;
    }
    if (key == 4) {
        // Key 4 carries the winner's emblem chosen by record_result, drawn at twice the size used
        // on the nodes.
        put_emblem(emblem_page(nWinnerEmblem), kLayerFrame + 1, px, py, 48, 48, alpha);
        return 1;
    }
    if (key == 8) {
        ZENSetOT(kLayerNotice + 2);
        disp_zenCX_ot(MESSGet(1, 971), py, 80, kLayerNotice + 2);
        return 1;
    }
    return 0;
}

// ---- The component the program holds ----

CMenuTournamentTable::CMenuTournamentTable() : CSSMenuComponent(nullptr, 0), nResult(0), pMain(nullptr) {}

// Loads pages before the main screen is built. Each list is big-endian, starts its page ids at
// index 1 and ends with 0; the first fills slots from 0 and the second from 12, overwriting
// anything the first put there, and neither goes past slot 24.
void CMenuTournamentTable::OnDatset() {
    for (s32& p : g_nTPage) p = -1;
    const int sets[2][2] = {{kSetTable, 0}, {kSetScreens, 12}};
    for (const auto& st : sets) {
        const be<s32>* l = TEXListGet(st[0]);
        for (int i = 1; l != nullptr && l[0] != 0 && l[i] != 0 && st[1] + i - 1 < 25; i++)
            g_nTPage[st[1] + i - 1] = MenuTEXLoad_Alloc(l[i]);
    }
    for (int t = 1; t <= 24; t++) {
        g_nTPage[25 + t] = MenuTEXLoad_Alloc(GetTeamIDToEmblem(t));
        g_nTPage[146 + t] = MenuTEXLoad_Alloc(GetTeamIDToEmblemLL(t));
    }
    pMain = new CMenuTournamentTableMain(this);
    pMain->Load();
    EFFRegist(6);
    klvEffRelocate();
    SNDLoadSEGrp(12);
    SNDLoadSEGrpMenu();
}

void CMenuTournamentTable::OnTopLoop() {
    nResult = 0;
    pMain->Init();
}

void CMenuTournamentTable::OnLoop1() {
    // Tasks and timers stand still during a fade, so no button press is taken then; the components
    // themselves still run through AllExec.
    if (!appFadeIsBusy()) {
        pMain->pTask->Update();
        nResult = u32(pMain->nResult);
    }
    AllExec();
}

void CMenuTournamentTable::OnLoop3() { AllDraw(); }

}  // namespace MENU_TOURNAMENTTABLE

// The versus screen's caption: the stage of the match to come and the cup's number of stages.
int MENU_TOURNAMENT::GetStage() {
    const TOURNAMENT_INFO* info = Tournament_Info();
    const int n = info->kind ? 7 : 3;
    // After the last match current equals the number of matches, which would select the closing -1
    // row, so it is held to the final. With eight teams and current = 4 the row is match 4 and the
    // stage is 1.
    const int k = info->current < 0 ? 0 : info->current >= n ? n - 1 : info->current;
    return info->kind ? MENU_TOURNAMENTTABLE::m_st8Match[k][0] : MENU_TOURNAMENTTABLE::m_st4Match[k][0];
}
int MENU_TOURNAMENT::GetStageNum() { return Tournament_Info()->kind ? 3 : 2; }
