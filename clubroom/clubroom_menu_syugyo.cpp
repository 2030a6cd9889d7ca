// The training journey: course states, greeting, member select with the line-up editor, the pay
// window, the member view and call-back of a running journey, and the collection of an ended one.
#include "clubroom/clubroom_menu_syugyo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_actor.h"
#include "clubroom/clubroom_menu_selKantoku.h"
#include "clubroom/clubroom_menu_siai.h"
#include "clubroom/clubroom_menu_team.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/Result.h"
#include "match/matchinfo.h"
#include "menu/MenuKizunaTask.h"
#include "ui/ClubroomComment.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

using EM = ClubroomEventManager;

namespace {

// Upper end of the id scans: AvailableMembers and _CreatePlayerList both run from 1 up to and
// including this value, so an id above it would be neither counted nor listed.
constexpr int kJourneyPlayers = 411;
// Greeting sets this saved flag the first time it runs, which is why the two FIRST lines are said
// once per save.
constexpr int kJourneyFirstVisit = 2108;
constexpr int kJourneyKizunaEvent = 128;
constexpr int kJourneyScript = 40097;

stClubroomComment s_journeyComment;
PLAYER_DEF s_journeyStatusDef;
// Loaded by registAsync when it is null. term sets it back to null, so the next registAsync loads
// the script again.
COMMENT_DATA* s_journeyScript = nullptr;

// Parameters that belong to a course come in runs of five, one per course: 98 members needed, 103
// cost, 108 duration, 113, 118 and 123 the three reward bases. Course 2 therefore costs parameter
// 105.
int journey_param(int i) { return EM::getRoomParam(i); }
SV_ROOM_SYUGYO& journey_slot(int k) { return g_Savedata_Usr.syugyo[k]; }
bool journey_away(int s) { return EM::isSyugyoLeaveState(s); }
// Saved player of line-up place s, from 0 to 15. The callers take a value of zero or below as an
// empty place.
s32 journey_lineup(int s) { return s32(g_Savedata_Usr.team.member[s].player.get()); }

// Whether a player is a member of any running or ended journey.
bool journey_member_away(s32 id) {
    // States are tested first because a course that is not away may still hold old ids in its
    // member array; those must not block a player.
    for (int k = 0; k < ClubroomMenuSyugyo::kCourses; k++) {
        if (!journey_away(journey_slot(k).state.get())) continue;
        for (const be<s32>& m : journey_slot(k).member)
            if (m.get() == id && ClubroomMenuSyugyo::IsMember(id)) return true;
    }
    return false;
}

bool journey_in_lineup(s32 id) {
    for (int s = 0; s < 16; s++)
        if (journey_lineup(s) == id) return true;
    return false;
}

bool journey_pad(int bits, UtilityKit::PADSTATE st) { return UtilityKit::isPad(0, bits, st); }

}  // namespace

// ---- rules ----

int ClubroomMenuSyugyo::AvailableMembers() {
    // Counts the players who could stand in for someone: those with flag 2, minus the filled
    // line-up places, minus the members of away courses. With 30 flagged, 16 in the line-up and 3
    // on a journey the result is 11. Line-up members may be chosen for a journey, but each one
    // needs a replacement from this number.
    int n = 0;
    // The flag check's result is added as it stands, so the count relies on it being 0 or 1.
    for (int id = 1; id <= kJourneyPlayers; id++) n += Savedata_ChkPlayerFlag(id, 2);
    for (int s = 0; s < 16; s++) n -= journey_lineup(s) > 0;
    for (int k = 0; k < kCourses; k++) {
        if (!journey_away(journey_slot(k).state.get())) continue;
        for (const be<s32>& m : journey_slot(k).member) n -= IsMember(m.get());
    }
    return n;
}

// Moves the valid members to the front in their old order and fills the rest with 0, so that later
// code can treat the array as a packed list. If 0 does not pass IsMember, 12, 0, 7 becomes 12, 7,
// 0. A course number out of range is ignored.
void ClubroomMenuSyugyo::PackSlot(int k) {
    if (k < 0 || k >= kCourses) return;
    // The ids are gathered in a buffer first, because the second loop writes over the same array
    // the first one reads.
    s32 ids[kMembers];
    int n = 0;
    for (const be<s32>& m : journey_slot(k).member)
        if (IsMember(m.get())) ids[n++] = m.get();
    for (int i = 0; i < kMembers; i++) journey_slot(k).member[i] = i < n ? ids[i] : 0;
}

// Chooses the labels to be said on entry and returns how many were written, at most two. The order
// of the tests is the priority: first visit, then the bond event, then the journeys' states, then
// an ordinary greeting. Each label must fit in 16 bytes with its terminator, or snprintf cuts it.
int ClubroomMenuSyugyo::Greeting(char out[kQueue][16]) {
    int n = 0;
    auto put = [&](const char* l) { std::snprintf(out[n++], 16, "%s", l); };
    int top = 0;
    // The highest state wins, so one ended course (2) is announced even while others are still
    // running (1).
    for (int k = 0; k < kCourses; k++) top = std::max(top, int(journey_slot(k).state.get()));
    if (!Savedata_ChkFlag(kJourneyFirstVisit)) {
        Savedata_SetFlag(kJourneyFirstVisit, true);
        put("FIRST00");
        put("FIRST01");
    } else if (EM::isEventFlag(kJourneyKizunaEvent)) {
        char l[16];
        std::snprintf(l, sizeof l, "IN_KIZUNA%02d", klvRndi(0, 2));
        put(l);
    } else if (top == 1) {
        put("IN_NOW");
    } else if (top == 2) {
        put("IN_END");
    } else {
        char l[16];
        std::snprintf(l, sizeof l, "IN_NORM%02d", klvRndi(0, 2));
        put(l);
    }
    // Cleared whichever branch was taken, so the event affects one greeting at most. On a first
    // visit it is dropped without its own line.
    EM::clrEventFlag(kJourneyKizunaEvent);
    return n;
}

// Pays out an ended journey by presenting it as a match result: the members become temporary
// players, their gains go into match_setting, and the result code collects them. The journey's
// record has to stay intact until the bonus counters have been read, so resetSyugyo comes near the
// end.
void ClubroomMenuSyugyo::Collect(int k) {
    if (k < 0 || k >= kCourses) return;
    PackSlot(k);
    // Clears the temporary definitions first, so that players left from an earlier use do not
    // stand behind the members copied below.
    UtilityKit::getPlayerDefAddrTempAllClr(0);
    int n = 0;
    for (const be<s32>& m : journey_slot(k).member) {
        const PLAYER_DEF* d = IsMember(m.get()) ? GetPlayerDefMaster(m.get()) : nullptr;
        // n grows only when a definition is really copied, so a member without master data leaves
        // no gap and the temporary places run from 0 to n - 1.
        PLAYER_DEF* t = d != nullptr && n < kMembers ? UtilityKit::getPlayerDefAddrTemp(n, 0) : nullptr;
        if (t == nullptr) continue;
        *t = *d;
        // entry_no is the same index as the player's row in match_setting.result[0], which ties
        // each temporary player to the gains written below.
        t->entry_no = n++;
    }
    // Must come before the two bonus values are stored further down, or it would wipe them.
    MatchSetting_ResetResultExpBonus();
    const s32 M = journey_slot(k).bonus[0].get(), T = journey_slot(k).bonus[1].get();
    const s32 A = journey_param(113 + k), B = journey_param(118 + k), C = journey_param(123 + k);
    // The whole side is cleared, since rows from n upward are not written below and would
    // otherwise keep the gains of an earlier match.
    for (MATCH_PLAYER_RESULT& r : match_setting.result[0]) r = MATCH_PLAYER_RESULT{};
    for (int i = 0; i < n; i++) {
        MATCH_PLAYER_RESULT& r = match_setting.result[0][i];
        // The bonus is capped at the base, so the gain is at most twice A. With A = 100, M = 3, T
        // = 1 and factors 20 and 10 the bonus is 70 and the gain 170; with M = 6 the bonus would
        // be 130, is cut to 100, and the gain is 200.
        r.tp_exp = s16(A + std::min(A, M * journey_param(128) + T * journey_param(131)));
        r.awake_exp = s16(C);
        // A player's entry for himself stays 0; the others each get the base B.
        for (int j = 0; j < n; j++) r.kizuna_exp[j] = s16(j == i ? 0 : B);
    }
    // Unlike the first gain, which has its bonus added in, these two bonuses are passed on
    // separately. Each is capped at its own base, B or C.
    match_setting.result_exp_bonus[0] = std::min(B, M * journey_param(129) + T * journey_param(132));
    match_setting.result_exp_bonus[1] = std::min(C, M * journey_param(130) + T * journey_param(133));
    g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() | 0x200u;
    Result_CollectPlayerResult(0, UtilityKit::getPlayerDefAddrTemp(0, 0));
    // Frees the course once everything has been handed over. The mode request after it is left out
    // when there is no room manager.
    EM::resetSyugyo(k);
    if (ClubroomManager* room = ClubroomManager::getInstance()) room->reqMode(53);
}

// ---- course select ----

void ClubroomMenuSyugyo::_task_CourseSelectIn() {
    // Called before the states are copied, so that what it changes in the save is what the board
    // shows. Every course's state, time left and selectability are then cached in m_state,
    // m_restH, m_restM and m_sel, and need this method again after a journey starts, ends or is
    // called back.
    EM::updateSyugyoState();
    const int avail = AvailableMembers();
    const long points = Savedata_GetVelkorPoint();
    for (int k = 0; k < kCourses; k++) {
        m_state[k] = journey_slot(k).state.get();
        EM::getSyugyoRestTime(&journey_slot(k), &m_restH[k], &m_restM[k]);
        // A running or ended course can be entered whatever the balance or roster, since viewing
        // and collecting cost nothing. For a free one the member shortage is tested first and is
        // the reason given when points are short too.
        if (journey_away(m_state[k])) m_sel[k] = SEL_OK;
        else if (avail < journey_param(98 + k)) m_sel[k] = SEL_LACK_MEMBER;
        else if (points < journey_param(103 + k)) m_sel[k] = SEL_LACK_POINT;
        else m_sel[k] = SEL_OK;
    }
}

