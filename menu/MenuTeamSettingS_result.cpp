// The team setting's commit: the users' roles become controller sides and both sides' match data
// is recomputed; on re-entry the roles and key-player marks come back from the match setting.
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSetting.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/Menu_CmnTeamMember.h"

// Turns the finished team setting into match data and back again. TeamSettingS_ResultSetup first
// gives the edited side's controllers the side code of their role, then lets commit_side rebuild
// both sides. MenuTeamSettingS_Recovery runs the other way when the setting is entered again. Both
// directions share the hub work's user and supporter entries and the side codes of the match
// setting.
TeamSettingS_WORK* gpTeamSettingS_Work = nullptr;

namespace {

constexpr int kBenchPosition = 34;
constexpr u32 kKeymanMark = 0x4000;

void commit_side(int s) {
    MatchSetting_InitPlayerParam(s, true);
    if (MatchSetting_GetSideNum(s) > 0) {
        MatchSetting_UseItem(s);
        MenuCmnTeamMember_UpdateWazaSet(s);
    }
    MatchSetting_SetKeyman(s);
    MatchSetting_UpdateParamToKeyman(s);
    const TEAM_DEF* team = getTeamDef(match_setting.team[s].team_id, 0);
    PLAYER_DEF* list = PlyDefSideList(s);
    for (int i = 0; i < 11; i++) SetTeamDefToBodyEx(&list[i], list[i].position, s, team);
    for (int i = 11; i < 16; i++) {
        // A filled bench place whose position is 0 gets 34; a position already set is kept, and
        // empty places and supporters are passed over.
        PLAYER_DEF& d = list[i];
        if (d.ply_id != 0 && ChkPlyIDToSupporter(d.ply_id) != 1 && d.position == 0) d.position = kBenchPosition;
    }
}

}  // namespace

void TeamSettingS_ResultSetup(int side) {
    for (int c = 0; c < 4; c++)
        if (MatchSetting_GetSideEx(c) == side) Result_SetupUser(c, side);
    MatchSetting_CheckUniform();
    // Both sides are committed whichever one was edited. The roles, which also write the coach and
    // manager ids, are settled before that.
    commit_side(0);
    commit_side(1);
    MatchSetting_ResetReserver();
}

void Result_SetupUser(int controller, int side) {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    MATCH_SETTING_TEAM& team = match_setting.team[side];
    switch (w->user[controller].role) {
    case TSS_ROLE_COACH:
        MatchSetting_SetSide(controller, side == 0 ? MS_SIDE_COACH0 : MS_SIDE_COACH1);
        MatchSetting_SetCharacter(controller, w->supporter[0].id, 0);
        team.coach_id = s16(w->supporter[0].id);
        break;
    case TSS_ROLE_MANAGER:
        MatchSetting_SetSide(controller, side == 0 ? MS_SIDE_MANAGER0 : MS_SIDE_MANAGER1);
        MatchSetting_SetCharacter(controller, w->supporter[1].id, 0);
        team.manager_id = s16(w->supporter[1].id);
        break;
    // Users without a staff role get the plain side number.
    default: MatchSetting_SetSide(controller, side); break;
    }
}

// Side-0 values whatever side is edited: the own-team modes always play on side 0.
void MenuTeamSettingS_SetSide() {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    // Every controller is cleared first, so one that is not in the users list ends up without a
    // side.
    for (int c = 0; c < 4; c++) MatchSetting_SetSide(c, MS_SIDE_NONE);
    for (int i = 0; i < w->userNum; i++) {
        const int u = w->users[i];
        const int role = w->user[u].role;
        MatchSetting_SetSide(u, role == TSS_ROLE_COACH ? MS_SIDE_COACH0 : role == TSS_ROLE_MANAGER ? MS_SIDE_MANAGER0 : 0);
    }
}

void MenuTeamSettingS_Recovery() {
    TeamSettingS_WORK* w = gpTeamSettingS_Work;
    w->supporter[0].user = -1;
    w->supporter[1].user = -1;
    for (int c = 0; c < 4; c++) MenuCmnTeamMember_SetUserSide(c, MatchSetting_GetSideEx(c));
    SelectFormation_ReassignFormation(w->side);
    MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    for (int c = 0; c < 4; c++) {
        w->user[c].role = TSS_ROLE_NONE;
        const int code = MatchSetting_GetSide(c);
        // The codes of both sides lead back to the same role, and the role doubles as the index
        // into supporter, so the coach role must stay 0 and the manager role 1.
        int role = -1;
        if (code == MS_SIDE_COACH0 || code == MS_SIDE_COACH1) role = TSS_ROLE_COACH;
        else if (code == MS_SIDE_MANAGER0 || code == MS_SIDE_MANAGER1) role = TSS_ROLE_MANAGER;
        if (role < 0) continue;
        w->supporter[role].user = c;
        w->user[c].role = role;
        MenuCmnTeamMember_SelectSupporter(role, c);
    }
    for (int slot = 0; slot < 2; slot++) {
        // Up to two key players are marked; an id of zero or less, or a player not found in the
        // side's entry, is passed over. The mark is added to the flags already there.
        const int id = MatchSetting_GetKeyman(w->side, slot);
        if (id <= 0) continue;
        if (PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(id, w->side)) d->flags = u32(d->flags) | kKeymanMark;
    }
}

bool TeamSettingS_IsOwnTeamMode(int mode) {
    return mode == TSS_MODE_ROOM_FRIENDLY || mode == TSS_MODE_RALLY || mode == TSS_MODE_CARAVAN;
}

int TeamSettingS_CancelMessage(int mode, int rallyIdx) {
    switch (mode) {
    case TSS_MODE_TOURNAMENT: return 88;
    // rallyIdx matters in this mode alone: 0 and 1 give 3619, 2 and above 3620.
    case TSS_MODE_RALLY: return rallyIdx < 2 ? 3619 : 3620;
    case 0:
    case 1: return 151;
    case TSS_MODE_CARAVAN: return 514;
    default: return 513;
    }
}
