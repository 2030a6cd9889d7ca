// The team organisation: the club team's 16 member slots beside a paged list of the club's players
// by the team they come from; a listed player is put into a slot, two slots are swapped, and every
// change goes into the save data at once with the changed room characters reloaded.
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/matchinfo.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/SSManager.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

using CLUBROOM_TEAMORG::ListEntry;
using EM = ClubroomEventManager;

// Exec() moves between these through m_mode.lNextMode. M_MAIN takes the input; a change goes
// through M_WAIT_ACTORS and back. The Status button runs M_STATUS_WAIT, M_STATUS_LOAD and
// M_STATUS, from which cancel leads by M_STATUS_CLOSE to M_MAIN, and OK by M_STATUS_TO_WAZA,
// M_WAZA_FILL, M_WAZA and M_WAZA_END back to M_STATUS. M_LEAVE ends in M_IDLE, where Draw() draws
// nothing.
enum {
    M_IDLE, M_OPEN, M_MAIN, M_WAZA_FILL, M_WAZA, M_WAZA_END, M_STATUS_WAIT, M_STATUS_LOAD, M_STATUS, M_STATUS_CLOSE,
    M_STATUS_TO_WAZA, M_LEAVE, M_WAIT_ACTORS
};
// Sprite groups, in the order of kCounts. G_TEAM and G_LIST play 0 to enter, 1 as their loop and 2
// to leave; G_ARROW plays 0 as its loop, 1 for a turn to the left and 2 for one to the right.
enum { G_TEAM, G_LIST, G_HEADER, G_ARROW };
enum { SE_NONE, SE_OK, SE_BAD, SE_CANCEL, SE_CLICK, SE_PAGE };
constexpr int kFiles[11] = {33209, 33210, 33211, 33212, 33213, 33214, 33215, 33216, 33217, 33218, 33219};
// Animations per group, in the order of the G_ values; they must add up to the entries of kFiles
// (3 + 3 + 2 + 3 = 11).
constexpr int kCounts[4] = {3, 3, 2, 3};
constexpr u32 kOnce = 80, kLoop = 72;
constexpr int kTexSet = 1019, kTitleTex = 11, kMarkLabel = 30100, kPlate = 56;
constexpr u32 kUp = 0x800, kDown = 0x400, kLeft = 0x100, kRight = 0x200;

SV_TEAM_INFO& team() { return g_Savedata_Usr.team; }
// The range test lets callers pass a cursor of -1. The signed cast makes a stored 0xFFFFFFFF read
// as -1, so it counts as empty just as 0 does.
bool occupied(int s) { return s >= 0 && s < 16 && s32(team().member[s].player.get()) > 0; }
bool trg(u32 b) { return UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_TRG); }
bool rep(u32 b) { return trg(b) || UtilityKit::isPad(0, int(b), UtilityKit::PADSTATE_REP); }

// The players of a source team by their place in it; false when it has none.
int source_players(int source, s32 (&at)[CClubroomMenuTeamOrganize::kListMax]) {
    // 0 marks a free place, so the whole array has to be cleared before the test for a taken place
    // below. It is a reference to an array, so sizeof covers all kListMax entries.
    std::memset(at, 0, sizeof at);
    const MENU_TP_DATA::TeamOrgData* org = MENU_TP_DATA::GetTeamOrgData(source);
    if (org == nullptr) return 0;
    int n = 0;
    for (int p = 1; p <= 411; p++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(p);
        // A player is listed only with flag 2 set in the save data and a definition that names the
        // team of this source.
        if (d == nullptr || !Savedata_ChkPlayerFlag(p, 2) || d->team_id.get() != org->team) continue;
        const int k = d->scout_lock.get();
        // scout_lock serves as the place in the list. If two players share a place, the one with
        // the lower id keeps it and the other is neither listed nor counted.
        if (k < 0 || k >= CClubroomMenuTeamOrganize::kListMax || at[k] != 0) continue;
        at[k] = p;
        n++;
    }
    return n;
}

bool in_team(int player) {
    for (int s = 0; s < 16; s++)
        if (s32(team().member[s].player.get()) == player) return true;
    return false;
}

// Every member id of a journey course that is away (all 16 entries of its record).
bool away(int player) {
    for (const SV_ROOM_SYUGYO& c : g_Savedata_Usr.syugyo) {
        // Records in any other state are passed over, so ids still standing in them don't block a
        // player.
        if (!EM::isSyugyoLeaveState(c.state.get())) continue;
        for (const be<s32>& m : c.member)
            if (m.get() == player) return true;
    }
    return false;
}

int source_emblem(int source) {
    const MENU_TP_DATA::TeamOrgData* org = MENU_TP_DATA::GetTeamOrgData(source);
    // -1 stands for no emblem; drawNamePanel() draws one only for ids above 0.
    return org != nullptr ? MENU_TP_DATA::GetTeamOrgEmblemID(org) : -1;
}

}  // namespace

// ---- the save-data writer ----