// Grades one reward base of a course, with kind from 0 to 2 choosing the run of parameters. With
// limits of 100 and 200, a base of 50 gives 1, 150 gives 2 and 200 gives 3. A base of zero or
// below, or an index out of range, gives 0.
int ClubroomMenuSyugyo::RewardStars(int k, int kind) {
    if (k < 0 || k >= kCourses || kind < 0 || kind > 2) return 0;
    const int base = journey_param(113 + 5 * kind + k);
    if (base <= 0) return 0;
    if (base >= journey_param(137 + kind)) return 3;
    return base >= journey_param(134 + kind) ? 2 : 1;
}

// Script label for the comment on a course. The shortage labels come first, which hides no running
// or ended course because those are marked SEL_OK. The ordinary labels are buffers inside this
// object, filled by init.
const char* ClubroomMenuSyugyo::CourseLabel(int k) const {
    if (k < 0 || k >= kCourses) return "";
    if (m_sel[k] == SEL_LACK_POINT) return "CSR_LACK_P";
    if (m_sel[k] == SEL_LACK_MEMBER) return "CSR_LACK_MEMBER";
    if (m_state[k] == 1) return "CSR_NOW";
    if (m_state[k] == 2) return "CSR_END";
    return m_courseLabel[k];
}

// ---- the player list ----

bool ClubroomMenuSyugyo::_CreatePlayerList(int team, int dir, bool skipOwn, bool testOnly) {
    // Looks from the given team in the given direction for the next team with at least one
    // listable player, and makes it the current list. Team 0 is the saved line-up and team t above
    // 0 is organisation entry t - 1. Passing -1 with direction 1 begins the search at team 0. It
    // returns false and leaves the list as it was when nothing is found.
    dir = dir < 0 ? -1 : 1;
    for (int step = 1; step <= kTeams; step++) {
        // The second addition and modulo keep the result positive: from team 0 backwards, -1
        // becomes kTeams - 1, the last team.
        const int t = ((team + dir * step) % kTeams + kTeams) % kTeams;
        // Back at the starting team means that no other one qualifies. A start of -1 is never met,
        // so in that case all kTeams teams are tried.
        if (t == team) break;
        if (skipOwn && t == 0) continue;
        s32 ids[kList] = {};
        int count = 0;
        if (t == 0) {
            for (int s = 0; s < 16; s++)
                if (journey_lineup(s) > 0) ids[count++] = journey_lineup(s);
        } else {
            const MENU_TP_DATA::TeamOrgData* org = MENU_TP_DATA::GetTeamOrgData(t - 1);
            if (org == nullptr) continue;
            // Players are first set down at their entry number so that the list follows the team's
            // own order, not the order of ids.
            s32 placed[kList] = {};
            for (int id = 1; id <= kJourneyPlayers; id++) {
                const PLAYER_DEF* d = GetPlayerDefMaster(id);
                if (d == nullptr || !Savedata_ChkPlayerFlag(id, 2) || d->team_id.get() != org->team) continue;
                int at = d->entry_no.get();
                // A number that is out of range or already used sends the player to the first free
                // place, so two players with the same number both appear. When no place is left
                // the player is not listed.
                if (at < 0 || at >= kList || placed[at] != 0) {
                    at = 0;
                    while (at < kList && placed[at] != 0) at++;
                }
                if (at < kList) placed[at] = id;
            }
            // Closes the gaps left by entry numbers with no available player, since the list must
            // be filled from the front for the page count to be right.
            for (s32 id : placed)
                if (id != 0) ids[count++] = id;
        }
        if (count == 0) continue;
        // A test call stops here, before the first member is changed, so it can be used while
        // another list is on screen.
        if (testOnly) return true;
        m_team = t;
        m_entryNum = count;
        for (int i = 0; i < kList; i++) {
            m_entryId[i] = i < count ? ids[i] : 0;
            m_entry[i] = i < count ? GetPlayerDefMaster(ids[i]) : nullptr;
            m_entrySel[i] = 0;
        }
        // Rounds up to pages of 16: 16 players need one page, 17 need two. count is at least 1
        // here.
        m_pages = (count - 1) / 16 + 1;
        // Going backwards enters the team at its last page, so that paging left then right
        // retraces the same pages.
        m_page = dir < 0 ? m_pages - 1 : 0;
        return true;
    }
    return false;
}

// Works out again which listed players can be picked. It must run after each change to the list,
// to m_chosen or to m_new, because DecideMember and DecideEditor rely on m_entrySel. Outside the
// line-up mode a line-up player stays free to be sent. Empty cells are also ENTRY_FREE, so the
// callers test the id as well.
void ClubroomMenuSyugyo::_UpdatePlayerListCanSelect(bool lineUpMode) {
    for (int i = 0; i < kList; i++) {
        const s32 id = m_entryId[i];
        int s = ENTRY_FREE;
        if (id > 0) {
            // A replacement just picked is only in m_new until StartJourney writes it to the save,
            // so the saved line-up alone would let the same player be placed twice.
            const bool placed = std::find(m_new, m_new + kMembers, id) != m_new + kMembers;
            if (lineUpMode && (journey_in_lineup(id) || placed)) s = ENTRY_LINEUP;
            else if (std::find(m_chosen, m_chosen + m_chosenNum, id) != m_chosen + m_chosenNum) s = ENTRY_TAKEN;
            else if (journey_member_away(id)) s = ENTRY_TAKEN;
        }
        m_entrySel[i] = s;
    }
}

// Turns a page within the team, or goes to the neighbouring team when there is no further page in
// that direction. On page 2 of 3 a right turn shows page 3, and the next one shows page 1 of the
// following team. The editor passes skipOwn, as the line-up cannot replace its own members.
void ClubroomMenuSyugyo::TurnPage(int dir) {
    const bool edge = m_pages == 1 || (dir < 0 && m_page == 0) || (dir > 0 && m_page == m_pages - 1);
    if (!edge) {
        m_page += dir < 0 ? -1 : 1;
    } else if (m_teamSwitch) {
        _CreatePlayerList(m_team, dir, m_editor != 0, false);
    }
    _UpdatePlayerListCanSelect(m_editor != 0);
    SNDSePlay(255, 128, 128);
}

// Adds the player in a grid cell to the chosen list. Cell 3 on the second page is entry 16 + 3 =
// 19. The tab row's negative cursor values, empty cells, players already taken and a full list are
// refused with the error sound, and the list stays as it was.
bool ClubroomMenuSyugyo::DecideMember(int cell) {
    const int i = m_page * 16 + cell;
    // The bounds are tested before m_entryId is read, so a negative cell never reaches the array.
    if (cell < 0 || cell > 15 || i >= kList || m_entryId[i] <= 0 || m_chosenNum >= m_required ||
        m_entrySel[i] != ENTRY_FREE) {
        SNDSeSysBAD(-1);
        return false;
    }
    m_chosen[m_chosenNum++] = m_entryId[i];
    m_full = m_chosenNum >= m_required;
    _UpdatePlayerListCanSelect(false);
    SNDSeSysOK(-1);
    return true;
}

// Takes one player out and closes the gap, keeping the order: 5, 8, 9 with cell 1 becomes 5, 9.
// The freed last place is set to 0 and the player becomes selectable again in the grid.
bool ClubroomMenuSyugyo::RemoveChosen(int cell) {
    if (cell < 0 || cell >= m_chosenNum) {
        SNDSeSysBAD(-1);
        return false;
    }
    // The target begins one place before the source, so this overlapping forward copy is allowed.
    std::copy(m_chosen + cell + 1, m_chosen + m_chosenNum, m_chosen + cell);
    m_chosen[--m_chosenNum] = 0;
    m_full = 0;
    _UpdatePlayerListCanSelect(false);
    return true;
}

// Takes a working copy of the line-up into m_old and m_new and marks with -1 the places whose
// players have been chosen for the journey. If place 4 holds player 21 and 21 is chosen, m_old[4]
// stays 21, m_new[4] becomes -1 and m_firstEmpty is 4. It returns whether a replacement is needed.
// StartJourney compares these arrays, so this has to run before paying.
bool ClubroomMenuSyugyo::_task_TeamOrgCheck() {
    bool empty = false;
    m_firstEmpty = -1;
    for (int s = 0; s < 16; s++) {
        m_old[s] = m_new[s] = journey_lineup(s);
        // A place that was empty from the start keeps its value and is not marked -1, so the
        // editor does not ask for a player there.
        if (std::find(m_chosen, m_chosen + m_chosenNum, m_old[s]) != m_chosen + m_chosenNum && m_old[s] > 0) {
            m_new[s] = -1;
            if (!empty) m_firstEmpty = s;
            empty = true;
        }
    }
    return empty;
}

// Puts the selected player into the first vacated place and then looks for the next one.
// m_firstEmpty is -1 once none is left, which memberLoop takes as the sign to ask for
// confirmation. Nothing is written to the save here.
bool ClubroomMenuSyugyo::DecideEditor(int cell) {
    const int i = m_page * 16 + cell;
    if (m_firstEmpty < 0 || cell < 0 || cell > 15 || i >= kList || m_entryId[i] <= 0 || m_entrySel[i] != ENTRY_FREE) {
        SNDSeSysBAD(-1);
        return false;
    }
    m_new[m_firstEmpty] = m_entryId[i];
    _UpdatePlayerListCanSelect(true);
    m_firstEmpty = -1;
    for (int s = 0; s < 16 && m_firstEmpty < 0; s++)
        if (m_new[s] == -1) m_firstEmpty = s;
    SNDSeSysOK(-1);
    return true;
}

