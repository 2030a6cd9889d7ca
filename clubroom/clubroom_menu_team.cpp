// The team hub of the club room (the team icon): the team top menu and the screens it chains, and
// the writer of the Wii Remote team record.
#include <cstring>

#include "app/nc6uty.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "clubroom/clubroom_menu_team_companion.h"
#include "library/klv_work.h"
#include "menu/MenuKizunaTask.h"
#include "menu/MenuTeamSettingS.h"
#include "ui/MenuCsrPointer.h"

// Favourite slots carry their own line-up; the move settings are the user's current ones either way.
void SetRimData(SAVEDATA_RIM* rec, long slot) {
    // Clearing comes first, so whatever the packing below leaves alone goes out as zero and not as
    // old heap contents.
    std::memset(static_cast<void*>(rec), 0, sizeof *rec);
    rec->version = SAVEDATA_RIM_VERSION;
    // Any slot outside the favourites, such as the -1 the hub's export passes, takes the current
    // team.
    const SV_TEAM_INFO& team =
        slot >= 0 && slot < SAVEDATA_FAVORITES ? g_Savedata_Usr.favorite[slot].data.team : g_Savedata_Usr.team;
    PADMEM_PackTeam(rec, g_Savedata_Usr, team);
    // The check is set last, once the team is packed; a field changed after this line would not be
    // reflected in it.
    PADMEM_SetCheck(rec);
}

// ---- the hub ----

namespace {

// The AGAIN and ASKED modes run the same screens as their plain twins. They differ in how the
// screen is started or where it returns to, so both members of a pair must be handled together.
enum : int {
    TEAM_TOP = 0, TEAM_COMPANION, TEAM_KIZUNA, TEAM_SETTING, TEAM_SETTING_AGAIN, TEAM_WAIT_ACTORS, TEAM_ORGANIZE,
    TEAM_ORGANIZE_ASKED, TEAM_CUSTOM, TEAM_EXPORT
};

// Owned here. It exists from the first frame of TEAM_EXPORT until the transfer ends or the hub is
// terminated, since the transfer works on it over several frames.
SAVEDATA_RIM* s_pRimData = nullptr;
UtilityKit::CModeSwitch s_team;
// Carries the team setting's answer over the TEAM_WAIT_ACTORS frames, when the setting screen has
// already been closed.
bool s_organizeAsked = false;

CClubroomMenuTeamTop s_top;
CClubroomMenuTeamOrganize s_organize;
CClubroomMenuTeamCustom s_custom;

void back_to_room() {
    if (ClubroomManager* m = ClubroomManager::getInstance()) m->reqMode(35);
}

void enable_pointers(bool on) {
    for (int u = 0; u < 4; u++) {
        if (on) MenuCsrPointer_Recover(u);
        else MenuCsrPointer_Disable(u);
    }
}

// A coach or manager the team setting changed: only that room actor is rebuilt.
void reload_staff() {
    ClubroomManager* m = ClubroomManager::getInstance();
    if (m == nullptr) return;
    const SV_TEAM_INFO& team = g_Savedata_Usr.team;
    // Index k pairs the two ids with room actors 16 (coach) and 17 (manager), so the order here
    // must match the actor numbers.
    const s32 want[2] = {team.coach.get(), team.manager.get()};
    for (int k = 0; k < 2; k++) {
        ClubroomActor* a = m->getActor(16 + k);
        // The new actor keeps the old one's uniform, body and variant; an unchanged id costs no
        // reload.
        if (a->playerId != want[k]) a->reqReLoad(want[k], a->uniform, a->body, a->variantFlag, a->variant);
    }
}

bool actors_loaded() {
    ClubroomManager* m = ClubroomManager::getInstance();
    // Without a manager the answer is yes, so the waiting mode cannot hang.
    return m == nullptr || m->isAllActorLoaded();
}

}  // namespace