void CLUBROOM_TEAMORG::setNewPlayer_toSaveData(int slot, int player) {
    // A slot outside 0 to 15 or a player outside 1 to 411 leaves the save data as it was, and the
    // caller isn't told.
    if (slot < 0 || slot > 15 || player < 1 || player > 411) return;
    SV_TEAM_MEMBER& m = team().member[slot];
    // Only an empty slot gets a position, the bench flag and a number. In an occupied slot the new
    // player takes over the position and number of the one replaced. The test has to come before
    // m.player is written below.
    if (s32(m.player.get()) <= 0) {
        m.position = 31;
        m.flags = m.flags.get() | SV_MEMBER_BENCH;
        // the first number of the sequence that no member wears
        for (int i = 0; i < MENU_TP_DATA::BACK_NUMBER_NUM; i++) {
            const int code = MENU_TP_DATA::GetBackNumberOfTNNumber(i);
            bool used = false;
            // The slot itself and empty slots are left out, since a number left in them is worn by
            // nobody. If the codes at places 0 and 1 of the sequence are worn and the one at place
            // 2 isn't, the member gets the code at place 2.
            for (int s = 0; s < 16; s++) used |= s != slot && occupied(s) && team().member[s].number.get() == code;
            if (!used) {
                m.number = code;
                break;
            }
        }
    }
    m.player = u32(player);
    m.body = 60;
    // With 0x2 and 0x4 cleared, reloadActor() passes 31 and 0 as its last two values for the new
    // player, whatever the previous member had set.
    m.flags = m.flags.get() & ~0x6;
}

// ---- the list ----

bool CClubroomMenuTeamOrganize::buildList(int from, int d, bool check) {
    // Looks for the next source with players, stepping from "from" in direction d (1 or -1). With
    // check set it only reports whether there is one; otherwise it loads that source as the shown
    // list. On false the present list stays as it is.
    s32 at[kListMax];
    // Starts at 1 and stops before a full round, so the source "from" itself is not tried.
    for (int k = 1; k <= kSources - 1; k++) {
        // The second modulo brings negative values into range: from 0 with d = -1, the first step
        // gives -1 % kSources = -1, which becomes kSources - 1.
        const int source = ((from + k * d) % kSources + kSources) % kSources;
        if (source_players(source, at) == 0) continue;
        // Has to return before the members below are touched, as Start() asks this while its own
        // list is already in place.
        if (check) return true;
        m_listNum = 0;
        // Closes the gaps between places: players at places 0, 3 and 4 become entries 0, 1 and 2,
        // in the same order.
        for (s32 p : at)
            if (p != 0) m_list[m_listNum++] = {p, 0};
        for (int i = m_listNum; i < kListMax; i++) m_list[i] = {0, 0};
        m_source = source;
        // Paging backwards enters the new source at its last page, so that further turns to the
        // left run through its pages in reverse.
        m_page = d < 0 ? pageCount() - 1 : 0;
        updateStates();
        return true;
    }
    return false;
}

void CClubroomMenuTeamOrganize::updateStates() {
    for (int i = 0; i < m_listNum; i++) {
        ListEntry& e = m_list[i];
        // 1 is already in the team, 2 away on a course, 0 free to be taken; the team comes first
        // if both hold. CharaChangeOfOrg() refuses 1 and 2, and drawList() dims them. The states
        // are stored, so they have to be worked out again after each change of the team.
        e.state = in_team(e.id) ? 1 : away(e.id) ? 2 : 0;
    }
}

const ListEntry* CClubroomMenuTeamOrganize::listEntry(int cursor) const {
    // On page 1, cursor 3 means entry kPerPage + 3. A cursor in the header row (-4 to -1), or a
    // place past the end of a short last page, gives nullptr, which callers treat as no player
    // there.
    const int i = m_page * kPerPage + cursor;
    return cursor >= 0 && cursor < kPerPage && i < m_listNum ? &m_list[i] : nullptr;
}

bool CClubroomMenuTeamOrganize::CharaChangeOfOrg() {
    const ListEntry* e = listEntry(m_listCursor);
    // Every refusal comes before the first write, so a false result leaves the team unchanged and
    // Exec() stays in the choice.
    if (m_chosen < 0 || e == nullptr || e->id <= 0 || e->state == 1 || e->state == 2) return false;
    int slot = m_chosen;
    m_prevPlayer = s32(team().member[slot].player.get());
    // A negative id in the chosen slot sends the player to the first slot whose id is 0 or less.
    // With slots 0 to 8 filled and -1 from 9 on, choosing slot 12 fills slot 9. The search finds
    // at least the chosen slot itself.
    if (s32(team().member[slot].player.get()) < 0) {
        for (int s = 0; s < 16; s++)
            if (s32(team().member[s].player.get()) <= 0) {
                slot = s;
                break;
            }
    }
    // May differ from m_chosen, so Exec() has to reload the actor of this slot and not that of the
    // chosen one.
    m_changedSlot = slot;
    CLUBROOM_TEAMORG::setNewPlayer_toSaveData(slot, e->id);
    updateStates();
    return true;
}

