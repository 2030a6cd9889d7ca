// Team select: what its files share inside the module.
#pragma once
#include "menu/MenuTeamSelectQX.h"

namespace TEAMSELECT_QX {
extern MenuTeamSelectQX_WORK* gpMenuTeamSelectQX_Work;
// The module's last sound (tests read it).
enum { SE_NONE, SE_CLICK, SE_OK, SE_CANCEL, SE_BAD, SE_CHANGE };
extern int g_nLastSe;
// Layout entries: grid cell n stands at entry kLytCell0 + n.
constexpr int kLytCell0 = 13;
// Menu text size (percent).
constexpr int kTextSize = 100;
// The first fixed texture slot (the title page); the others follow in load order.
constexpr int kFixedSlot0 = 5 * TSQX_PICTURE_SET;
// A grid cell's layout position (whole pixels), axis 0 x, 1 y.
int cell_pos(int cell, int axis);
// A team's rating marks and its badges (b 0 or 1), from the team information table.
int TeamRating(int team);
int TeamBadge(int team, int b);
int MenuTeamSelectQX_GetSelectTeamID_impl(int side, int other);
}  // namespace TEAMSELECT_QX
