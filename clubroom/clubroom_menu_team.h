// The team hub's screens: the team top menu, the team organisation and the customisation.
#pragma once
#include "clubroom/clubroom_menu_team_custom.h"
#include "match/PlayerDef.h"
#include "platform/types.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;
struct KLV_TEXCUT;
struct stStatusWindow;
struct stHissatsuWazaWindow;

namespace CLUBROOM_TMP_CB4MENU {
// The top menu's parts: 1 a choice's label, 2 the team name, 3 the club's emblem.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 emblemTex = -1;
    s32 index = 0;  // the choice a label belongs to (the six share one animation)
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace CLUBROOM_TMP_CB4MENU

class CClubroomMenuTeamTop {
public:
    static constexpr int kChoices = 6, kTextures = 6;
    static constexpr int kFrameSet = 967, kChoiceSet = 981;
    static constexpr s32 kFrameFiles[2] = {33158, 33159}, kChoiceFiles[2] = {33172, 33173};
    static constexpr s32 kTexLabels[kTextures] = {30505, 30507, 30506, 30116, 32584, 30448};
    static constexpr int kLayout = 30209;

    void Init(int layer);
    void RegistLoad();
    void PreExec();
    void Start();
    // 0 while running, 1-6 the decided choice, -1 once cancelled and every actor has loaded.
    int Exec();
    void Draw();
    void Term();

    int cursor() const { return m_cursor; }
    int mode() const { return m_mode.lMode; }

    UtilityKit::CModeSwitch m_mode;
    CSprAnim* m_frame = nullptr;
    CSprAnim* m_choice[kChoices] = {};
    CLUBROOM_TMP_CB4MENU::CSetCallback m_cb;
    CLUBROOM_TMP_CB4MENU::CSetCallback m_choiceCb[kChoices];
    s32 m_tex[kTextures] = {};
    STRUC_LAYOUT* m_lot = nullptr;
    u32 m_lotRows = 0;
    s32 m_layer = 0;
    s32 m_decided = -1;
    s32 m_cursor = 0;
    s32 m_emblemTex = -1;

private:
    void startClose();
    void playChoice(int i, int slot, u32 flags);
};

namespace CLUBROOM_TEAMORG {
// Puts a player into a member slot of the club team (0-15, players 1-411).
void setNewPlayer_toSaveData(int slot, int player);
// The source teams' players in list order: entry state 0 free, 1 in the team, 2 away training.
struct ListEntry {
    s32 id, state;
};
}  // namespace CLUBROOM_TEAMORG

class CClubroomMenuTeamOrganize {
public:
    static constexpr int kTextures = 16, kSources = 26, kPerPage = 16, kListMax = 32;
    static constexpr s32 kTexLabels[kTextures] = {30117, 30275, 30544, 30543, 30217, 30218, 30565, 30570,
                                                  30566, 30571, 30221, 30458, 30509, 30424, 30667, 32522};
    enum : u32 { F_CHOOSE = 0x1, F_SWAP = 0x2, F_STATUS = 0x10, F_WAZA = 0x20 };

    void Init(int layer);
    void RegistLoad();
    void PreExec();
    void Start();
    // 0 while running, -1 once the user has left.
    int Exec();
    void Draw();
    void Term();

    // The list from source team `from` onward in direction d (+1, -1); false when none has players
    // (`check` only tells whether one has, leaving the list alone).
    bool buildList(int from, int d, bool check);
    // Recomputes the list states against the club team and the away trainings.
    void updateStates();
    // Puts the listed player under the list cursor into the chosen slot.
    bool CharaChangeOfOrg();
    // Exchanges two member slots whole.
    bool swapSlots(int a, int b);
    // Reloads slot s's room actor with the slot's member.
    static void reloadActor(int s);
    int pageCount() const { return m_listNum > 0 ? (m_listNum - 1) / kPerPage + 1 : 1; }
    bool hasPages() const { return pageCount() > 1 || m_otherSource; }
    const CLUBROOM_TEAMORG::ListEntry* listEntry(int cursor) const;

    UtilityKit::CModeSwitch m_mode;
    stStatusWindow* m_status = nullptr;
    stHissatsuWazaWindow* m_waza = nullptr;
    PLAYER_DEF m_def{};
    s32 m_statusSide = 0;
    CSprAnim* m_spr[4] = {};
    STRUC_LAYOUT* m_lot[2] = {};
    u32 m_lotRows[2] = {};
    KLV_TEXCUT* m_cut[2] = {};
    u32 m_cutNum[2] = {};
    s32 m_tex[kTextures] = {};
    s32 m_faceTex[kSources] = {};
    u32 m_flags = 0;
    s32 m_chosen = -1;
    s32 m_teamCursor = -1;
    s32 m_listCursor = -1;
    s32 m_help = -1;
    s32 m_prevPlayer = 0, m_changedSlot = -1;
    s32 m_swapFrom = -1;
    s32 m_layer = 0;
    s32 m_shownPlayer = 0;
    s32 m_faceLoaded = -1;
    CLUBROOM_TEAMORG::ListEntry m_list[kListMax] = {};
    s32 m_listNum = 0;
    s32 m_page = 0;
    s32 m_source = 0;
    bool m_otherSource = false;
    s32 m_lastSe = 0;  // the last sound effect (tests)

private:
    void se(int which);
    void setHelp();
    void moveCursor();
    void turnPage(int d);
    void drawTeam(int x, int y, int layer);
    void drawList(int x, int y, int layer);
    void drawParam(int player, int x, int y, int layer);
    void drawSlot(int player, int x, int y, int layer, u8 alpha, bool mark);
    void drawNamePanel(const char* name, int emblem, int x, int y, int layer);
};

namespace NSClubroomMenu {
// The hub's choice lists: up and down held stop at the ends, a fresh press wraps (user 0's pad).
int ChoiceCursorStep(int cursor, int count);
// One layout entry drawn as a sprite of texture page TEX at (x, y) plus its own place; colour 0 keeps
// the entry's. Nothing without an entry or a page.
void DrawLayoutSprt(const STRUC_LAYOUT* l, int tex, int x, int y, int layer, u32 col = 0);
// The uniform change (mode 0 the team's, 1 a player's outfit) and the emblem change.
void BstCufTask_Init(short layer);
void BstCufTask_RegistLoad();
void BstCufTask_PreExec();
void BstCufTask_Start(int player, int mode);
int BstCufTask_Exec();
void BstCufTask_Draw();
void BstCufTask_Term();
void BstCEmbTask_Init(int kind, short layer);
void BstCEmbTask_RegistLoad();
void BstCEmbTask_PreExec();
void BstCEmbTask_Start();
int BstCEmbTask_Exec();
void BstCEmbTask_Draw();
void BstCEmbTask_Term();
}  // namespace NSClubroomMenu

// The hub's screens, owned for the room's life.
CClubroomMenuTeamTop& ClubroomTeamTop();
CClubroomMenuTeamOrganize& ClubroomTeamOrganize();
CClubroomMenuTeamCustom& ClubroomTeamCustom();