bool CClubroomMenuTeamOrganize::swapSlots(int a, int b) {
    // Only b is tested for a player here; Exec() has tested a before it set F_SWAP. Choosing the
    // same slot twice is refused, and the swap stays pending.
    if (a < 0 || a > 15 || b < 0 || b > 15 || a == b || !occupied(b)) return false;
    // The whole record changes place, with number, position and flags. Flag 0x8 travels too: after
    // a swap of slots 0 and 5 it sits on slot 5 until M_LEAVE puts it back on slot 0.
    std::swap(team().member[a], team().member[b]);
    reloadActor(a);
    reloadActor(b);
    return true;
}

void CClubroomMenuTeamOrganize::reloadActor(int s) {
    ClubroomManager* m = ClubroomManager::getInstance();
    ClubroomActor* a = m != nullptr ? m->getActor(s) : nullptr;
    if (a == nullptr || s > 15) return;
    // an actor whose reload is still under way keeps it
    const int st = a->getModelState();
    // An actor with an empty model gets past this test even with a load pending. Exec() waits in
    // M_WAIT_ACTORS after a change, so that the next one isn't made while actors are still
    // loading.
    if (st != ClubroomActor::MODEL_EMPTY &&
        (st == ClubroomActor::MODEL_RELOAD || st == ClubroomActor::MODEL_LOADING || a->isLoadPending()))
        return;
    const SV_TEAM_MEMBER& mem = team().member[s];
    const s32 flags = mem.flags.get();
    a->reqReLoad(s32(mem.player.get()), mem.number.get(), mem.body.get(), (flags & 0x4) ? 1 : 0, (flags & 0x2) ? 0 : 31);
}

// ---- life cycle ----

void CClubroomMenuTeamOrganize::Init(int layer) {
    m_layer = layer;
    // Both windows are borrowed from ClubroomMenu; Term() drops the pointers without deleting
    // them.
    m_status = ClubroomMenu::statusWindow();
    m_waza = ClubroomMenu::wazaWindow();
    int counts[4] = {kCounts[0], kCounts[1], kCounts[2], kCounts[3]};
    CSSManager* s = new CSSManager(4, counts);
    for (int i = 0; i < 11; i++) SSALoadSub(s, i, kFiles[i]);
    SSASetTPage(s, kTexSet);
    // The sprite data decides where the panels appear: a part whose user data has key 1 to 4 is
    // replaced by the team, the list, or the figures of the player pointed at on either side. The
    // callback holds this object's address, so the object must stay in place until Term() deletes
    // the manager.
    s->SSM_CreateCallback(
        [](void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) -> int {
            auto* o = static_cast<CClubroomMenuTeamOrganize*>(user);
            if (ud == nullptr) return 0;
            // Positions arrive in sixteenths of a pixel, so x = 1600 gives px = 100. Taking the
            // layer from the part makes the panels follow the layers that Exec() sets for each
            // group.
            const int px = int(x / 16), py = int(y / 16), layer = prim != nullptr ? prim->layer : o->m_layer;
            switch (ud->lRect[0]) {
            case 1: o->drawTeam(px, py, layer); return 1;
            case 2: o->drawList(px, py, layer); return 1;
            case 3: {
                if (o->m_mode.lMode == M_LEAVE) return 1;  // the pointed player's figures go at once
                const int id = occupied(o->m_teamCursor) ? s32(team().member[o->m_teamCursor].player.get()) : 0;
                o->drawParam(id, px, py, layer);
                return 1;
            }
            case 4: {
                if (o->m_mode.lMode == M_LEAVE) return 1;
                const ListEntry* e = o->listEntry(o->m_listCursor);
                o->drawParam(e != nullptr ? e->id : 0, px, py, layer);
                return 1;
            }
            default: return 0;
            }
        },
        this);
    s->SSM_SetCallbackAll(s->pCallback);
    m_spr[0] = s;
    m_lot[0] = LOLoad(30220, &m_lotRows[0]);
    m_lot[1] = LOLoad(30132, &m_lotRows[1]);
    // m_cut[0] holds the emblem cuts and m_cut[1] the face cuts. The counts are kept because the
    // drawing code checks its indices against them.
    m_cutNum[0] = u32(TCLoad(32525, &m_cut[0], nullptr));
    m_cutNum[1] = u32(TCLoad(31352, &m_cut[1], nullptr));
}

void CClubroomMenuTeamOrganize::RegistLoad() {
    for (int i = 0; i < kTextures; i++) m_tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabels[i], -1);
    _stTeamFaceTex::init();
    for (int n = 1; n <= kSources; n++) {
        // Face textures are kept one per team, not per player. drawSlot() finds the page through
        // the player's team and draws the plate without a face if there is none.
        const int label = _stTeamFaceTex::getFlabTeamN(n);
        if (label > 0) _stTeamFaceTex::setTexpage(n, NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1));
    }
    if (m_status != nullptr) m_status->asyncRegistLoad();
    if (m_waza != nullptr) m_waza->asyncRegistLoad();
}

