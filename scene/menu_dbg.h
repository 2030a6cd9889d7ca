// The window test scene (1, 5): its work and the records its tests keep in the test area.
#pragma once
#include <iterator>

#include "clubroom/clubroom.h"
#include "match/PlayerDef.h"
#include "platform/types.h"
#include "ui/CharViewWindow.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/NameWindow.h"
#include "ui/StatusWindow.h"
#include "ui/UtilityKit.h"

class cPopup;

void mpprg_deb_05kit(int step);

namespace DEB_05KIT {

constexpr u32 kTestArea = 1024000;
constexpr int kStatusRows = stStatusData::PARM_NUM + 1;
constexpr s32 kHissatsuPlayers[] = {1, 2, 3, 4, 5, 6};
constexpr s32 kAsyncLabel = 30654;
constexpr int kAsyncItems = 8;

// A test: init, main, draw and term over the scene's test area.
struct MODE_FUNCS {
    void (*init)(void* area, u32 size);
    void (*main)(void* area, u32 size);
    void (*draw)(void* area, u32 size);
    void (*term)(void* area, u32 size);
};

struct WORK {
    u8 area[kTestArea];
    cPopup* popup;
    UtilityKit::CModeSwitch mode;
    s32 test;
    bool started;  // the test's init has run
};

extern WORK* gpWork;

// The status window test: its window, the pages' players, the cursor (the row after the six
// parameters is the TP gauge), the window animation and the TP maximum last set.
struct STATUS_TEST {
    stStatusWindow win;
    PLAYER_DEF def[STATUS_PAGES];
    s32 cursor;
    s32 anm;
    s32 tpMax;
};

struct HISSATSU_TEST {
    stHissatsuWazaWindow win;
    PLAYER_DEF def[std::size(kHissatsuPlayers)];
    s32 type;
    s32 pages;
};

struct CHARVIEW_TEST {
    stCharViewWindow win;
    s32 n;
    bool closing;
};

struct ASYNC_TEST {
    s32 page[kAsyncItems];  // the pages the presses load into, in turn
    s32 count;              // threads created
};

struct NAME_TEST {
    stNameWindow win;
    s32 anm;
};

static_assert(sizeof(STATUS_TEST) <= kTestArea && sizeof(HISSATSU_TEST) <= kTestArea &&
              sizeof(CHARVIEW_TEST) <= kTestArea && sizeof(ASYNC_TEST) <= kTestArea && sizeof(NAME_TEST) <= kTestArea);

}  // namespace DEB_05KIT