// Undoes the replacements and vacates their places again. The comparison is enough because a
// replacement cannot equal the player it replaces: that one is still in the saved line-up, so the
// list marks him ENTRY_LINEUP.
void ClubroomMenuSyugyo::ClearReplacements() {
    m_firstEmpty = -1;
    for (int s = 0; s < 16; s++) {
        if (m_new[s] != m_old[s]) m_new[s] = -1;
        if (m_new[s] == -1 && m_firstEmpty < 0) m_firstEmpty = s;
    }
}

// Starts the journey and writes the line-up replacements to the save, returning how many places
// changed. The cost is only noted in m_pointChange; ApplyPoints takes it from the balance. A
// course that is out of range or not free returns 0 before anything is changed.
int ClubroomMenuSyugyo::StartJourney(int k) {
    if (k < 0 || k >= kCourses || journey_slot(k).state.get() != 0) return 0;
    m_pointChange = -journey_param(103 + k);
    // The duration holds two numbers in one parameter: 830 is passed on as 8 and 30.
    const int d = journey_param(108 + k);
    EM::setSyugyo(k, d / 100, d % 100);
    for (int i = 0; i < kMembers; i++) journey_slot(k).member[i] = i < m_chosenNum ? m_chosen[i] : 0;
    PackSlot(k);
    int reloads = 0;
    ClubroomManager* room = ClubroomManager::getInstance();
    for (int s = 0; s < 16; s++) {
        // Unchanged places and vacated places without a replacement are passed over. When no
        // line-up member was chosen, m_old equals m_new throughout and the loop changes nothing.
        if (!(m_old[s] > 0 && m_new[s] > 0 && m_old[s] != m_new[s])) continue;
        // The save is written before the record is read below, so the reload request carries the
        // new player's data and not the leaving one's.
        CLUBROOM_TEAMORG::setNewPlayer_toSaveData(s, m_new[s]);
        reloads++;
        // Actors in the room are indexed by line-up place. A missing actor skips the reload, but
        // the place has already been counted.
        ClubroomActor* a = room != nullptr ? room->getActor(s) : nullptr;
        if (a == nullptr) continue;
        const SV_TEAM_MEMBER& mem = g_Savedata_Usr.team.member[s];
        const s32 f = mem.flags.get();
        a->reqReLoad(s32(mem.player.get()), mem.number.get(), mem.body.get(), (f & 0x4) ? 1 : 0, (f & 0x2) ? 0 : 31);
    }
    // Six or more changes make PayGo show the loading ball if the actors are not ready yet; with
    // fewer, SCR_WAIT passes without it.
    m_reloadMany = reloads > 5;
    return reloads;
}

// Carries out the payment in the order the two steps need: StartJourney notes the cost, then
// ApplyPoints charges it. If the start is refused, no new cost is noted. The selection is then
// cleared and SCR_WAIT holds the menu until the room's actors are loaded.
void ClubroomMenuSyugyo::PayGo(int k) {
    StartJourney(k);
    ApplyPoints();
    m_chosenNum = 0, m_full = 0, m_editor = 0;
    ClubroomManager* room = ClubroomManager::getInstance();
    if (m_reloadMany && room != nullptr && !room->isAllActorLoaded()) {
        SavingInfo_StartBall(0, 0, m_ot[1] + 40, true);
        // Bit 8 remembers that the ball was started, so that the wait screen stops it only in that
        // case.
        m_drawFlag |= 8;
    }
    setScreen(SCR_WAIT);
}

// Applies the noted change once and clears it, so a second call changes nothing. The balance stops
// at 0: 500 with a change of -800 becomes 0.
void ClubroomMenuSyugyo::ApplyPoints() {
    Savedata_SetVelkorPoint(std::max(0L, Savedata_GetVelkorPoint() + m_pointChange));
    m_pointChange = 0;
}

// ---- life cycle ----

// ---- the course board ----

namespace {
constexpr unsigned long kLoop = SSA_WIDE | SSA_LOOP, kOnce = SSA_WIDE | SSA_KEEP;
// One file per animation: the counts in registAsync, 3+3+3+2+1+1+1+1, add up to these 15. A change
// to one needs a change to the other.
constexpr int kCrsFiles[15] = {33393, 33394, 33395, 33396, 33397, 33398, 33399, 33400,
                               33401, 33403, 33404, 33402, 33402, 33402, 33402};
constexpr int kCourseStep = 126;  // the buttons' spacing: all five inside a 4:3 screen
// Matches the member board's counts in registAsync, 3+3+2+3+1+3+2+1 = 18.
constexpr int kMbrFiles[18] = {33405, 33406, 33407, 33408, 33409, 33410, 33411, 33412, 33413,
                               33414, 33415, 33416, 33417, 33418, 33419, 33421, 33422, 33420};
// m_tex keeps the same order. setScreen takes its title pictures from the first three entries by
// position, while page() finds the others by their number, so those first three must stay in
// front.
constexpr s32 kJourneyTex[ClubroomMenuSyugyo::kTextures] = {
    30346, 30347, 30458, 30344, 30345, 30117, 30275, 30221, 30505, 30506, 30507, 30276, 30565,
    30566, 30570, 30571, 30424, 30509, 30667, 30544, 30543, 30217, 30218, 30490, 30293, 32522};

// A number through its message as the format (the board's text goes with its wide-laid part, so
// no 4:3 shift of its own).
void journey_number(char* out, size_t n, int format, int value) { std::snprintf(out, n, MESSGet(1, format), value); }

// A text at a part, moved by (dx, dy) pixels.
void journey_say(const PRIM_SPR& at, const char* text, int dx, int dy, int layer, f32 alpha) {
    // the part's corners in 1/16 pixels
    PRIM_SPR p = at;
    // Every corner moves by the same amount, so the part keeps its size; a shift of 60 pixels adds
    // 960.
    for (auto& c : p.pos) c[0] = s16(c[0] + 16 * dx), c[1] = s16(c[1] + 16 * dy);
    NSClubroomMenu::MenuPartText(text, layer, &p, 1, 80, alpha);
}

// The point balance; the course's title; a free course's cost; a running course's time left.
void journey_points(const PRIM_SPR& at, int dx, int dy, int layer, f32 alpha) {
    char num[80];
    journey_say(at, MESSGet(1, 4486), 0, 0, layer, alpha);
    journey_number(num, sizeof num, 4487, int(Savedata_GetVelkorPoint()));
    journey_say(at, num, dx, dy, layer, alpha);
}
void journey_title(const PRIM_SPR& at, int k, int layer, f32 alpha) {
    char line[160];
    std::snprintf(line, sizeof line, "%s%s", MESSGet(1, 4479), MESSGet(1, 4474 + k));
    journey_say(at, line, 0, 0, layer, alpha);
}
void journey_cost(const PRIM_SPR& at, int k, int dy, int layer, f32 alpha) {
    char num[80];
    journey_say(at, MESSGet(1, 4483), 0, dy, layer, alpha);
    journey_number(num, sizeof num, 4485, EM::getRoomParam(103 + k));
    journey_say(at, num, 60, dy, layer, alpha);
    journey_say(at, MESSGet(1, 4484), 200, dy, layer, alpha);
}
void journey_rest(const PRIM_SPR& at, int h, int m, int layer, f32 alpha) {
    char num[80];
    journey_say(at, MESSGet(1, 4488), 0, 0, layer, alpha);
    journey_number(num, sizeof num, 4490, h);
    journey_say(at, num, 60, 0, layer, alpha);
    journey_say(at, MESSGet(1, 4489), 90, 0, layer, alpha);
    journey_number(num, sizeof num, 4492, m);
    journey_say(at, num, 140, 0, layer, alpha);
    journey_say(at, MESSGet(1, 4491), 170, 0, layer, alpha);
}

// A four-corner picture moved along its page by du texels.
void journey_shift_uv(PRIM_SPR* p, int du) {
    // Coordinates are in sixteenths of a texel, hence the factor: a step of 32 texels adds 512. A
    // missing picture is left alone.
    if (p != nullptr)
        for (auto& c : p->uv) c[0] = s16(c[0] + 16 * du);
}

}  // namespace

// Called for the parts of a course button and, through the first two buttons, of the pay window's
// go and stop. The part's user data holds a kind and an argument. Returning 0 lets the part be
// drawn and 1 suppresses it, which is also how a part serves as a mere position for text.
int ClubroomMenuSyugyo::ButtonCB::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32 alpha,
                                                   PRIM_SPR* prim) {
    if (ud == nullptr || owner == nullptr) return 0;
    const int k = button, arg = ud->lRect[1];
    const bool known = k >= 0 && k < kCourses;
    switch (ud->lRect[0]) {
    case 30:
        NSClubroomMenu::MenuPartCut(prim, owner->m_courseCut.at(k));
        return known ? 0 : 1;
    // Argument 0 marks a running course (state 1) and argument 1 an ended one (state 2).
    case 31: return known && owner->m_state[k] == 1 + arg ? 0 : 1;
    // The other way round from the cases above: this part appears while the course cannot be
    // chosen.
    case 32: return enabled ? 1 : 0;
    case 33: {
        // The board carries parts for several member counts. The one whose argument equals the
        // course's required number is drawn, and only on a free course.
        if (!known || owner->m_state[k] != 0 || arg != value) return 1;
        if (prim == nullptr) return 0;
        // Greys the part but keeps the top byte of its colour, so a fade goes on working.
        prim->col = enabled ? prim->col : (prim->col & 0xFF000000u) | 0x00606060u;
        char line[16];
        std::snprintf(line, sizeof line, "%d", arg);
        NSClubroomMenu::MenuPartText(line, owner->m_ot[0] + 4, prim, 0, 100, alpha);
        return 0;
    }
    case 34:
        // the pay window's go (0) and stop (1)
        if (prim != nullptr) journey_say(*prim, MESSGet(1, 4504 + (arg != 0)), 0, 0, owner->m_ot[1] + 26, alpha);
        return 1;
    case 35: return owner->m_payCursor == arg ? 0 : 1;
    default: return 0;
    }
}

