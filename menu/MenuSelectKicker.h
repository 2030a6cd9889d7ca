// Kicker selection of the team-setting screens: the five set-piece roles (penalty, two corners, two
// free kicks) are bits of the starters' role flags; a role plate opens the starters to move it to.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct PLAYER_DEF;

namespace MENU_KICKER_SELECT {
struct MenuKickerSelect_WORK;

namespace KICKER::SSCB {
// Key 10 draws the panel's title, the hovered role's label and the five role plates.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuKickerSelect_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace KICKER::SSCB

namespace MEMBER::SSCB {
// Key 10 draws the member panel's title and the 11 starters.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuKickerSelect_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace MEMBER::SSCB

constexpr int ROLE_NUM = 5;
// The role bits by role: penalty, the two corners, the two free kicks.
extern const u32 kRoleBit[ROLE_NUM];

enum : int {
    F_RUNNING = 0x1,
    F_ALIVE = 0x2,
    F_LOOP = 0x4,
    F_STATUS = 0x8,
    F_HELP = 0x10,      // owns the help bar
    F_NO_PITCH = 0x20,  // the pitch plates are not pointed at
};

struct KICKER_PLATE {
    s32 index;  // starter 0-10
    PLAYER_DEF* def;
};

class cKickerInfo {
public:
    explicit cKickerInfo(int side);
    // Reads the roles and gives every role no starter holds to a random starter; returns order - 1.
    int Setup(int order);
    // Starter `index`'s plate at (x, y), the current holder of the edited role marked.
    void DispKickerMember(int index, int x, int y, bool current);

    s32 side;
    char title[256];
    char roleLabel[ROLE_NUM][256];
    char memberTitle[256];
    KICKER_PLATE kickers[ROLE_NUM];
    KICKER_PLATE members[11];
    s32 order;
};

struct MenuKickerSelect_WORK {
    s32 side, user;
    cTASK* task;
    cTASK* parentTask;
    s32 kickerData[3];  // sets and files (0: the panels drawn plainly)
    CSprAnim* kickerSsa;
    KICKER::SSCB::CSetCallback* kickerCb;
    s32 titleOffset[2];
    s32 roleOffset[ROLE_NUM][2];
    s32 memberData[3];
    CSprAnim* memberSsa;
    MEMBER::SSCB::CSetCallback* memberCb;
    s32 memberTitleOffset[2];
    s32 memberOffset[11][2];
    s32 labelBox[4];
    cKickerInfo* info;
    s16 otKicker, otMember, otPlate, rolloverValue;
    s32 editedRole;
    s32 hoveredRole;   // -1 none
    s32 statusTarget;  // -1 none
    s32 titleTex;
    s32 flags;
    // Where the panels stand: reported by the panels' parts, or the plain slide without sprites.
    s32 kickerX, kickerY, memberX, memberY;
    s32 kickerShown, memberShown;  // 0 hidden, else the panel is in
    s32 kickerSlide, memberSlide;  // frames left of each panel's slide (in > 0, out < 0)
    s32 restX;                     // where the plain panels stop, 0: at the right edge's place

    void Init(int side, int user);
    void PreExec();
    void Exec();
    void Draw();
    void Term();
    // The panels' contents at their origins (kickerX/Y, memberX/Y).
    void draw_kicker_panel();
    void draw_member_panel();

    // The role plate under the user's pointer, -1 none; the member plate likewise.
    int role_at_cursor() const;
    int member_at_cursor() const;
    // Gives the edited role to the starter at member plate `plate`: his definition gets the bit,
    // every other starter loses it.
    void assign(int role, int plate);
};

void MainTask(int phase, void* work);

}  // namespace MENU_KICKER_SELECT