CClubroomMenuTeamTop& ClubroomTeamTop() { return s_top; }
CClubroomMenuTeamOrganize& ClubroomTeamOrganize() { return s_organize; }
CClubroomMenuTeamCustom& ClubroomTeamCustom() { return s_custom; }

void ClubroomMenu::initModeTeamSaveDataRim() { s_pRimData = nullptr; }

void ClubroomMenu::relModeTeamSaveDataRim() {
    // Runs both at the end of an export and at termination; deleting null is harmless, so the
    // order of the two does not matter.
    delete s_pRimData;
    s_pRimData = nullptr;
}

SAVEDATA_RIM* ClubroomMenu::teamRimData() { return s_pRimData; }

void ClubroomMenu::initModeTeam(int layer) {
    s_top.Init(layer);
    s_custom.Init(layer);
    s_organize.Init(layer);
}

void ClubroomMenu::loadRegistModeTeam() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(0x50504);
    s_top.RegistLoad();
    s_custom.RegistLoad();
    s_organize.RegistLoad();
    CLUBROOM_TCC_TASK::BstTccTask_RegistLoad();
    MenuTeamSettingS_RegistLoad();
    NSClubroomMenu::BstCufTask_RegistLoad();
    NSClubroomMenu::BstCEmbTask_RegistLoad();
    MenuKizunaTask_RegistLoad();
    queueClothBG();
}

void ClubroomMenu::queueClothBG() {
    ClubroomManager* m = ClubroomManager::getInstance();
    // The entry is queued even without a manager; in that case its page number is simply not kept.
    const int page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(ClubroomManager::getBNXChangeClothBG(), -1);
    if (m == nullptr) return;
    m->m_menu.m_clothBGTex = page;
    m->m_menu.setAlphaChangeClothBG(0.0f);
}

void ClubroomMenu::startModeTeam() {
    s_team = {TEAM_TOP, -1, -1, 0, 0, 0};
    s_organizeAsked = false;
    s_top.PreExec();
    s_custom.PreExec();
    s_organize.PreExec();
    CLUBROOM_TCC_TASK::BstTccTask_PreExec();
    MenuTeamSettingS_PreExec();
    NSClubroomMenu::BstCufTask_PreExec();
    NSClubroomMenu::BstCEmbTask_PreExec();
    MenuKizunaTask_PreExec();
    MenuCsrPointer_ShowAllUser(false);
}

int ClubroomMenu::teamSubMode() { return s_team.lMode; }

// This only notes the wish. The mode changes in update() at the next execModeTeam, so the rest of
// the current frame, drawing included, still belongs to the old screen.
void ClubroomMenu::reqTeamSubMode(int mode, int param) { s_team.lNextMode = mode, s_team.lNextParam = param; }

