// Key player selection of the team-setting screens: at most two starters carry the key bit; the
// user lifts one off and drops the role on another, seeing the bond bonus the choice gives.
#pragma once
#include "app/file.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;

namespace MENU_SELECT_KEYMAN {
struct MenuSelectKeyman_WORK;

namespace WINDOW::SSCB {
// Key 10 reports the window's origin.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuSelectKeyman_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace WINDOW::SSCB

enum : int {
    F_RUNNING = 0x1,
    F_ALIVE = 0x2,
    F_LIFTED = 0x4,
    F_TWO_SIDE = 0x1000,   // hosted by the two-side team setting
    F_MATCH_BONDS = 0x2000,  // bond values come from the match setting
    F_STATUS = 0x4000,
    F_HELP = 0x8000,       // owns the help bar
};

constexpr int KEY_MAX = 2;
constexpr int MARK_SELF = 100, MARK_NONE = 255;
// The menu's parameter order: record bytes 0, 2, 4, 3, 5, 1.
extern const int kParamOrder[6];

struct MenuSelectKeyman_WORK {
    s32 side, user;
    cTASK* task;
    cTASK* parentTask;
    s32 layoutLabel;          // 30554
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    s32 ssaData[3];           // set, then the files of slots 1 and 2; 0: the window drawn plainly
    CSprAnim* ssa;
    WINDOW::SSCB::CSetCallback* callback;
    s32 windowX, windowY;
    s32 slide;                // frames left of the plain window's slide (in > 0, out < 0)
    s32 restX;                // where the plain window stops, 0: at the right edge's place
    s16 ot[5];
    s16 gaugeUnit;
    s32 cursor;               // plate under the user's cursor, -1 none
    s32 lifted;               // plate of the lifted key player
    s32 titleTex;
    s32 texPage;              // the window's picture
    s16 current[6];           // bonus of the key players as the match records hold it
    s16 bondBonus[6];         // bonus the key players' bonds give
    s16 gauge[6][3];          // the current gauges' three pieces
    s16 preview[6];           // preview length, 0 none
    u8 marks[KEY_MAX][11];    // per key slot and starter: 100 himself, 0-2 bond level, 255 none
    u8 highlight[11];         // 100 the highlighted key player, level + 1 his bonded team-mates
    s32 keys;                 // key slots found by the last calc_param
    s32 flags;

    void Init(int side, int user);
    void PreExec();
    void Exec();
    void Draw();
    void Term();

    int get_kizuna_value(int idA, int idB) const;
    void calc_param();
    // One frame of the loop: -1 leave, else 0.
    int accept_main();
};

void MainTask(int phase, void* work);

}  // namespace MENU_SELECT_KEYMAN