void CClubroomMenuTeamOrganize::PreExec() {
    if (m_spr[0] != nullptr) SSATPageMapping(m_spr[0]);
    if (m_waza != nullptr) m_waza->asyncPreExec();
}

void CClubroomMenuTeamOrganize::Start() {
    m_flags = 0;
    // -1 means no cursor and no choice. The team cursor stays at -1 until the opening animation
    // has ended, so no cursor is drawn before that.
    m_chosen = m_teamCursor = m_listCursor = -1;
    m_swapFrom = -1;
    m_listNum = 0;
    m_page = 0;
    m_source = 0;
    m_help = -1;
    s32 at[kListMax];
    // Source 0 is read here directly because buildList() doesn't try the source it starts from; it
    // is called only when source 0 has no players.
    if (source_players(0, at) > 0) {
        for (s32 p : at)
            if (p != 0) m_list[m_listNum++] = {p, 0};
        updateStates();
    } else {
        buildList(0, 1, false);
    }
    // Asked once for the whole visit; turnPage() relies on it to choose between wrapping round and
    // going on to another source.
    m_otherSource = buildList(m_source, 1, true);
    m_mode.lNextMode = M_OPEN, m_mode.lNextParam = 0;
}

void CClubroomMenuTeamOrganize::se(int which) {
    m_lastSe = which;
    switch (which) {
    case SE_OK: SNDSeSysOK(-1); break;
    case SE_BAD: SNDSeSysBAD(-1); break;
    case SE_CANCEL: SNDSeSysCANCEL(-1); break;
    case SE_CLICK: SNDSeSysCLICK(-1); break;
    case SE_PAGE: SNDSePlay(255, 128, 128); break;
    default: break;
    }
}

void CClubroomMenuTeamOrganize::setHelp() {
    int h;
    // The window on top decides first, then the pending action. Without pages, choosing and
    // swapping share text 895; with pages, swapping has its own, 894.
    if (m_flags & F_WAZA) h = 897;
    else if (m_flags & F_STATUS) h = 896;
    else if (hasPages()) h = (m_flags & F_CHOOSE) ? 895 : (m_flags & F_SWAP) ? 894 : 893;
    else h = (m_flags & (F_CHOOSE | F_SWAP)) ? 895 : 893;
    // Skipping an unchanged id also lets the waza window's own text stand: Exec() sets that every
    // frame in M_WAZA, and this would otherwise overwrite it each time. Start() resets m_help to
    // -1 so that the first call goes through.
    if (h == m_help) return;
    m_help = h;
    if (!HelpBar_IsDisp()) HelpBar_Start(h);
    else HelpBar_SetTextID(h);
}

void CClubroomMenuTeamOrganize::turnPage(int d) {
    CSSManager* s = static_cast<CSSManager*>(m_spr[0]);
    if (s != nullptr && s->HasParts()) s->SSM_PlaySsa(G_ARROW, d < 0 ? 1 : 2, kOnce);
    const int pages = pageCount();
    // Stays in the source while the page exists, and wraps only if no other source has players.
    // With 3 pages, going right from page 2 loads the next source if there is one; otherwise (3 %
    // 3 + 3) % 3 gives page 0.
    if (pages > 1 && ((m_page + d >= 0 && m_page + d < pages) || !m_otherSource)) m_page = ((m_page + d) % pages + pages) % pages;
    else buildList(m_source, d, false);
    se(SE_PAGE);
}

void CClubroomMenuTeamOrganize::moveCursor() {
    if (!(m_flags & F_CHOOSE)) {
        int c = m_teamCursor < 0 ? 0 : m_teamCursor;
        const PAD_DATA* pad = &klvwk.pad[0];
        if (MenuWork_CursorMove(&c, pad, 16, 4, 0, 0x20) && c != m_teamCursor) {
            m_teamCursor = c;
            se(SE_CLICK);
        }
        return;
    }
    // the list: four columns of 20 places, the first row (-4 to -1) its header
    const int p = m_listCursor + 4;
    // Cursor 5 gives p = 9, so row 2 and column 1; up then leads to 1 * 4 + 1 - 4 = 1, and up
    // again to -3 in the header row.
    int row = p / 4, col = p % 4;
    CSSManager* s = static_cast<CSSManager*>(m_spr[0]);
    if (rep(kUp) || rep(kDown)) {
        const int r = rep(kUp) ? row - 1 : row + 1;
        if (r < 0 || r > 4) return;
        // The header animation runs only while the cursor is in row 0: it starts on entering the
        // row and ends on leaving it.
        if (r == 0 && s != nullptr && s->HasParts()) s->SSM_PlaySsa(G_HEADER, 0, kLoop);
        if (row == 0 && s != nullptr && s->HasParts()) s->SSM_EndSsa(G_HEADER);
        m_listCursor = r * 4 + col - 4;
        se(SE_CLICK);
    } else if (rep(kLeft) || rep(kRight)) {
        const int d = rep(kLeft) ? -1 : 1;
        // In the header row left and right turn the page without moving the cursor, and a held
        // button keeps turning.
        if (row == 0) {
            if (hasPages()) turnPage(d);
            else se(SE_CLICK);
            return;
        }
        if (col + d < 0 || col + d > 3) {
            // At the edge of the grid only a fresh press turns the page, so a held direction stops
            // at the last column instead of running on through the pages.
            if (!hasPages() || !trg(d < 0 ? kLeft : kRight)) return;
            // Comes in on the opposite side of the same row: right from cursor 7 (row 2, column 3)
            // goes to 2 * 4 + 0 - 4 = 4. The new page may have no player there; listEntry() then
            // gives nullptr.
            m_listCursor = row * 4 + (d < 0 ? 3 : 0) - 4;
            turnPage(d);
            return;
        }
        m_listCursor += d;
        se(SE_CLICK);
    }
}

