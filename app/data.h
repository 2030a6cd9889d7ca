// Program tables: program functions by class and index.
#pragma once
#include "platform/types.h"

typedef void (*MAPPRG)(int step);

// Program steps.
enum {
    MAPPRG_DATASET = 0,
    MAPPRG_INIT = 1,
    MAPPRG_TOPLOOP = 2,
    MAPPRG_EXEC = 3,
    MAPPRG_EXEC2 = 4,
    MAPPRG_DRAW = 5,
    MAPPRG_CLEANUP = 6,
};

extern MAPPRG mpprg_sys[3];
extern MAPPRG mpprg_deb[39];
extern MAPPRG mpprg_menu[36];
extern MAPPRG mpprg_clubroom_tbl[10];
extern MAPPRG mpprg_training_tbl[9];
extern MAPPRG* mpprgs[9];
extern const s32 mpprgs_num[9];

// The program function of (maph, mapl), null when there is none.
MAPPRG mpprg_get(s32 maph, s32 mapl);