void ClubroomMenu::execModeTeam() {
    s_team.update();
    // The count is 0 in a mode's first frame, which is where each screen is started before its
    // first Exec.
    const bool first = s_team.lCount == 0;
    auto go = [](int m) { reqTeamSubMode(m); };
    switch (s_team.lMode) {
    case TEAM_TOP: {
        if (first) s_top.Start();
        // Choices and modes do not share numbers: choice 4 leads to TEAM_ORGANIZE, which is mode
        // 6, while mode 4 is TEAM_SETTING_AGAIN. Entry 0 is unused because 0 means the menu is
        // still running.
        static constexpr int kNext[7] = {-1, TEAM_COMPANION, TEAM_KIZUNA, TEAM_SETTING, TEAM_ORGANIZE, TEAM_CUSTOM, TEAM_EXPORT};
        const int r = s_top.Exec();
        if (r == -1) back_to_room();
        else if (r >= 1 && r <= 6) go(kNext[r]);
        break;
    }
    case TEAM_COMPANION:
        if (first) CLUBROOM_TCC_TASK::BstTccTask_Start();
        if (CLUBROOM_TCC_TASK::BstTccTask_Exec() == 0) go(TEAM_TOP);
        break;
    case TEAM_KIZUNA:
        if (first) {
            // The screen opens on the player in member slot 0. Its pointers are switched on here
            // and must be switched off again when it ends.
            MenuKizunaTask_Start(s32(g_Savedata_Usr.team.member[0].player.get()), true);
            enable_pointers(true);
        }
        if (MenuKizunaTask_Exec() == 0) {
            enable_pointers(false);
            go(TEAM_TOP);
        }
        break;
    case TEAM_SETTING:
    case TEAM_SETTING_AGAIN:
        // the top menu asks for the command menu (0), the organisation's return for the member change (1)
        if (first) MenuTeamSettingS_Room_Start(s8(s_team.lMode == TEAM_SETTING ? s_team.lParam : 1));
        if (MenuTeamSettingS_Room_Exec() == 0) {
            // The branch answer is fetched while the setting screen's state is still there, then
            // the staff actors are renewed and the hub waits for them.
            s_organizeAsked = MenuTeamSettingS_IsBranchOrganize();
            MenuTeamSettingS_Room_Tex_Term();
            reload_staff();
            go(TEAM_WAIT_ACTORS);
        }
        break;
    case TEAM_WAIT_ACTORS:
        // The first frame is skipped, so at least one frame lies between the reload requests and
        // the question whether all actors are loaded.
        if (!first && actors_loaded()) go(s_organizeAsked ? TEAM_ORGANIZE_ASKED : TEAM_TOP);
        break;
    case TEAM_ORGANIZE:
    case TEAM_ORGANIZE_ASKED:
        if (first) s_organize.Start();
        // Opened from the top menu it returns there; opened from the team setting it returns to
        // the setting's member change.
        if (s_organize.Exec() == -1) go(s_team.lMode == TEAM_ORGANIZE ? TEAM_TOP : TEAM_SETTING_AGAIN);
        break;
    case TEAM_CUSTOM:
        if (first) s_custom.Start();
        if (s_custom.Exec() == -1) go(TEAM_TOP);
        break;
    case TEAM_EXPORT:
        if (first) {
            s_pRimData = new SAVEDATA_RIM;
            SetRimData(s_pRimData, -1);
            Padmemtask_StartSave(0, s_pRimData, u16(SAVEDATA_RIM_SIZE));
        }
        // Zero means the transfer is over, whether finished or aborted from drawModeTeam, and only
        // then may the record be freed.
        if (Padmemtask_Exec() == 0) {
            relModeTeamSaveDataRim();
            go(TEAM_TOP);
        }
        break;
    default:
        if (IsButtonPushed_OK(0)) back_to_room();
        break;
    }
}

void ClubroomMenu::drawModeTeam() {
    // TEAM_WAIT_ACTORS has no case, so nothing of the hub is drawn while the actors load.
    switch (s_team.lMode) {
    case TEAM_TOP: s_top.Draw(); break;
    case TEAM_COMPANION: CLUBROOM_TCC_TASK::BstTccTask_Draw(); break;
    case TEAM_KIZUNA: MenuKizunaTask_Draw(); break;
    case TEAM_SETTING:
    case TEAM_SETTING_AGAIN: MenuTeamSettingS_Room_Draw(); break;
    case TEAM_ORGANIZE:
    case TEAM_ORGANIZE_ASKED: s_organize.Draw(); break;
    case TEAM_CUSTOM: s_custom.Draw(); break;
    case TEAM_EXPORT:
        // the HOME menu opened over the transfer ends it
        if (klvwk.pause_a & 0x4) Padmemtask_Abort();
        break;
    default: break;
    }
}

void ClubroomMenu::terminateModeTeam() {
    s_top.Term();
    s_custom.Term();
    s_organize.Term();
    MenuTeamSettingS_Room_Term();
    // Frees the record when the room is left in the middle of an export.
    relModeTeamSaveDataRim();
}