int CClubroomMenuTeamOrganize::Exec() {
    m_mode.update();
    const bool first = m_mode.lCount == 0;
    CSSManager* s = static_cast<CSSManager*>(m_spr[0]);
    const bool sprites = s != nullptr && s->HasParts();
    // Without sprites an animation counts as finished, so that opening and leaving still go
    // through.
    auto slot_done = [&](int g) { return !sprites || !s->SSM_isSsaPlayExcludeLoop(g); };
    int result = 0;
    switch (m_mode.lMode) {
    case M_OPEN:
        if (first) {
            TitleBar_setOt(m_layer + 21);
            TitleBar_Start(m_tex[kTitleTex], 0, 0);
            if (sprites) {
                s->SSM_PlaySsa(G_TEAM, 0, kOnce);
                s->SSM_PlaySsa(G_LIST, 0, kOnce);
                if (hasPages()) s->SSM_PlaySsa(G_ARROW, 0, kLoop);
            }
            setHelp();
        } else if (slot_done(G_TEAM)) {
            if (sprites) {
                s->SSM_PlaySsa(G_TEAM, 1, kLoop);
                s->SSM_PlaySsa(G_LIST, 1, kLoop);
            }
            m_teamCursor = 0;
            MenuCsrPointer_SetRolloverFlag(0, true);
            m_mode.lNextMode = M_MAIN;
        }
        break;
    case M_MAIN: {
        const bool pending = (m_flags & (F_CHOOSE | F_SWAP)) != 0;
        if (IsButtonPushed_Cancel(0)) {
            if (pending) {
                // Cancel first drops a pending choice and stays in the menu; a second cancel
                // leaves it. Changes already made are in the save data and are not undone.
                m_flags &= ~(F_CHOOSE | F_SWAP);
                m_chosen = m_swapFrom = m_listCursor = -1;
                if (sprites) s->SSM_EndSsa(G_HEADER);
            } else {
                if (sprites) {
                    s->SSM_PlaySsa(G_TEAM, 2, kOnce);
                    s->SSM_PlaySsa(G_LIST, 2, kOnce);
                    // the page arrows and the header have no way out of their own: they go at once
                    for (int g : {G_HEADER, G_ARROW}) s->SSM_EndSsa(g);
                }
                MenuCsrPointer_SetRolloverFlag(0, false);
                TitleBar_Hide(false);
                HelpBar_Hide();
                m_mode.lNextMode = M_LEAVE;
            }
            se(SE_CANCEL);
        } else if (IsButtonPushed_OK(0)) {
            if (m_flags & F_CHOOSE) {
                // In the header row the cursor is negative and points at no player.
                if (m_listCursor < 0) {
                    se(SE_BAD);
                } else if (CharaChangeOfOrg()) {
                    reloadActor(m_changedSlot);
                    m_flags &= ~F_CHOOSE;
                    m_chosen = m_listCursor = -1;
                    se(SE_OK);
                    m_mode.lNextMode = M_WAIT_ACTORS;
                } else {
                    se(SE_BAD);
                }
            } else if (m_flags & F_SWAP) {
                if (swapSlots(m_swapFrom, m_teamCursor)) {
                    m_flags &= ~F_SWAP;
                    m_swapFrom = -1;
                    se(SE_OK);
                    m_mode.lNextMode = M_WAIT_ACTORS;
                } else {
                    se(SE_BAD);
                }
            } else if (m_teamCursor >= 0) {
                // An empty slot can be chosen too, which is how a player is added; starting a swap
                // needs an occupied one.
                m_chosen = m_teamCursor;
                m_flags |= F_CHOOSE;
                m_listCursor = 0;
                se(SE_OK);
            }
        } else if (IsButtonPushed_Status(0)) {
            int id = 0;
            if (m_flags & F_CHOOSE) {
                const ListEntry* e = listEntry(m_listCursor);
                id = e != nullptr ? e->id : 0;
            } else if (occupied(m_teamCursor)) {
                id = s32(team().member[m_teamCursor].player.get());
            }
            if (id < 1) {
                se(SE_BAD);
            } else {
                se(SE_OK);
                m_shownPlayer = id;
                // F_CHOOSE, F_SWAP and the cursors are left alone, so a pending choice goes on
                // where it was when the status window closes.
                m_mode.lNextMode = M_STATUS_WAIT;
            }
        } else if (IsButtonPushed_Setting(0) && !pending) {
            if (occupied(m_teamCursor)) {
                m_swapFrom = m_teamCursor;
                m_flags |= F_SWAP;
                se(SE_OK);
            } else {
                se(SE_BAD);
            }
        } else {
            moveCursor();
        }
        break;
    }
    case M_WAZA_FILL:
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded() && m_waza != nullptr) {
            m_waza->pageCount = 0;
            static stHissatsuWazaData data;
            // m_def was filled in M_STATUS_LOAD, and its face texture is still held, because only
            // M_STATUS_CLOSE frees it.
            data.init(&m_def, true);
            m_waza->registPage(&data);
            m_waza->ot = m_layer + 21;
            m_waza->setPage2(0);
            m_waza->setOpen(true);
            m_flags |= F_WAZA;
            m_mode.lNextMode = M_WAZA;
        } else if (m_waza == nullptr) {
            m_mode.lNextMode = M_STATUS;
        }
        break;
    case M_WAZA:
        HelpBar_SetTextID(m_waza->help(0));
        m_waza->exec();
        if (!first && !m_waza->isOpen()) m_mode.lNextMode = M_WAZA_END;
        break;
    case M_WAZA_END:
        m_flags &= ~F_WAZA;
        m_mode.lNextMode = M_STATUS;
        break;
    case M_STATUS_WAIT:
        // Lets loads already under way finish before the face texture is registered in the next
        // mode.
        if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) m_mode.lNextMode = M_STATUS_LOAD;
        break;
    case M_STATUS_LOAD:
        if (first) {
            const PLAYER_DEF* d = GetPlayerDefMaster(m_shownPlayer);
            // Works on a copy, because serial is overwritten below with the handle of the loaded
            // face and the master definition must keep its own value.
            if (d != nullptr) m_def = *d;
            m_faceLoaded = m_def.face_tex.get() > 0 ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(m_def.face_tex.get(), -1) : -1;
            m_def.serial = m_faceLoaded;
            m_statusSide = (m_flags & F_CHOOSE) ? 0 : 1;
            if (m_status != nullptr) {
                m_status->pageCount = 0;
                m_status->ot = m_layer + 21;
                stStatusData data{};
                data.init(&m_def, 1);
                m_status->registPage(&data);
                m_status->initPage(0, true);
                m_status->setArrowDraw(false);
            }
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        } else if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
            m_mode.lNextMode = m_status != nullptr ? M_STATUS : M_MAIN;
        }
        break;
    case M_STATUS:
        if (first) {
            m_flags |= F_STATUS;
            m_status->setWindowAnm(0, false);
        } else if (m_status->winAnm == 0 && m_status->isWindowAnmEnd()) {
            m_status->setWindowAnm(1, false);
        } else if (m_status->winAnm == 1) {
            if (IsButtonPushed_Cancel(0)) {
                se(SE_CANCEL);
                m_mode.lNextMode = M_STATUS_CLOSE;
            } else if (IsButtonPushed_OK(0)) {
                se(SE_OK);
                m_mode.lNextMode = M_STATUS_TO_WAZA;
            }
        }
        break;
    case M_STATUS_CLOSE:
    case M_STATUS_TO_WAZA:
        if (first) m_status->setWindowAnm(2, false);
        else if (m_status->isWindowAnmEnd()) {
            m_flags &= ~F_STATUS;
            if (m_mode.lMode == M_STATUS_CLOSE) {
                // The face is freed only on the way back to M_MAIN. The way to the waza window
                // keeps it, since M_WAZA_END returns to M_STATUS without loading again.
                if (m_faceLoaded >= 0) NSClubroomMenu::ChildMenu_TexFree(m_faceLoaded);
                m_faceLoaded = -1;
                m_mode.lNextMode = M_MAIN;
            } else {
                m_mode.lNextMode = M_WAZA_FILL;
            }
        }
        break;
    case M_LEAVE: {
        ClubroomManager* m = ClubroomManager::getInstance();
        // Waits for the actors as well as the animation, so the menu doesn't report its end while
        // a changed character is still loading.
        if (slot_done(G_TEAM) && (m == nullptr || m->isAllActorLoaded())) {
            for (int i = 0; i < 16; i++) {
                const s32 f = team().member[i].flags.get();
                // Flag 0x8 belongs to slot 0 alone; setting it here once makes up for all the
                // swaps of the visit. The other flags are kept.
                team().member[i].flags = i == 0 ? f | 0x8 : f & ~0x8;
            }
            m_mode.lNextMode = M_IDLE;
            // Returned on one frame only, as the next update() goes to M_IDLE.
            result = -1;
        }
        break;
    }
    case M_WAIT_ACTORS: {
        ClubroomManager* m = ClubroomManager::getInstance();
        if (!first && (m == nullptr || m->isAllActorLoaded())) m_mode.lNextMode = M_MAIN;
        break;
    }
    default: break;
    }
    if (m_mode.lMode == M_MAIN || m_mode.lMode == M_STATUS || m_mode.lMode == M_WAZA) setHelp();
    if (sprites) {
        const bool choosing = (m_flags & F_CHOOSE) != 0;
        // The mask of Draw() lies at m_layer + 10. The side in use is put at + 11, above it, and
        // the other at + 0. Panels draw up to 3 layers above their own, so the side not in use
        // ends at + 3 and is darkened completely.
        s->SSM_SSA_SetOT(G_TEAM, choosing ? m_layer : m_layer + 11);
        s->SSM_SSA_SetOT(G_LIST, choosing ? m_layer + 11 : m_layer);
        for (int g : {G_HEADER, G_ARROW}) s->SSM_SSA_SetOT(g, choosing ? m_layer + 14 : m_layer + 3);
        s->SSM_Exec(32, 0);
    }
    if ((m_flags & F_STATUS) && m_status != nullptr) m_status->exec();
    return result;
}