// Fills the course board for the course under the cursor. The text kinds write at the part's
// position and return 1 whether or not they had something to say, so the placeholder itself is not
// drawn.
int ClubroomMenuSyugyo::CSSMCrsCallbackFunc(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long,
                                            f32 alpha, PRIM_SPR* prim) {
    ClubroomMenuSyugyo* w = static_cast<ClubroomMenuSyugyo*>(user);
    if (ud == nullptr || w == nullptr || prim == nullptr) return 0;
    const int k = std::clamp(w->m_cursor, 0, kCourses - 1), arg = ud->lRect[1];
    const int layer = w->m_ot[0] + 2;
    // Copied so that the texts can be shifted from the original position without changing the
    // part.
    const PRIM_SPR at = *prim;
    char num[80];
    auto say = [&](const char* text, int dx) { journey_say(at, text, dx, 0, layer, alpha); };
    switch (ud->lRect[0]) {
    case 1:
        if (w->m_state[k] != 0) return 1;
        say(MESSGet(1, 4480), 0);
        // Shows the first half of the packed duration: 830 gives 8, and the remainder of 30 does
        // not appear on the board.
        journey_number(num, sizeof num, 4482, journey_param(108 + k) / 100);
        say(num, 60);
        say(MESSGet(1, 4481), 150);
        return 1;
    case 2:
        if (w->m_state[k] == 0) journey_cost(at, k, 0, layer, alpha);
        return 1;
    case 4: journey_title(at, k, layer, alpha); return 1;
    case 6: journey_points(at, 60, 26, layer, alpha); return 1;
    case 7:
        if (w->m_state[k] == 1) journey_rest(at, w->m_restH[k], w->m_restM[k], layer, alpha);
        return 1;
    case 10: return w->m_state[k] == 1 + arg ? 0 : 1;
    case 20: {
        // star 0 is the "none" part
        const int stars = RewardStars(k, arg), star = ud->lRect[2];
        // With two stars, parts 1 and 2 are drawn and part 3 is not; part 0 appears when the
        // rating is 0.
        return (star == 0 ? stars == 0 : stars >= star) ? 0 : 1;
    }
    default: return 0;
    }
}

// Which sprite group shows a course depends on the cursor, so the group's owner, course, enabled
// mark and number are assigned again after each move. setScreen also calls it on entering the
// course screen.
void ClubroomMenuSyugyo::RefreshButtons() {
    for (int b = 0; b < kCourses; b++) {
        const int slot = MenuWork_GetButtonSsaIdx(m_cursor, b);
        if (slot < 0 || slot >= kCourses) continue;
        ButtonCB& cb = m_button[slot];
        cb.owner = this;
        cb.button = b;
        cb.enabled = m_sel[b] == SEL_OK;
        cb.value = journey_param(98 + b);
        // The button groups begin at 3, after the board's first three. The offset follows the
        // course and not the group, so course 3 stands 3 * 126 = 378 pixels to the right whichever
        // group shows it.
        if (m_crs != nullptr) m_crs->SSM_SSA_SetOffset(3 + slot, b * kCourseStep, 0);
    }
}

// ---- the member board and the line-up window ----

namespace {
constexpr unsigned long kOut = SSA_WIDE;  // once, gone at its end
// Byte offsets into SAVEDATA_PLAYER, read through a byte pointer in the member callback. They
// depend on that structure's layout and must be changed with it.
constexpr int kRankAt[6] = {10, 14, 18, 16, 20, 12};  // the six parameters' bytes of a saved player
// The bit positions are the member board's group numbers: G_PAY = 32 is bit 5 and stands for group
// 5. showBoards shifts the mask by the group number and relies on this.
enum : unsigned { G_GRID = 1, G_SUM = 2, G_HEAD = 4, G_CHOSEN = 8, G_LIST = 16, G_PAY = 32, G_GO = 64, G_STOP = 128 };

// Shows or hides a group by its animations: with three, in then loop, out; with two, loop and out;
// with one, loop.
void journey_group(CSSManager* m, int g, int anims, bool show) {
    if (m == nullptr) return;
    if (show) {
        if (anims == 3) {
            m->SSM_PlaySsa(g, 0, kOnce);
            m->SSM_NextPlaySsa(g, 1, kLoop, -1);
        } else {
            m->SSM_PlaySsa(g, 0, kLoop);
        }
    } else if (anims >= 2 && g != 6) {
        m->SSM_PlaySsa(g, anims - 1, kOut);
    } else {
        m->SSM_EndSsa(g);
    }
}
}  // namespace

// Tells which groups of the member board belong to a screen. While the line-up editor is active
// the board gives way to the line-up window, so just the pay window's groups remain, and those
// only on SCR_PAY.
unsigned ClubroomMenuSyugyo::MemberGroups(int screen, bool editor, bool view) {
    switch (screen) {
    case SCR_MEMBER:
    case SCR_EDITOR:
    case SCR_EDITOR_CONFIRM: return editor ? 0 : G_GRID | G_SUM | G_HEAD | G_CHOSEN;
    case SCR_CHOSEN: return view ? G_SUM | G_HEAD | G_LIST : G_GRID | G_SUM | G_HEAD | G_CHOSEN | G_LIST;
    case SCR_VIEW:
    case SCR_CALLBACK: return G_SUM | G_HEAD | G_LIST;
    case SCR_PAY: return (editor ? 0 : G_GRID | G_SUM | G_HEAD | G_CHOSEN) | G_PAY | G_GO | G_STOP;
    default: return 0;
    }
}

// The value 3 has both of the line-up window's bits set: its two panels come and go together.
unsigned ClubroomMenuSyugyo::LineUpGroups(int screen, bool editor) {
    const bool shown = screen == SCR_MEMBER || screen == SCR_EDITOR || screen == SCR_EDITOR_CONFIRM || screen == SCR_PAY;
    return editor && shown ? 3 : 0;
}

// Compares the groups wanted now with those shown and touches the difference only, so calling it
// again for the same screen does not restart an animation. From member select (15) to the chosen
// list (31) the difference is 16, and group 4 alone comes in.
void ClubroomMenuSyugyo::showBoards() {
    // Must agree with the animation counts given to the member board in registAsync, since
    // journey_group takes the last one as the exit.
    static const int kAnims[8] = {3, 3, 2, 3, 1, 3, 2, 1};
    const unsigned mbr = MemberGroups(m_screen, m_editor != 0, m_viewMode != 0), org = LineUpGroups(m_screen, m_editor != 0);
    for (int g = 0; g < 8; g++)
        if (((mbr ^ m_mbrShown) >> g) & 1) journey_group(m_mbr, g, kAnims[g], (mbr >> g) & 1);
    for (int g = 0; g < 2; g++)
        if (((org ^ m_orgShown) >> g) & 1) journey_group(m_org, g, 3, (org >> g) & 1);
    m_mbrShown = mbr, m_orgShown = org;
}

// Finds a loaded texture by its number in kJourneyTex; -1 means the number is not in that table.
int ClubroomMenuSyugyo::page(int label) const {
    for (int t = 0; t < kTextures; t++)
        if (kJourneyTex[t] == label) return m_tex[t];
    return -1;
}

// Draws a frame with the face 8 pixels smaller and one layer above it, so that the frame shows as
// a border. A player who cannot be picked gets the low alpha 0x30 instead of 0x80.
void ClubroomMenuSyugyo::_DrawPlayerIcon(s32 player, int cx, int cy, int size, bool bright, int layer) const {
    const u32 a = bright ? 0x80u : 0x30u;
    NSClubroomMenu::MenuPic(page(30275), 1, 1, 56, 56, cx, cy, size, size, a << 24 | 0x808080u, layer);
    NSClubroomMenu::MenuPlayerFace(m_faceCut, player, cx, cy, size - 8, a, layer + 1);
}

