// Options menu: a top page of five items, the sound and game pages that edit the user's option block
// in place, the password entry, and on leaving the question whether to keep what changed (a copy of
// the user record taken on entry puts everything back otherwise).
#pragma once
#include "app/savedata.h"
#include "menu/SettingPassword.h"
#include "platform/types.h"
#include "ui/SSComponent.h"

class cPopup;
struct stNameWindow;

namespace MENU_SETTING {

class CMenuSetting;
extern SAVEDATA_USR g_SaveData;  // the user record as it was on entry
extern s32 g_sDataUser;          // the slot the copy was taken from (-1 none)
extern CMenuSetting* g_pSetting;

// A value's arrows: part 0 hidden at the first value, part 1 at the last.
class CMenuSettingIcon : public KIT_UTILITY::CSSComponent, public SpriteAnimationCallback {
public:
    CMenuSettingIcon(KIT_UTILITY::CSSComponent* parent, int first, int count);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    s32 nValue, nNum;
};

class CMenuSettingSet0 : public KIT_UTILITY::CSSMenuComponent {
public:
    explicit CMenuSettingSet0(KIT_UTILITY::CSSComponent* parent);
    ~CMenuSettingSet0() override;
    void Load() override;
    void Init() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    s32 nResult;  // 0 none, 1 leave, 2 save data, 3 tutorial, 4 sound, 5 password, 7 game
    cPopup* pSave;
    cPopup* pExit;
    cPopup* pLeave;
    cPopup* pOpen;
    KIT_UTILITY::CSSComponent* pCursor;
    s32 nCursor;
    u8 bSaved;
};

// The sound page (rows: music, effects, voices, vibration) and the game page (five rule bits).
class CMenuSettingPage : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuSettingPage(KIT_UTILITY::CSSComponent* parent, bool sound);
    void Load() override;
    void Init() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    int Rows() const { return bSound ? 4 : 5; }
    bool bSound;
    s32 nResult;  // 0 cancelled, 8 accepted
    s32 nRow;
    s8 aValue[5];
    s32 nTimer;  // the game page's default step
    CMenuSettingIcon* pArrow;
    KIT_UTILITY::CSSComponent* pZero[3];   // the sound page's volume rows: shown at level 0
    KIT_UTILITY::CSSComponent* pRowCursor;  // the sound page's: standing, moving
    s32 nMoveTo;  // the value the arrow's move animation leads to, -1 none
};

class CMenuSetting : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuSetting();
    ~CMenuSetting() override;
    void Load() override;
    void Init() override {}
    void OnDatset();
    void OnTopLoop();
    void OnLoop1();
    void OnLoop3();
    void OnExit();
    u32 nResult;   // 1 leave, 2 save data, 3 tutorial
    u8 bChanged;   // the top page's saved flag: leaving asks for an autosave
    CMenuSettingSet0* pSet0;
    CMenuSettingPage* pSet1;
    CMenuSettingPage* pSet3;
    stNameWindow* pName;
    cPopup* pPassOk;
    cPopup* pPassNg;
    cPopup* pPassOpen;
    // the option block backed up when a page opens
    u16 aBackupSound[4];
    u32 nBackupRule;
    u16 nBackupLast;
    SETTING_PASSWORD_TABLE password;
    u8 bPassword;  // the table was read
};

// Whether the user record differs from the copy, the play-time words aside.
bool Setting_IsChanged();
// The option block's sound values applied to the library.
void Setting_ApplySound();

}  // namespace MENU_SETTING