// ---- drawing ----

void CClubroomMenuTeamOrganize::Draw() {
    if (m_mode.lMode == M_IDLE) return;
    if (m_mode.lMode == M_WAZA && m_waza != nullptr) m_waza->draw();
    // The status window and its mask use + 21 and + 20, above everything the two panels draw (at
    // most + 14).
    if (m_flags & F_STATUS) disp_bmask(m_layer + 20, 0x40000000u, 0, 0, 852, 480);
    else if (m_flags & (F_CHOOSE | F_SWAP)) disp_bmask(m_layer + 10, 0x40000000u, 0, 0, 852, 480);
    if (m_spr[0] != nullptr && m_spr[0]->HasParts()) m_spr[0]->Draw();
    if ((m_flags & F_STATUS) && m_status != nullptr) m_status->draw();
}

void CClubroomMenuTeamOrganize::drawSlot(int player, int x, int y, int layer, u8 alpha, bool mark) {
    const PLAYER_DEF* d = player > 0 ? GetPlayerDefMaster(player) : nullptr;
    const u32 base = d != nullptr ? u32(GameParam(242)) : 0x26000000u;
    const u32 frame = d != nullptr ? u32(GameParam(243)) : 0x80000000u;
    // Replaces the top byte and keeps the colour: 0x80123456 with alpha 0x28 becomes 0x28123456.
    // The alpha already in the frame and base colours therefore has no effect.
    auto tint = [alpha](u32 col) { return (col & 0x00FFFFFFu) | (u32(alpha) << 24); };
    disp_bmask(layer, tint(frame), x, y, kPlate, kPlate);
    disp_bmask(layer, tint(base), x + 2, y + 2, kPlate - 4, kPlate - 4);
    if (d == nullptr) return;
    const int sx = UtilityKit::PartTextX(x);  // the face and the mark go without the sprite layer's move
    const int page = _stTeamFaceTex::getTexpageFromTeam(d->team_id.get());
    const int cut = d->param_row.get();
    // Each face is made of two cuts, 28 entries apart and drawn at the same spot. Testing the
    // higher index covers both.
    if (page >= 0 && m_cut[1] != nullptr && cut >= 0 && u32(cut + 28) < m_cutNum[1]) {
        for (int k : {0, 28}) {
            PRIM_SPR p{};
            make_sprtprim(&m_cut[1][cut + k], &p, sx + 4, y + 4, 0, 1.0f);
            p.tex = s16(page);
            p.layer = s16(layer + 1);
            p.pos[1][0] = p.pos[1][1] = kPlate - 8;
            p.col = 0x00808080u | (u32(alpha) << 24);
            klvSetSprt(&p);
        }
    }
    if (mark) {
        const int page0 = TEXGetTPageToFlab(kMarkLabel);
        if (page0 >= 0) {
            PRIM_SPR p{};
            p.tex = s16(page0), p.layer = s16(layer + 2);
            p.pos[0][0] = s16(sx + kPlate - 18), p.pos[0][1] = s16(y), p.pos[1][0] = p.pos[1][1] = 18;
            p.uv[1][0] = p.uv[1][1] = 18 * 16;
            p.col = 0x80808080u;
            klvSetSprt(&p);
        }
    }
}

