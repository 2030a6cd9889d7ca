// The bond chart: one team member in the centre with a line to every team-mate coloured by the
// pair's bond level, the bonuses the bond unlocks and the combination moves the pair shares. A
// self-contained sub-menu on its own task stack that its hosts (the club room, the caravan, the
// mini-game character select, the growth results) drive through the MenuKizunaTask_* functions.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;

namespace MENU_KZ_SET {
enum MODE { MODE_STANDARD = 0, MODE_RESULT = 1 };
// (player ID, sort key) pairs; an ID below 1 ends the list.
struct SETUP_DATA {
    s32 pair[16][2];
};
}  // namespace MENU_KZ_SET

// Sprite-part callbacks of the chart.
namespace MKZ_CB {
namespace MENU {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MENU
namespace LINE {
class CSetCallback : public SpriteAnimationCallback {
public:
    explicit CSetCallback(int line = 0) : index(line), rise(0) {}
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    s32 index;
    u8 rise;  // bond-band crossings toward the line's member (results mode)
};
}  // namespace LINE
namespace EXPLAIN {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace EXPLAIN
}  // namespace MKZ_CB

class MENU_KZ_TASK {
public:
    static constexpr int MEMBERS = 16;
    static constexpr int LINES = 15;
    static constexpr int SKILLS = 5;
    static constexpr int TEXTURES = 21;
    static constexpr int MOVES = 499;

    // View flags.
    enum : u32 {
        VF_DRAW = 0x1,
        VF_BG = 0x2,
        VF_PARTNER = 0x4,
        VF_SKILL = 0x8,
        VF_EXPLAINED = 0x10,
        VF_PARTNER_CSR = 0x20,
        VF_CURRENT_CSR = 0x40,
        VF_SKILL_CSR = 0x80,
        VF_OPEN = 0x100,
        VF_EXPLAIN = 0x200,
        VF_ONE_PARTNER = 0x400,
    };

    struct TEAM_DATA {
        s32 partner;  // slot in the partner order, -1 none
        s32 ply_id;   // 0 empty
        s32 sort_key;
        s32 face_tex;
        s32 tp;
        s32 tp_max;
        s32 tp_at_limit;
        u8 mark[4];
    };

    struct SKILL {
        u8 valid;
        u8 is_new;
        u8 learnt;
        const char* name;
        s32 move;
        s32 users;
    };

    struct WORK {
        cTASK* task;
        u32 view;
        u8 from_room;
        s16 layer;
        s32 side;
        s32 start_id;
        s32 current;
        s32 remembered;
        s32 partner_csr;
        s32 skill_csr;
        u8 list_changed;
        MENU_KZ_SET::MODE mode;
        s32 setup[MEMBERS][2];
        TEAM_DATA team[MEMBERS];
        s32 order[MEMBERS];
        // sprite players and callbacks
        CSprAnim* menu;
        CSprAnim* line[LINES];
        CSprAnim* tp;
        CSprAnim* arrow;
        CSprAnim* partner_cursor;
        CSprAnim* current_cursor;
        CSprAnim* skill_cursor;
        CSprAnim* effect[LINES];
        CSprAnim* new_mark;
        CSprAnim* explain;
        MKZ_CB::MENU::CSetCallback* cb_menu;
        MKZ_CB::LINE::CSetCallback* cb_line[LINES];
        MKZ_CB::EXPLAIN::CSetCallback* cb_explain;
        s32 arrow_anm;
        s32 partner_pos[2];
        SKILL skill[SKILLS];
        s32 skill_num;
        STRUC_LAYOUT* layout[2];
        u32 layout_rows[2];
        KLV_TEXCUT* cut;
        s32 cut_num;
        s32 tex[TEXTURES];
        u8 tex_own[TEXTURES];  // 1 where the chart's own load filled the page
        s32 explain_move, explain_ply;
        s32 explain_pos[2];
        u8 snapshot[MOVES];
        u8 owns_help;
        s32 tp_set;  // the TP gauges are set and hold still
    };

    static WORK* mpMenuKzWork;

    static void Init(short layer, MENU_KZ_SET::MODE mode, bool fromRoom);
    static void RegistLoad();
    static void LoadTexture();
    static void PreExec();
    static void Exec();
    static void Draw();
    static void Term();

    // Member list, partner order, lines, skill list.
    static void CreateTeamMemberList();
    static int BackNumberCmp(const void* a, const void* b);
    static void CreatePartnerOrder();
    static void SetLine();
    static void CreateSkillList(int partner);
    static void InputWazaList();
    static int AddChrIndex(int slot, int dir);
    static void SetEffectAnm(int line, int effect, int mark);
    static void SetTPGauge();
    // The member at the partner cursor (-1 none).
    static int PartnerIndex();
    static int KizunaLevel(int a, int b);

    // Drawing.
    static void DrawKizuna(int x, int y, int layer);
    static void DrawRightWindow(int x, int y, int layer);
    static void DrawWazaList(int x, int y, int layer);
    static void DrawParamBonus(int row, int x, int y, int layer);
    static void DrawFace(int member, int faceTex, int x, int y, int layer);
    static void DrawWazExplain();
    static void RotateSprite(PRIM_SPR* prim, f32 angle, const s32* pivot);

    // Task steps.
    static void Task_Init(int phase, void* work);
    static void Task_FaceTexLoad(int phase, void* work);
    static void Task_Open(int phase, void* work);
    static void Task_CurrentChange(int phase, void* work);
    static void Task_KizunaMode(int phase, void* work);
    static void Task_WazaExplainModeIn(int phase, void* work);
    static void Task_WazaExplainModeLoop(int phase, void* work);
    static void Task_WazaExplainModeOut(int phase, void* work);
    static void Task_Close(int phase, void* work);
};

// A move's name (its move-name record's message), "" for no move.
const char* MenuKizuna_MoveName(int move);
// Line animation (1-6) and band (0-4) of a bond level.
int MenuKizuna_LineAnm(int level);
int MenuKizuna_Band(int level);

void MenuKizunaTask_Init(short layer, MENU_KZ_SET::MODE mode, bool fromRoom);
void MenuKizunaTask_RegistLoad();
void MenuKizunaTask_PreExec();
void MenuKizunaTask_SetSetupData(MENU_KZ_SET::SETUP_DATA* data);
void MenuKizunaTask_ClearSetupData();
void MenuKizunaTask_Start(int playerId, bool ownsHelpBar);
// 1 while the chart is open, 0 once its stack has run empty.
int MenuKizunaTask_Exec();
void MenuKizunaTask_Draw();
void MenuKizunaTask_Term();