// Fills the member board in all its uses: picking members, the chosen list, a running journey and
// the pay window. Positions arrive in sixteenths of a pixel. As on the course board, 0 draws the
// part and 1 drops it after any text or icon has been placed there.
int ClubroomMenuSyugyo::CSSMMbrCallbackFunc(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                            f32 alpha, PRIM_SPR* prim) {
    ClubroomMenuSyugyo* w = static_cast<ClubroomMenuSyugyo*>(user);
    if (ud == nullptr || w == nullptr) return 0;
    // Content goes one layer above its part; without a part, the board's first layer is the
    // starting point.
    const int arg = ud->lRect[1], layer = (prim != nullptr ? prim->layer : w->m_ot[1] + 5) + 1;
    const int k = std::clamp(w->m_cursor, 0, kCourses - 1);
    auto cell = [w](int c) {
        const int i = w->m_page * 16 + c;
        return c >= 0 && c < 16 && i < kList ? i : -1;
    };
    // the player the summary shows: the chosen list's or the grid's under the cursor
    s32 shown = 0;
    // The chosen list's cursor can stand on a place not filled yet, and the grid's on the tab row.
    // In both cases shown stays 0.
    if (w->m_screen == SCR_CHOSEN || w->m_viewMode) shown = w->m_chosenCursor < w->m_chosenNum ? w->m_chosen[w->m_chosenCursor] : 0;
    else if (cell(w->m_gridCursor) >= 0) shown = w->m_entryId[cell(w->m_gridCursor)];
    const SAVEDATA_PLAYER* sv = IsMember(shown) ? Savedata_getPlayerData(shown) : nullptr;
    char line[160];
    switch (ud->lRect[0]) {
    case 40: {
        const int i = cell(arg);
        if (i >= 0 && w->m_entryId[i] > 0)
            w->_DrawPlayerIcon(w->m_entryId[i], int(x / 16), int(y / 16), 50, w->m_entrySel[i] == ENTRY_FREE, layer);
        return 1;
    }
    case 41: {
        const MENU_TP_DATA::TeamOrgData* org = w->m_team > 0 ? MENU_TP_DATA::GetTeamOrgData(w->m_team - 1) : nullptr;
        if (arg == 1) {
            // Emblem numbers begin at 1 and the cut table at 0, so emblem 1 uses entry 0, and 0 or
            // -1 draws nothing.
            const int emblem = w->m_team == 0 ? g_Savedata_Usr.emblem.get() : org != nullptr ? MENU_TP_DATA::GetTeamOrgEmblemID(org) : -1;
            const KLV_TEXCUT* c = emblem > 0 ? w->m_emblemCut.at(emblem - 1) : nullptr;
            if (c != nullptr) NSClubroomMenu::MenuPic(w->page(32522), c->u.get(), c->v.get(), c->w.get(), c->h.get(), int(x / 16), int(y / 16), 28, 28,
                                          0x80808080u, layer);
            return 1;
        }
        const char* name = w->m_team == 0 ? g_Savedata_Usr.team_name : org != nullptr ? MatchSetting_GetDefTeamName(org->team) : "";
        std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), name != nullptr ? name : "");
        if (prim != nullptr) journey_say(*prim, line, 0, 0, layer, alpha);
        return 1;
    }
    case 42:
        if (sv == nullptr || prim == nullptr) return 1;
        if (arg == 0) {
            std::snprintf(line, sizeof line, MESSGet(1, 397), int(sv->param[1]));
            journey_say(*prim, line, 0, 0, layer, alpha);
            return 1;
        }
        if (arg < 1 || arg > 6) return 1;
        // The rank pictures lie side by side, 32 texels apart: rank 3 moves the window by 96. The
        // clamp keeps it within the six pictures.
        journey_shift_uv(prim, 32 * std::clamp(int(MI_cnv_param2rank(reinterpret_cast<const u8*>(sv)[kRankAt[arg - 1]])), 0, 5));
        return 0;
    case 43:
        // One part per awakening level. With a maximum of 5 and a level of 2, parts 0 and 1 are
        // drawn as they are, 2 to 4 use the neighbouring picture, and higher ones are left out.
        if (sv == nullptr || arg >= GetAwakeMaxLV(shown)) return 1;
        if (arg >= sv->awake_lv.get()) journey_shift_uv(prim, 32);
        return 0;
    case 44:
        // placed at the part like the board's other texts (the renderer's wide code would move it
        // a second time on 4:3)
        std::snprintf(line, sizeof line, "%s", MESSGet(1, w->m_viewMode ? 4499 : 4498));
        if (prim != nullptr) journey_say(*prim, line, 0, 0, layer, alpha);
        return 1;
    case 45:
        // a running journey's members are all there
        if (w->m_viewMode) return 1;
        if (w->m_full) std::snprintf(line, sizeof line, "%s", MESSGet(1, 4497));
        else journey_number(line, sizeof line, 4496, w->m_chosenNum);
        if (prim != nullptr) journey_say(*prim, line, 0, 0, layer, alpha);
        return 1;
    case 46:
        if (prim != nullptr) journey_points(*prim, 150, 0, layer, alpha);
        return 1;
    case 47:
        if (prim != nullptr) {
            journey_title(*prim, k, layer, alpha);
            journey_cost(*prim, k, 24, layer, alpha);
        }
        return 1;
    case 48:
        if (prim != nullptr) journey_say(*prim, MESSGet(1, HelpBar_UserText(4501, 0)), 0, 0, layer, alpha);
        return 1;
    case 49:
        // The chosen players come first, then empty frames up to the required number, so the
        // places still to be filled can be seen.
        if (arg < w->m_chosenNum) w->_DrawPlayerIcon(w->m_chosen[arg], int(x / 16), int(y / 16), 44, true, layer);
        else if (arg < w->m_required) NSClubroomMenu::MenuPic(w->page(30275), 1, 59, 44, 44, int(x / 16), int(y / 16), 44, 44, 0x80808080u, layer);
        return 1;
    case 50: return w->m_screen == SCR_MEMBER && w->m_gridCursor == arg ? 0 : 1;
    case 51:
        if (w->m_pages < 2 || prim == nullptr) return 1;
        std::snprintf(line, sizeof line, "%d/%d", w->m_page + 1, w->m_pages);
        journey_say(*prim, line, 0, 0, layer, alpha);
        return 1;
    case 52: return w->m_gridCursor < 0 ? 0 : 1;
    case 53: return (w->m_screen == SCR_CHOSEN || w->m_screen == SCR_VIEW) && w->m_chosenCursor == arg ? 0 : 1;
    // Drawn when TurnPage has somewhere to go, either another page or another team.
    case 54: return w->m_pages > 1 || w->m_teamSwitch ? 0 : 1;
    case 55:
        if (w->m_viewMode && prim != nullptr) journey_rest(*prim, w->m_restH[k], w->m_restM[k], layer, alpha);
        return 1;
    default: return 0;
    }
}

// The line-up window over the team organisation's panels: the 16 places (kind 1) with the new
// player, or the leaving one where the place is empty (bright, the first with the cursor), and the
// editor's list of replacements (kind 2); the panels' parameter places stay empty.
int ClubroomMenuSyugyo::CSSMOrgCallbackFunc(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                            f32 alpha, PRIM_SPR* prim) {
    ClubroomMenuSyugyo* w = static_cast<ClubroomMenuSyugyo*>(user);
    if (ud == nullptr || w == nullptr) return 0;
    const int kind = ud->lRect[0], layer = (prim != nullptr ? prim->layer : w->m_ot[1] + 5) + 1;
    // Kinds 3 and 4 are the panels' parameter places and are suppressed; other kinds are drawn
    // unchanged.
    if (kind != 1 && kind != 2) return kind == 3 || kind == 4 ? 1 : 0;
    const int x0 = int(x / 16), y0 = int(y / 16);
    const MENU_TP_DATA::TeamOrgData* org = w->m_team > 0 ? MENU_TP_DATA::GetTeamOrgData(w->m_team - 1) : nullptr;
    const char* name = kind == 1 ? g_Savedata_Usr.team_name : org != nullptr ? MatchSetting_GetDefTeamName(org->team) : "";
    char line[160];
    std::snprintf(line, sizeof line, "%s%s", MESSGet(0, 26), name != nullptr ? name : "");
    disp_zenRect_ot(line, UtilityKit::PartTextX(x0), y0 - 34, 256, 80, layer);
    if (kind == 2 && w->m_pages > 1) {
        std::snprintf(line, sizeof line, "%d/%d", w->m_page + 1, w->m_pages);
        disp_zen_ot(line, UtilityKit::PartTextX(x0 + 236), y0 - 34, 80, layer);
    }
    for (int s = 0; s < 16; s++) {
        // Four places per row, 64 pixels apart, measured to the icon's centre. Place 6 is in
        // column 2 of row 1, at x0 + 156 and y0 + 92.
        const int cx = x0 + (s % 4) * 64 + 28, cy = y0 + (s / 4) * 64 + 28;
        if (kind == 1) {
            // A vacated place holds -1, so the old player is shown there, and bright, until a
            // replacement has been picked.
            const s32 id = w->m_new[s] > 0 ? w->m_new[s] : w->m_old[s];
            if (id > 0) w->_DrawPlayerIcon(id, cx, cy, 56, w->m_new[s] == -1, layer);
            // The player cannot choose the place: the mark stands on m_firstEmpty, where
            // DecideEditor will put the next pick.
            if (s == w->m_firstEmpty) NSClubroomMenu::MenuPic(w->page(30293), 1, 1, 64, 64, cx, cy, 64, 64, u32(alpha * 128) << 24 | 0x808080u, layer + 2);
            continue;
        }
        const int i = w->m_page * 16 + s;
        if (i < kList && w->m_entryId[i] > 0) w->_DrawPlayerIcon(w->m_entryId[i], cx, cy, 56, w->m_entrySel[i] == ENTRY_FREE, layer);
        if (s == w->m_gridCursor) NSClubroomMenu::MenuPic(w->page(30293), 1, 1, 64, 64, cx, cy, 64, 64, u32(alpha * 128) << 24 | 0x808080u, layer + 2);
    }
    return 1;
}

// Stores the three base layers that the boards, windows and comment are offset from, and builds
// the ordinary course labels: course 2 gets CSR_NORM02.
void ClubroomMenuSyugyo::init(short ot0, short ot1, short ot2) {
    m_ot[0] = ot0, m_ot[1] = ot1, m_ot[2] = ot2;
    for (int k = 0; k < kCourses; k++) std::snprintf(m_courseLabel[k], 16, "%s%02d", "CSR_NORM", k);
}

void ClubroomMenuSyugyo::regist() {
    // The comment window is registered once until term clears the mark.
    if (m_registered) return;
    s_journeyComment.init(m_ot[2]);
    s_journeyComment.regist();
    m_registered = 1;
}

