// The team customisation menu (name, uniform, emblem, numbers, favourite line-ups) and its
// uniform-number change.
#pragma once
#include "clubroom/CClubroomDrawActor.h"
#include "platform/types.h"
#include "ui/NameWindow.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

struct STRUC_LAYOUT;

namespace CLUBROOM_DATA {
// A member of the number change's working list; mark 1 the member being changed, 2 the wearer of
// the asked number.
struct UNC_MEMBER_DATA {
    s32 id, tn, mark, away, kit, uniform;
};
}  // namespace CLUBROOM_DATA

namespace CLUBROOM_TC_CB {
namespace MENU {
// Key 1 a choice's label, 2 the team name, 3 the large emblem.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s16 emblemTex = -1;
};
}  // namespace MENU
namespace UNC {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 phase = 0;  // 1 once a member is chosen
};
class CCfmCallback : public SpriteAnimationCallback {
public:
    ~CCfmCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
class CCfmSelCallback : public SpriteAnimationCallback {
public:
    explicit CCfmSelCallback(s32 index) : index(index) {}
    ~CCfmSelCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 index;  // 0 yes, 1 no
};
}  // namespace UNC
}  // namespace CLUBROOM_TC_CB

// The work the customisation shares with the number change.
struct CUSTOM_WORK {
    static constexpr int kTextures = 17, kLayouts = 3;
    CSprAnim* button[2];
    CLUBROOM_TC_CB::UNC::CCfmSelCallback* buttonCb[2];
    CLUBROOM_DATA::UNC_MEMBER_DATA member[16];
    s32 tex[kTextures];
    STRUC_LAYOUT* layout[kLayouts];
    u32 layoutRows[kLayouts];
    s32 side;
    s32 emblem;
    u8 loading;
};
extern CUSTOM_WORK* g_pCustomWork;

class CClubroomNumberChange {
public:
    enum { M_IDLE, M_WAIT, M_OPEN, M_CHOOSE, M_CLOSE, M_END, M_RELOAD, M_RELOADED, M_DIAL, M_CFM_OPEN, M_CFM,
           M_CFM_DECIDED, M_CFM_CLOSE, M_SHOW };

    void Init(short layer);
    // 1 on the frame the screen has finished, else 0.
    int Exec();
    void Draw();
    void Term();
    void CreateMemberList();
    static int NumberCmp(const void* a, const void* b);
    int ChangeNumber();
    void SetArrowAnim(int n);
    void ConfirmSelectChange(int sel);
    void ResetActor();
    void DrawMemberFace(int cell, int x, int y, short layer, bool highlight);
    void DrawMemberName(int cell, int x, int y, short layer);
    void DrawGrid(int x, int y, int layer);
    void DrawSwap(int x, int y, int layer);
    void WriteBack();

    CClubroomDrawActor m_preview;
    UtilityKit::CModeSwitch m_mode;
    CSprAnim* m_grid = nullptr;
    CLUBROOM_TC_CB::UNC::CSetCallback* m_gridCb = nullptr;
    CSprAnim* m_arrow = nullptr;
    CSprAnim* m_window = nullptr;
    CLUBROOM_TC_CB::UNC::CCfmCallback* m_windowCb = nullptr;
    s32 m_cursor = 0;
    s32 m_dial = 0;
    s32 m_cfm = 1;
    s32 m_changed = -1;
    s16 m_layer = 0;
    s32 m_slot0Player = 0;

private:
    void chooseInput();
    void dialInput();
    void cfmInput();
    void reloadPreview(const CLUBROOM_DATA::UNC_MEMBER_DATA& d);
    void showPreview();
    void help(int id);
};

class CClubroomMenuTeamCustom {
public:
    enum { M_IDLE, M_WAIT, M_TEX, M_OPEN, M_CHOOSE, M_DECIDE, M_CLOSE, M_NAME_IN, M_NAME, M_NAME_OUT, M_UNIFORM,
           M_EMBLEM, M_NUMBER, M_FAVORITE };
    static constexpr int kChoices = 5;

    void Init(short layer);
    void RegistLoad();
    void PreExec();
    void Start();
    // -1 on the frame the menu closes after a cancel, else 0.
    int Exec();
    void Draw();
    void Term();
    // Side 1's player definitions from the saved team, and the team's textures.
    void SetTeamData();
    // Its first steps: the members in order into side 1's list (the bench last).
    static void MakeTeamDefs();
    static void thTexLoad();
    static void TexTerm();

    int cursor() const { return m_cursor; }
    int mode() const { return m_mode.lMode; }

    UtilityKit::CModeSwitch m_mode;
    CSprAnim* m_menu = nullptr;
    CSprAnim* m_emblem = nullptr;
    CSprAnim* m_choice[kChoices] = {};
    CLUBROOM_TC_CB::MENU::CSetCallback* m_cb = nullptr;
    s32 m_chosen = -1;
    s32 m_cursor = 0;
    CClubroomNumberChange m_number;
    s16 m_layer = 0;
    stNameWindow m_name{};
    bool m_nameInit = false;
    bool m_nameDecided = false;

private:
    void close();
    void playChoice(int i, int slot, u32 flags);
};
