// The registry tables of app_wk as typed records (the boot keeps them as plain section addresses).
#pragma once
#include "app/file_res.h"
#include "app/work.h"
#include "match/PlayerDef.h"

inline PCHRDT* mdl_tbl() { return reinterpret_cast<PCHRDT*>(app_wk.mdl_tbl); }
inline TEXDT* tex_tbl() { return reinterpret_cast<TEXDT*>(app_wk.texdt_tbl); }
inline ANMDT* anm_tbl() { return reinterpret_cast<ANMDT*>(app_wk.anmdt_tbl); }
inline EFFDT* eff_tbl() { return reinterpret_cast<EFFDT*>(app_wk.effdt_tbl); }
inline MAPDT* map_tbl() { return reinterpret_cast<MAPDT*>(app_wk.mapdt_tbl); }
inline NODEMOVE* nod_tbl() { return reinterpret_cast<NODEMOVE*>(app_wk.node_move_tbl); }
inline PLAYER_DEF* plydef_tbl() { return reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_tbl); }
// A match side's list (side 0 or 1), null before the boot made it.
inline PLAYER_DEF* side_list(int side) {
    return side < 0 || side > 1 ? nullptr : reinterpret_cast<PLAYER_DEF*>(app_wk.plydef_list[side]);
}