// Builds the three sprite managers and requests the textures. init must have run before it,
// because every layer here is an offset from m_ot.
void ClubroomMenuSyugyo::registAsync() {
    s_journeyComment.registAsync();
    // the board's files go in the visit's own load block, read again each visit
    delete m_crs;
    // Groups 0 to 2 are the board itself, and 3 to 7 the five buttons that RefreshButtons assigns
    // to courses.
    int counts[8] = {3, 3, 3, 2, 1, 1, 1, 1};
    m_crs = new CSSManager(8, counts);
    for (int f = 0; f < 15; f++) SSALoadSub(m_crs, f, kCrsFiles[f]);
    m_crs->SSM_CreateCallback(CSSMCrsCallbackFunc, this);
    for (int g = 0; g < 8; g++) m_crs->SSM_SSA_SetOT(g, m_ot[0] + (g < 2 ? 0 : g == 2 ? 1 : 3));
    for (int b = 0; b < kCourses; b++) {
        m_button[b].owner = this;
        m_crs->SSM_SetCallback(3 + b, &m_button[b]);
    }
    delete m_mbr;
    int mcounts[8] = {3, 3, 2, 3, 1, 3, 2, 1};
    m_mbr = new CSSManager(8, mcounts);
    for (int f = 0; f < 18; f++) SSALoadSub(m_mbr, f, kMbrFiles[f]);
    m_mbr->SSM_CreateCallback(CSSMMbrCallbackFunc, this);
    static const int kMbrOt[8] = {5, 14, 8, 8, 17, 23, 25, 25};
    for (int g = 0; g < 8; g++) m_mbr->SSM_SSA_SetOT(g, m_ot[1] + kMbrOt[g]);
    // The pay window borrows two of the course buttons' callbacks. This works because kinds 34 and
    // 35 read the part's argument and the owner's cursor, not the button's own course.
    m_mbr->SSM_SetCallback(6, &m_button[0]);
    m_mbr->SSM_SetCallback(7, &m_button[1]);
    delete m_org;
    static const int kOrgCounts[2] = {3, 3};
    m_org = NSClubroomMenu::MenuSpriteManager(2, kOrgCounts, 33209, CSSMOrgCallbackFunc, this);
    m_org->SSM_SSA_SetOT(0, m_ot[1] + 5);
    m_org->SSM_SSA_SetOT(1, m_ot[1] + 14);
    m_courseCut.load(30342);
    m_faceCut.load(31352);
    m_emblemCut.load(32525);
    for (int t = 0; t < kTextures; t++) m_tex[t] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kJourneyTex[t], -1);
    NSClubroomMenu::MenuTeamFaces(false);
    if (s_journeyScript == nullptr) s_journeyScript = ClubroomComment_Load(kJourneyScript);
    s_journeyComment.SetScript(s_journeyScript);
}

// Deletes the managers and clears their pointers, which run and draw test before use. The shown
// masks go back to 0 with them, or showBoards would believe the groups were still on screen in new
// managers.
void ClubroomMenuSyugyo::term() {
    delete m_popup;
    m_popup = nullptr;
    delete m_crs;
    m_crs = nullptr;
    delete m_mbr;
    m_mbr = nullptr;
    delete m_org;
    m_org = nullptr;
    m_mbrShown = m_orgShown = 0;
    m_faceCut = {}, m_emblemCut = {};
    // A button callback without an owner returns at once.
    for (ButtonCB& b : m_button) b.owner = nullptr;
    if (m_registered) s_journeyComment.term();
    m_registered = 0;
    s_journeyScript = nullptr;
}

stClubroomComment* ClubroomMenuSyugyo::commentWindow() { return &s_journeyComment; }

// The greeting's labels one after another, each once the line before has rested; then the
// comment follows the course under the cursor.
void ClubroomMenuSyugyo::talk() {
    stClubroomComment& c = s_journeyComment;
    // a closed window has nothing to finish
    if (!c.IsClosed() && !NSClubroomMenu::CommentRested(&c)) return;
    const char* label = nullptr;
    // Waiting greeting lines go first. After them a label is chosen only when the cursor differs
    // from the course last spoken about.
    if (m_queuePos < m_queueNum) {
        label = m_queue[m_queuePos++];
    } else if (m_talked != m_cursor) {
        label = CourseLabel(m_cursor);
    }
    if (label == nullptr) return;
    // The last greeting line counts as having covered the current course, so that line stays until
    // the cursor moves. With two lines queued, the first leaves m_talked at -1 and the second sets
    // it.
    if (m_queuePos >= m_queueNum) m_talked = m_cursor;
    if (c.IsClosed()) c.Open(1, false);
    // the running journeys' members and count
    int away = 0, running = 0;
    for (int k = 0; k < kCourses; k++) {
        // Ended journeys are left out: the two numbers given to the text cover state 1 only.
        if (journey_slot(k).state.get() != 1) continue;
        running++;
        for (const be<s32>& id : journey_slot(k).member) away += IsMember(id.get());
    }
    // Both arguments are set before the jump, so they are in place when the line starts.
    c.arg[0] = COMMENT_ARG{away, nullptr};
    c.arg[1] = COMMENT_ARG{running, nullptr};
    c.JumpName(label, 0);
}

// Resets the visit's state and enters the course screen. run calls it on the first frame, when the
// sprite managers should already exist; without them the animations are left out.
void ClubroomMenuSyugyo::open() {
    m_drawFlag = 0;
    if (m_crs != nullptr) {
        SSASetTPage(m_crs, 1203);
        for (int g = 0; g < 8; g++) m_crs->SSM_PlaySsa(g, g < 3 ? 1 : 0, kLoop);
    }
    if (m_mbr != nullptr) SSASetTPage(m_mbr, 1215);
    if (m_org != nullptr) SSASetTPage(m_org, 1019);
    // Nothing counts as shown, so the first showBoards for a screen starts its groups afresh.
    m_mbrShown = m_orgShown = 0;
    m_cursor = 0;
    for (int k = 0; k < kCourses; k++) PackSlot(k);
    m_ended = 0, m_leave = 0;
    m_chosenNum = 0, m_full = 0, m_viewMode = 0, m_editor = 0;
    // Comes before Greeting, since the states it brings up to date in the save decide which line
    // is said.
    _task_CourseSelectIn();
    m_queueNum = Greeting(m_queue);
    m_queuePos = 0, m_talked = -1;
    setScreen(SCR_COURSE);
}

// The one place where the screen changes: it sets the help text, the title and the boards to
// match. Calling it with the current screen restores them after the status window or the bond
// chart has replaced them.
void ClubroomMenuSyugyo::setScreen(int s) {
    // Coming from another screen the course comment is due again, even if the cursor has not
    // moved.
    if (s == SCR_COURSE && m_screen != SCR_COURSE) m_talked = -1;
    m_screen = s;
    m_wait = 0;
    // Indexed by the screen value, so its order has to follow the enumeration. An entry of 0
    // leaves the help bar as it is.
    static const int kHelp[] = {4495, 4507, 4509, 4512, 2531, 2531, 4510, 2531, 0, 0};
    int help = kHelp[s];
    if (s == SCR_MEMBER && m_chosenNum > 0) help = 4506;
    // The bond chart needs two players, as chosenLoop demands, so its help text is offered from
    // two members on.
    if (s == SCR_CHOSEN && m_chosenNum >= 2) help = 4508;
    if (s == SCR_VIEW && m_chosenNum < 2) help = 4511;
    if (help > 0) HelpBar_Start(help);
    if (s == SCR_COURSE) RefreshButtons();
    if (s == SCR_COURSE || s == SCR_MEMBER || s == SCR_VIEW || s == SCR_EDITOR)
        TitleBar_Start(m_tex[s == SCR_COURSE ? 0 : s == SCR_EDITOR ? 2 : 1], 0, 0);
    showBoards();
}

// Item 0 is the message, from the given line if there is one and otherwise by its number. Choice 1
// is the one exec treats as yes, and an older popup is deleted first.
void ClubroomMenuSyugyo::openPopup(int text, int choices, int cursor, const char* line) {
    delete m_popup;
    m_popup = new cPopup;
    m_popup->alloc(1 + choices, m_ot[1] + 30);
    if (line != nullptr) m_popup->add_item(0, line, 0);
    else m_popup->add_item(0, text, 0);
    if (choices >= 1) m_popup->add_item(1, 2528, POPUP_CHOICE);
    if (choices >= 2) m_popup->add_item(2, 2529, POPUP_CHOICE);
    m_popup->open(cursor, 0);
}