void CClubroomMenuTeamOrganize::drawNamePanel(const char* name, int emblem, int x, int y, int layer) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 26), name);
    disp_zenRect_ot(text, UtilityKit::PartTextX(x), y, 4 * (kPlate + 8), 80, layer + 1);
    // Emblem ids count from 1 and cuts from 0, so emblem 1 uses cut 0; 0 and -1 draw none.
    if (emblem > 0 && m_cut[0] != nullptr && u32(emblem - 1) < m_cutNum[0]) {
        PRIM_SPR p{};
        make_sprtprim(&m_cut[0][emblem - 1], &p, UtilityKit::PartTextX(x) - 8, y - 4, 0, 1.0f);
        p.tex = s16(m_tex[15]);
        p.layer = s16(layer + 1);
        klvSetSprt(&p);
    }
}

void CClubroomMenuTeamOrganize::drawTeam(int x, int y, int layer) {
    drawNamePanel(g_Savedata_Usr.team_name, g_Savedata_Usr.emblem.get(), x, y - 34, layer);
    for (int s = 0; s < 16; s++) {
        // Four to a row, each plate 56 wide with a gap of 8: slot 6 is in column 2 of row 1, at x
        // + 128, y + 64.
        const int px = x + (s % 4) * (kPlate + 8), py = y + (s / 4) * (kPlate + 8);
        drawSlot(occupied(s) ? s32(team().member[s].player.get()) : 0, px, py, layer, 0x80, s == 0);
        if (s == m_teamCursor && !(m_flags & F_CHOOSE)) MenuCsrPointer_SetRollover(0, layer + 3, px, py);
        // Both are -1 when nothing is pending, so no slot matches then.
        if (s == m_chosen || s == m_swapFrom) disp_bmask(layer + 3, 0x50F0C040u, px - 3, py - 3, kPlate + 6, kPlate + 6);
    }
}

