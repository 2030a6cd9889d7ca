// Club room menus: the rally and match placeholders until those menus are built, and the team
// mode as the club-room team setting.
#include "clubroom/clubroom.h"

#include "app/savedata.h"
#include "menu/MenuTeamSettingS.h"

void NSClubroomMenu::MatchEnd() {}
NSClubroomMenu::RALLY_STANDIN NSClubroomMenu::rally_standin;
void NSClubroomMenu::RallyInterruptOff() { rally_standin.interrupt_off_num++; }
void NSClubroomMenu::RallyInterruptOn(long) { rally_standin.interrupt_on_num++; }
int NSClubroomMenu::RallyCanInterrupt(long) { return rally_standin.can_interrupt; }
int NSClubroomMenu::RallyIsNextGame() { return 0; }
int NSClubroomMenu::RallyNextGame() { return 0; }
int NSClubroomMenu::RallyIsVictory() { return rally_standin.victory; }
int NSClubroomMenu::RallyIsVictoryFirst() { return rally_standin.victory_first; }
void NSClubroomMenu::RallyGetTrophy() {}
void NSClubroomMenu::RallyGetLevel(int* stage, int* level) {
    if (stage != nullptr) *stage = 0;
    if (level != nullptr) *level = rally_standin.level;
}
int NSClubroomMenu::RallyIsEasyMode() { return rally_standin.easy; }
int NSClubroomMenu::TokkunGetKind() { return 0; }
int NSClubroomMenu::TokkunGetLevel() { return 0; }

// Stubs until the rally is built: the first rank, the first team.
int NSClubroomMenu::GetRallyRank() { return 0; }
int NSClubroomMenu::GetRallyTeamIndex() { return 1; }

// Least forms until the rally and the special training are built: what a test set.
int NSClubroomMenu::RallyGetRank() { return rally_standin.rank; }
int NSClubroomMenu::RallyGetTeamIdx() { return rally_standin.team_idx; }
int NSClubroomMenu::RallyGetTeamID(long game) {
    if (game < 0 || game > 2 || rally_standin.team[game] == 0) return -1;
    return rally_standin.team[game];
}
void NSClubroomMenu::RallyGetVictoryParam(long& rank, long& value) {
    rank = rally_standin.victory_rank;
    value = rally_standin.victory_value;
}
int NSClubroomMenu::BSTTrainingType() { return rally_standin.bst_training; }

// Katakana 0x8340-0x837E and 0x8380-0x8393 have hiragana at 0x829F-0x82DD and 0x82DE-0x82F1; the
// others (vu, the small ka and ke, the long-vowel mark) stay.
void NSClubroomMenu::CnvKatakanaToHiraganaString(const char* src, char* dst, int dstSize) {
    if (dst == nullptr || dstSize <= 0) return;
    int n = 0;
    for (const u8* s = reinterpret_cast<const u8*>(src); s != nullptr && *s != 0;) {
        const bool wide = (*s >= 0x81 && *s <= 0x9F) || (*s >= 0xE0 && *s <= 0xFC);
        const int len = wide && s[1] != 0 ? 2 : 1;
        if (n + len > dstSize - 1) break;
        u8 a = s[0], b = len == 2 ? s[1] : 0;
        if (a == 0x83 && b >= 0x40 && b <= 0x93 && b != 0x7F) {
            const int h = b < 0x7F ? 0x9F + (b - 0x40) : 0xDE + (b - 0x80);
            a = 0x82;
            b = u8(h);
        }
        dst[n++] = char(a);
        if (len == 2) dst[n++] = char(b);
        s += len;
    }
    dst[n] = 0;
}

// ---- The team mode ----

int ClubroomMenu::coach = 0;
int ClubroomMenu::manager = 0;
bool ClubroomMenu::organize = false;
bool ClubroomMenu::running = false;

void ClubroomMenu::loadRegistModeTeam(stNameWindow* nameWindow) {
    NSClubroomMenu::ChildMenu_TexInit();
    MenuTeamSettingS_Room_Init(nameWindow);
    MenuTeamSettingS_RegistLoad();
    NSClubroomMenu::ChildMenu_TexSyncLoadStart();
}

bool ClubroomMenu::isLoadedModeTeam() {
    if (!NSClubroomMenu::ChildMenu_TexSyncIsLoaded()) return false;
    MenuTeamSettingS_PreExec();
    return true;
}

void ClubroomMenu::startModeTeam(int entry) {
    coach = g_Savedata_Usr.team.coach.get();
    manager = g_Savedata_Usr.team.manager.get();
    organize = false;
    running = true;
    MenuTeamSettingS_Room_Start(static_cast<signed char>(entry));
}

int ClubroomMenu::execModeTeam() {
    if (!running) return 0;
    if (MenuTeamSettingS_Room_Exec() != 0) return 1;
    running = false;
    MenuTeamSettingS_Room_Tex_Term();
    ClubroomManager* room = ClubroomManager::getInstance();
    if (room == nullptr) return 0;
    const SV_TEAM_INFO& team = g_Savedata_Usr.team;
    if (team.coach.get() != coach) {
        ClubroomActor* a = room->getActor(16);
        a->reqReLoad(team.coach.get(), a->uniform, a->body, a->variantFlag, a->variant);
    }
    if (team.manager.get() != manager) {
        ClubroomActor* a = room->getActor(17);
        a->reqReLoad(team.manager.get(), a->uniform, a->body, a->variantFlag, a->variant);
    }
    organize = MenuTeamSettingS_IsBranchOrganize();
    return 0;
}

void ClubroomMenu::drawModeTeam() { MenuTeamSettingS_Room_Draw(); }

void ClubroomMenu::terminateModeTeam() {
    MenuTeamSettingS_Room_Term();
    NSClubroomMenu::ChildMenu_TexRel();
}