void ClubroomMenuSyugyo::courseLoop() {
    int dx = 0;
    if (MenuWork_CursorMoveXOnly(&m_cursor, &dx, &klvwk.pad[0], kCourses, 0) && dx != 0) {
        SNDSeSysCLICK(-1);
        // a move cuts the greeting short
        m_queuePos = m_queueNum;
        m_talked = -1;
        s_journeyComment.JumpName(CourseLabel(m_cursor), 0);
        m_talked = m_cursor;
        RefreshButtons();
    }
    talk();
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        m_leave = 1;
        return;
    }
    if (!IsButtonPushed_OK(0)) return;
    const int k = m_cursor;
    if (m_sel[k] != SEL_OK) {
        SNDSeSysBAD(-1);
        return;
    }
    SNDSeSysOK(-1);
    if (m_crs != nullptr) m_crs->SSM_PlaySsa(3, 1, kOnce);
    s_journeyComment.Close(false);
    // An ended course is collected on the spot, and m_ended makes run return false in the same
    // frame.
    if (m_state[k] == 2) {
        m_ended = 1;
        Collect(k);
    } else if (m_state[k] == 1) {
        m_viewMode = 1;
        m_chosenNum = 0;
        // Member lists are rebuilt from the save here; m_viewMode then keeps chosenLoop from
        // removing anyone.
        for (const be<s32>& id : journey_slot(k).member)
            if (IsMember(id.get()) && m_chosenNum < kMembers) m_chosen[m_chosenNum++] = id.get();
        m_required = journey_param(98 + k);
        m_chosenCursor = 0;
        setScreen(SCR_VIEW);
    } else {
        m_viewMode = 0, m_editor = 0;
        m_gridCursor = 0;
        m_chosenNum = 0, m_full = 0;
        std::fill(m_chosen, m_chosen + kMembers, 0);
        std::fill(m_new, m_new + kMembers, 0);
        // Capped at kMembers, the size of the arrays the selection is written to.
        m_required = std::min(kMembers, journey_param(98 + k));
        m_teamSwitch = 1;
        // From -1 with direction 1 the search starts at team 0, so the own line-up is offered
        // first.
        _CreatePlayerList(-1, 1, false, false);
        _UpdatePlayerListCanSelect(false);
        setScreen(SCR_MEMBER);
    }
}

// The grid: the team tab row (-4..-1) and 16 cells, 4 per row; a horizontal move off a row's end
// turns the page or the team.
static int journey_grid_move(int* cursor, bool* turned, int* turnDir) {
    const bool l = journey_pad(PAD_LEFT, UtilityKit::PADSTATE_REP), r = journey_pad(PAD_RIGHT, UtilityKit::PADSTATE_REP);
    const bool u = journey_pad(PAD_UP, UtilityKit::PADSTATE_REP), d = journey_pad(PAD_DOWN, UtilityKit::PADSTATE_REP);
    *turned = false;
    // Shifted by 4 so that the tab row is 0 to 3 and the cells 4 to 19, five rows of four in one
    // range.
    int c = *cursor + 4;
    if (l != r) {
        const int col = c % 4;
        if (c < 4 || (l && col == 0) || (r && col == 3)) {
            *turned = true;
            *turnDir = l ? -1 : 1;
            // After a turn the cursor enters on the opposite side: leaving at the left goes to
            // column 3, leaving at the right to column 0. On the tab row it keeps its column.
            if (c >= 4) c = c - col + (l ? 3 : 0);
        } else {
            c += l ? -1 : 1;
        }
    } else if (u != d) {
        // Adding 16 modulo 20 is one row up. From 2, up gives 18, the last row of cells; from 17,
        // down gives 1, back on the tab row.
        c = (c + (u ? 16 : 4)) % 20;
    } else {
        return 0;
    }
    *cursor = c - 4;
    return 1;
}

// Serves both member select and the line-up editor, told apart by m_editor, since both use the
// same grid and paging.
void ClubroomMenuSyugyo::memberLoop() {
    bool turned = false;
    int dir = 0;
    if (journey_grid_move(&m_gridCursor, &turned, &dir)) {
        if (turned) TurnPage(dir);
        else SNDSeSysCLICK(-1);
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        if (m_editor) {
            // back to member select where it was, nothing chosen
            m_editor = 0;
            m_chosenNum = 0, m_full = 0;
            m_team = m_savedTeam;
            // Searching forward from the team before the saved one lands on the saved one again.
            // Team 0 is reached from -1.
            _CreatePlayerList(m_team == 0 ? -1 : m_team - 1, 1, false, false);
            m_page = std::min(m_savedPage, m_pages - 1);
            _UpdatePlayerListCanSelect(false);
            setScreen(SCR_MEMBER);
        } else {
            _task_CourseSelectIn();
            setScreen(SCR_COURSE);
        }
        return;
    }
    if (IsButtonPushed_Status(0)) {
        const int at = m_page * 16 + m_gridCursor;
        // On the tab row the cursor is negative, so the index is not used and 0 is passed, which
        // OpenStatus is left to judge.
        OpenStatus(m_gridCursor >= 0 && m_gridCursor < 16 && at < kList ? m_entryId[at] : 0);
        return;
    }
    if (!m_editor && IsButtonPushed_Setting(0) && m_chosenNum > 0) {
        m_chosenCursor = 0;
        setScreen(SCR_CHOSEN);
        return;
    }
    if (!IsButtonPushed_OK(0)) return;
    if (m_editor) {
        // The confirmation comes once the last vacated place has been filled.
        if (DecideEditor(m_gridCursor) && m_firstEmpty < 0) {
            openPopup(4503, 2, 0);
            setScreen(SCR_EDITOR_CONFIRM);
        }
        return;
    }
    if (!DecideMember(m_gridCursor)) return;
    HelpBar_SetTextID(4506);
    if (!m_full) return;
    // When the last member is picked, the way divides: line-up players among the chosen need
    // replacements first; otherwise payment follows at once.
    if (_task_TeamOrgCheck()) {
        m_savedTeam = m_team, m_savedPage = m_page;
        m_editor = 1;
        m_gridCursor = 0;
        _CreatePlayerList(-1, 1, true, false);
        _UpdatePlayerListCanSelect(true);
        setScreen(SCR_EDITOR);
        // setScreen was called for the editor's title and help, but the screen goes back to
        // SCR_MEMBER so that exec keeps calling memberLoop, with m_editor deciding what a press
        // does.
        m_screen = SCR_MEMBER;
        // who leaves the team is said first, with the one choice to go on
        openPopup(4502, 1, 0);
        HelpBar_SetTextID(2530);
    } else {
        m_payCursor = 0;
        setScreen(SCR_PAY);
    }
}

// Shared by the chosen list before payment and the view of a running journey. In view mode OK asks
// about calling the members back; otherwise it removes the one under the cursor.
void ClubroomMenuSyugyo::chosenLoop() {
    int c = m_chosenCursor;
    // The cursor moves over the required places, filled or not, which is why the actions below
    // compare it with m_chosenNum.
    if (MenuWork_CursorMove(&c, &klvwk.pad[0], std::max(1, m_required), 4, 0, 0) && c != m_chosenCursor) {
        m_chosenCursor = c;
        SNDSeSysCLICK(-1);
    }
    if (IsButtonPushed_Status(0)) {
        OpenStatus(m_chosenCursor < m_chosenNum ? m_chosen[m_chosenCursor] : 0);
        return;
    }
    if (IsButtonPushed_Setting(0)) {
        if (m_chosenNum < 2 || m_chosenCursor >= m_chosenNum) return (void)SNDSeSysBAD(-1);
        SNDSeSysOK(-1);
        MENU_KZ_SET::SETUP_DATA setup{};
        for (int i = 0; i < m_chosenNum; i++) setup.pair[i][0] = m_chosen[i], setup.pair[i][1] = i;
        MenuKizunaTask_SetSetupData(&setup);
        MenuKizunaTask_RegistLoad();
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        // From the next frame exec goes to kizunaStep, which waits for the textures just
        // requested.
        m_kizunaPhase = 1;
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        setScreen(m_viewMode ? SCR_COURSE : SCR_MEMBER);
        if (m_viewMode) _task_CourseSelectIn();
        return;
    }
    if (!IsButtonPushed_OK(0)) return;
    if (m_viewMode) {
        if (m_chosenCursor >= m_chosenNum) return (void)SNDSeSysBAD(-1);
        // the question names the course
        char line[160];
        std::snprintf(line, sizeof line, MESSGet(1, 4493), MESSGet(1, 4474 + std::clamp(m_cursor, 0, kCourses - 1)));
        openPopup(4493, 2, 0, line);
        setScreen(SCR_CALLBACK);
        return;
    }
    // With nobody left in the list there is nothing to show, so the grid returns.
    if (RemoveChosen(m_chosenCursor) && m_chosenNum == 0) setScreen(SCR_MEMBER);
}

void ClubroomMenuSyugyo::payLoop() {
    int dy = 0;
    if (MenuWork_CursorMoveYOnly(&m_payCursor, &dy, &klvwk.pad[0], 2, 0) && dy != 0) SNDSeSysCLICK(-1);
    const bool cancel = IsButtonPushed_Cancel(0);
    const bool ok = IsButtonPushed_OK(0);
    if (!cancel && !ok) return;
    // The course's state is read again from the save before paying. OK on the second line, or on a
    // course that is no longer free, goes the same way as cancel.
    if (ok && m_payCursor == 0 && journey_slot(m_cursor).state.get() == 0) {
        SNDSeSysOK(-1);
        PayGo(m_cursor);
        return;
    }
    SNDSeSysCANCEL(-1);
    ApplyPoints();
    // After a line-up change the chosen members are kept and only the replacements are asked for
    // again. Without one the whole selection is cleared.
    if (m_editor) {
        ClearReplacements();
        _UpdatePlayerListCanSelect(true);
        setScreen(SCR_MEMBER);
    } else {
        m_chosenNum = 0, m_full = 0;
        std::fill(m_chosen, m_chosen + kMembers, 0);
        _UpdatePlayerListCanSelect(false);
        setScreen(SCR_MEMBER);
    }
}

// Checks the player and sets the phase; statusStep does the work from the next exec on. A player
// without master data is refused here, because statusStep reads that pointer without a test.
bool ClubroomMenuSyugyo::OpenStatus(s32 player) {
    if (!IsMember(player) || GetPlayerDefMaster(player) == nullptr) {
        SNDSeSysBAD(-1);
        return false;
    }
    SNDSeSysOK(-1);
    m_statusPlayer = player;
    m_statusPhase = 1;
    return true;
}