void CClubroomMenuTeamOrganize::drawList(int x, int y, int layer) {
    const MENU_TP_DATA::TeamOrgData* org = MENU_TP_DATA::GetTeamOrgData(m_source);
    const char* name = org != nullptr ? MatchSetting_GetDefTeamName(org->team) : "";
    drawNamePanel(name != nullptr ? name : "", source_emblem(m_source), x, y - 34, layer);
    CSSManager* s = static_cast<CSSManager*>(m_spr[0]);
    if (s != nullptr && s->HasParts()) {
        // Header and arrows are sprite groups of their own, so they are moved every frame to where
        // the list panel is drawn.
        s->SSM_SSA_SetOffset(G_HEADER, x, y - 34);
        s->SSM_SSA_SetOffset(G_ARROW, x, y - 34);
    }
    for (int i = 0; i < kPerPage; i++) {
        const ListEntry* e = listEntry(i);
        const int px = x + (i % 4) * (kPlate + 8), py = y + (i / 4) * (kPlate + 8);
        // Players who can't be taken are drawn faint. A place without an entry still gets its
        // empty plate at full alpha, so the grid keeps its shape on a short page.
        drawSlot(e != nullptr ? e->id : 0, px, py, layer, e != nullptr && e->state != 0 ? 0x28 : 0x80, false);
        if ((m_flags & F_CHOOSE) && i == m_listCursor) MenuCsrPointer_SetRollover(0, layer + 3, px, py);
    }
}

void CClubroomMenuTeamOrganize::drawParam(int player, int x, int y, int layer) {
    const SAVEDATA_PLAYER* p = player > 0 ? Savedata_getPlayerData(player) : nullptr;
    if (p == nullptr) return;
    const int tx = UtilityKit::PartTextX(x);
    char text[32];
    std::snprintf(text, sizeof text, MESSGet(1, 397), int(p->param[1]));
    disp_zen_ot(text, tx, y, 70, layer + 1);
    // Byte offsets into the player's record, in the order in which the six ranks are shown from
    // left to right.
    static constexpr int kAt[6] = {10, 14, 18, 16, 20, 12};
    const u8* raw = reinterpret_cast<const u8*>(p);
    for (int i = 0; i < 6; i++) {
        static const char* const kRank[6] = {"E", "D", "C", "B", "A", "S"};
        disp_zen_ot(kRank[MI_cnv_param2rank(raw[kAt[i]])], tx + i * 24, y + 24, 70, layer + 1);
    }
    const int cells = GetAwakeMaxLV(player);
    // One cell for each level the player can reach, the reached ones in gold: with a maximum of 5
    // and a level of 2, cells 0 and 1 are gold and 2 to 4 grey.
    for (int i = 0; i < cells; i++)
        disp_bmask(layer + 1, i < p->awake_lv.get() ? 0x80F0C040u : 0x80404040u, x + i * 16, y + 50, 12, 8);
}

void CClubroomMenuTeamOrganize::Term() {
    // Init() created this as a CSSManager, so it is deleted as one. The cleared pointer makes
    // PreExec(), Exec() and Draw() leave out the sprites from here on.
    delete static_cast<CSSManager*>(m_spr[0]);
    m_spr[0] = nullptr;
    if (m_waza != nullptr) m_waza->termSS();
    m_waza = nullptr;
    m_status = nullptr;
}
