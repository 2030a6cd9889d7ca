// Mode menus behind the scene wrappers: options, tutorial, tournament entry and bracket, training
// record; the championship (menu/MenuVictory.h) and the growth results (menu/MenuKizunaResult.h).
// The screens still in their least form end at once with the result that g_ModeMenuEnd holds (1
// unless a caller sets another).
#pragma once
#include "platform/types.h"
#include "menu/MenuSetting.h"
#include "menu/MenuTournament.h"
#include "menu/MenuTournamentTable.h"
#include "menu/MenuKizunaResult.h"
#include "menu/MenuTutorial.h"
#include "menu/MenuTrainingRecord.h"
#include "ui/SSComponent.h"

class cTASK;

// What the least-form screens end with.
struct MODE_MENU_END {
    u32 result;      // result code of the screens (1 by default)
    u8 changed;      // the options' changed byte
    u8 finished;     // unused: the training record ends by its own steps
};
extern MODE_MENU_END g_ModeMenuEnd;

namespace MENU_COMMON {
// A menu screen that the wrappers drive through five hooks and a result code.
class CModeScreen : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CModeScreen(long animNum) : CSSMenuComponent(nullptr, animNum), nResult(0) {}
    void Load() override {}
    void Init() override {}
    virtual void OnDatset() {}
    virtual void OnTopLoop() { nResult = g_ModeMenuEnd.result; }
    virtual void OnLoop1() {}
    virtual void OnLoop3() {}
    virtual void OnExit() {}
    u32 nResult;
};
}  // namespace MENU_COMMON
