// Roles: each frame some players get a tactical role and a run target (the move order of the
// assist system, cross runners, supporters, the cover of the ball carrier, markers).
#pragma once
#include "platform/types.h"

struct _PWORK;

enum ROLE : s32 {
    ROLE_NONE = 0,     // the formation target
    ROLE_CROSS = 2,    // runner into the penalty area for a cross
    ROLE_SUPPORT = 3,  // supporter of the ball holder
    ROLE_MARK = 4,     // marker of an attacker
    ROLE_COVER = 5,    // cover in front of the ball carrier
    ROLE_ASSIST = 6,   // carries out the assist system's move order
};

// An attacker to mark: team number, squared distance to the defending team's goal, the player.
struct ROLE_DIST {
    u8 team_no;
    f32 dist;
    _PWORK* p;
};

void RoleSetting();
void role_setting_assist_system(u8 team, u32* set);
void role_setting_cross(u8 team, u32* set);
void role_setting_support(u8 team, u32* set);
void role_setting_cover(u8 team, u32* set);
void role_setting_mark(u8 team, u32* set);
// Nearest first; equal is never answered (1 when a's distance is greater, else -1).
int compare_dist(const void* a, const void* b);