// The status window of the player under a list's cursor: its face loaded, opened, closed by
// cancel (the face page freed).
void ClubroomMenuSyugyo::statusStep() {
    stStatusWindow* w = ClubroomMenu::statusWindow();
    switch (m_statusPhase) {
    case 1:
        if (m_statusFace < 0) {
            // A copy, so that writing the loaded texture into serial leaves the master record
            // alone. wazaStep uses the same copy later.
            s_journeyStatusDef = *GetPlayerDefMaster(m_statusPlayer);
            const s32 face = s_journeyStatusDef.face_tex.get();
            m_statusFace = face > 0 ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(face, -1) : -1;
            s_journeyStatusDef.serial = m_statusFace;
            w->pageCount = 0;
            w->ot = m_ot[1] + 23;
            stStatusData data{};
            data.init(&s_journeyStatusDef, 1);
            w->registPage(&data);
            w->initPage(0, true);
            w->setArrowDraw(false);
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
            if (m_statusFace < 0) m_statusFace = 0x7FFF;  // nothing to load
        } else if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) {
            w->setWindowAnm(0, false);
            m_drawFlag |= 1;
            HelpBar_Start(896);
            m_statusPhase = 2;
        }
        break;
    case 2:
        // Animation 0 is the opening, 1 the rest and 2 the closing. Buttons are read only in the
        // resting one.
        if (w->winAnm == 0 && w->isWindowAnmEnd()) {
            w->setWindowAnm(1, false);
        } else if (w->winAnm == 1 && IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            w->setWindowAnm(2, false);
            m_statusPhase = 3;
        } else if (w->winAnm == 1 && IsButtonPushed_OK(0)) {
            // the player's special moves, the status window making way for them
            SNDSeSysOK(-1);
            w->setWindowAnm(2, false);
            m_statusPhase = 4;
        }
        break;
    case 3:
        if (w->isWindowAnmEnd()) {
            if (m_statusFace >= 0 && m_statusFace != 0x7FFF) NSClubroomMenu::ChildMenu_TexFree(m_statusFace);
            m_statusFace = -1;
            m_drawFlag &= ~1;
            m_statusPhase = 0;
            // Puts back the help text and title of the screen underneath.
            setScreen(m_screen);
        }
        break;
    case 4:
        if (w->isWindowAnmEnd()) {
            // The window is no longer run or drawn, but its face stays loaded because it comes
            // back after the special moves.
            m_drawFlag &= ~1;
            ClubroomMenu::wazaWindow()->asyncRegistLoad();
            m_statusPhase = 5;
        }
        break;
    case 5: wazaStep(); break;
    case 6: wazaStep(); break;
    default: break;
    }
    if (m_drawFlag & 1) w->exec();
}

// The special-move window of the status window's player, only to look at; closing it brings the
// status window back.
void ClubroomMenuSyugyo::wazaStep() {
    // Phase 5 sets the window up once, and phase 6 runs it until it closes.
    stHissatsuWazaWindow* hw = ClubroomMenu::wazaWindow();
    if (m_statusPhase == 5) {
        static stHissatsuWazaData data;
        hw->asyncPreExec();
        hw->pageCount = 0;
        data.init(&s_journeyStatusDef, true);
        hw->registPage(&data);
        hw->setPage2(0);
        hw->reset(stHissatsuWazaWindow::MODE_VIEW, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::TYPE_SINGLE,
                  stHissatsuWazaWindow::DEPTH_LIST);
        hw->setOpen(true);
        m_drawFlag |= 2;
        HelpBar_Start(hw->help(0));
        m_statusPhase = 6;
        return;
    }
    hw->exec();
    if (hw->isOpen()) return;
    m_drawFlag &= ~2;
    ClubroomMenu::statusWindow()->setWindowAnm(0, false);
    m_drawFlag |= 1;
    HelpBar_Start(896);
    // Back in phase 2 with the opening animation, so the status window answers to buttons again
    // once that has ended.
    m_statusPhase = 2;
}

// The bond chart of the chosen members, from the player under the cursor.
void ClubroomMenuSyugyo::kizunaStep() {
    // Phase 1 waits for the textures and starts the chart; phase 2 runs it until its exec returns
    // 0. The setup data given in chosenLoop is cleared afterwards.
    if (m_kizunaPhase == 1) {
        if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return;
        MenuKizunaTask_PreExec();
        MenuKizunaTask_Start(m_chosen[std::min(m_chosenCursor, m_chosenNum - 1)], true);
        m_drawFlag |= 4;
        m_kizunaPhase = 2;
    } else if (MenuKizunaTask_Exec() == 0) {
        MenuKizunaTask_ClearSetupData();
        m_drawFlag &= ~4;
        m_kizunaPhase = 0;
        setScreen(m_screen);
    }
}

// One frame of input. The status window, the bond chart and a popup each take the frame for
// themselves in that order, so the screen beneath sees no buttons while one of them is open.
void ClubroomMenuSyugyo::exec() {
    if (m_statusPhase != 0) return statusStep();
    if (m_kizunaPhase != 0) return kizunaStep();
    if (m_popup != nullptr) {
        if (m_popup->exec(0) == 0) return;
        const bool yes = m_popup->nDecideId == 1;
        delete m_popup;
        m_popup = nullptr;
        if (m_screen == SCR_EDITOR_CONFIRM) {
            if (yes) {
                m_payCursor = 0;
                setScreen(SCR_PAY);
            } else {
                ClearReplacements();
                _UpdatePlayerListCanSelect(true);
                setScreen(SCR_MEMBER);
            }
        } else if (m_screen == SCR_MEMBER && m_editor) {
            HelpBar_SetTextID(4512);
        } else if (m_screen == SCR_CALLBACK) {
            if (yes) {
                // Calling back resets the journey without going through Collect, so the members
                // get no gains from it.
                EM::resetSyugyo(m_cursor);
                _task_CourseSelectIn();
                setScreen(SCR_COURSE);
            } else {
                setScreen(SCR_VIEW);
            }
        }
        // The press that closed the popup must not also be read by the screen below, so the frame
        // ends here.
        return;
    }
    switch (m_screen) {
    case SCR_COURSE: courseLoop(); break;
    case SCR_MEMBER: memberLoop(); break;
    case SCR_CHOSEN:
    case SCR_VIEW: chosenLoop(); break;
    case SCR_PAY: payLoop(); break;
    case SCR_WAIT: {
        ClubroomManager* room = ClubroomManager::getInstance();
        // Without a room there are no actors to wait for.
        if (room == nullptr || room->isAllActorLoaded()) {
            if (m_drawFlag & 8) SavingInfo_StopBall();
            m_drawFlag &= ~8;
            _task_CourseSelectIn();
            m_queueNum = Greeting(m_queue);
            setScreen(SCR_COURSE);
        }
        break;
    }
    default: break;
    }
}

// The mode's frame function. It returns false in the frame in which the player leaves or an ended
// journey is collected, after closing the comment and hiding the two bars. The sprite managers are
// stepped after the input, so a change of screen shows in the same frame.
bool ClubroomMenuSyugyo::run(bool first) {
    ClubroomMenuSyugyo& j = NSClubroomMenu::SyugyoPart();
    if (first) j.open();
    else j.exec();
    for (CSSManager* m : {j.m_crs, j.m_mbr, j.m_org})
        if (m != nullptr) m->SSM_Exec(32, 0);
    s_journeyComment.exec();
    if (j.m_leave || j.m_ended) {
        s_journeyComment.Close(false);
        HelpBar_Hide();
        TitleBar_Hide(false);
        return false;
    }
    return true;
}

// The course board, the member board and the line-up window from their sprite files; the dimming
// under the status window or under the chosen list and the line-up editor.
void ClubroomMenuSyugyo::draw() {
    const bool waza = (m_drawFlag & 2) != 0;
    if (!waza) {
        // the special moves stand alone over the room
        if (m_crs != nullptr && (m_screen == SCR_COURSE || m_screen == SCR_WAIT)) m_crs->Draw();
        if (m_mbr != nullptr) {
            // The member board's two panels span 717 pixels of the layout: on 4:3 the left one
            // (heading and chosen players) comes right and the right one (grid and summary) left,
            // so that both stand whole, 2 pixels apart.
            const bool narrow = UtilityKit::PartTextX(0) != 0;
            for (int g : {2, 3}) m_mbr->SSM_SSA_SetOffset(g, narrow ? 73 : 0, 0);
            for (int g : {0, 1}) m_mbr->SSM_SSA_SetOffset(g, narrow ? -8 : 0, 0);
        }
        for (CSSManager* m : {m_org, m_mbr})
            if (m != nullptr) m->Draw();
    }
    if (m_popup != nullptr) m_popup->draw();
    if (m_screen == SCR_COURSE) s_journeyComment.draw();
    // One layer below the status window at 23, so everything under it is dimmed and the window is
    // not.
    if (m_drawFlag & 1) disp_bmask(m_ot[1] + 22, 0x40000000u, 0, 0, 852, 480);
    else if (!waza && (m_screen == SCR_CHOSEN || m_orgShown != 0)) disp_bmask(m_ot[1] + 13, 0x40000000u, 0, 0, 852, 480);
    if (m_drawFlag & 4) MenuKizunaTask_Draw();
    if (m_drawFlag & 1) ClubroomMenu::statusWindow()->draw();
    if (waza) ClubroomMenu::wazaWindow()->draw();
    if (LoadingShown()) disp_zen_ot(MESSGet(1, 3), UtilityKit::PartTextX(340), 400, 100, m_ot[1] + 40);
}

// ---- the room's mode 26 ----

namespace {
// The single instance, with the static comment window and script beside it; run reaches it through
// SyugyoPart.
ClubroomMenuSyugyo s_syugyo;
}

ClubroomMenuSyugyo& NSClubroomMenu::SyugyoPart() { return s_syugyo; }
