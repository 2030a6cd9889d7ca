// The club room's per-frame logic: one machine of 58 modes over the free room, its pop-ups, the
// child menus, the reloads and the exits.
#include <cmath>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "chara/PostEffect.h"
#include "clubroom/clubroom.h"
#include "colli/Math.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/UtilityKit.h"

// Runs the club room as a state machine: main advances the mode, modeStep hands the frame to that
// mode's handler, and then camera, map, menu, actors and items are updated. Handlers ask for the
// next mode with reqMode and do their set-up when the mode's frame count is 0. From the free room,
// mode 2, a choice passes through mode 1, which loads textures, into a child menu in 19 to 34;
// modes 35 to 39 restore the room. Modes 42 to 47 change place or season around a loader, and 48
// to 57 lead out. The handlers share the selected actor, the menu view kind and the load flags.
const ClubroomManager::IconData ClubroomManager::s_iconDataTbl[10] = {
    {1, 19, 1, 2772, 0}, {1, 20, 2, 2773, 0}, {1, 22, 3, 2774, 0}, {1, 23, 4, 2775, 0},  {1, 24, 5, 2776, 0},
    {42, -1, 6, 2777, 1}, {1, 25, 7, 4212, 0}, {1, 21, 8, 4213, 0}, {1, 26, 9, 4214, 1}, {42, -1, 10, 4216, 0}};
// One row per map type, each value an index into s_iconDataTbl. -1 is a slot without an icon: row
// 1, slot 4 gives null from getIconDataFromIdx.
const s32 ClubroomManager::s_iconDataIdxTbl[2][6] = {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 3, -1, 9}};
// Camera node numbers followed by how many there are. cameraFollow reads the first node of entries
// 0 to 2.
const ClubroomManager::CameraChange ClubroomManager::s_cameraChangeTbl[5] = {
    {{1}, 1}, {{1}, 1}, {{11}, 1}, {{1, 2, 3, 4, 5}, 5}, {{6, 7, 8, 9, 10}, 5}};

const ClubroomManager::IconData* ClubroomManager::getIconDataFromIdx(int set, int slot) {
    if (set < 0 || set > 1 || slot < 0 || slot > 5) return nullptr;
    const s32 e = s_iconDataIdxTbl[set][slot];
    return e >= 0 && e <= 9 ? &s_iconDataTbl[e] : nullptr;
}

// Decides what stays behind a child menu. Kind 5 blurs the room, captures it and pauses it; kind 7
// shows the map alone through a fixed camera; kind 2 keeps the camera still; 0 asks for none of
// these.
int ClubroomManager::menuViewKind(int child) {
    if (child == 19 || (child >= 22 && child <= 24) || (child >= 27 && child <= 34)) return 5;
    if (child == 20 || child == 21 || child == 26) return 7;
    if (child == 25) return 2;
    return 0;
}

namespace {

using EM = ClubroomEventManager;

// The camera, focus and browse buttons by the attachment of user 0's remote.
struct Keys {
    u32 camera, focus;
};
// The same two actions sit on different bits for each extension, so callers must take the masks
// from here instead of fixed values.
Keys keys() {
    const int ext = wiiConGetExtension(0);
    if (ext == 2) return {0x80, 0x10};
    if (ext == 1) return {0x10000, 0x10};
    return {0x10, 0x8000};
}
bool pushed(u32 bit) { return UtilityKit::isPad(0, int(bit), UtilityKit::PADSTATE_TRG); }
bool repeated(u32 bit) { return UtilityKit::isPad(0, int(bit), UtilityKit::PADSTATE_REP); }
bool fading() { return (app_wk.fade_mode & FADE_BUSY_MASK) != 0; }

// These wrappers give the argument-less load functions the void* signature that MCHGLoaderStart
// takes.
void loader_place(void*) { threadLoadFuncPlaceChange(); }
void loader_season(void*) { threadLoadFuncSeasonChange(); }
void loader_item(void*) { threadLoadFuncItem(); }

// Both ends are included.
bool in(int m, int lo, int hi) { return m >= lo && m <= hi; }

}  // namespace

void ClubroomManager::clearSelection() {
    m_menu.m_selectIcon = -1;
    m_selectActor = -1;
    m_hitObject = -1;
}

// Only x is converted to layout units; y goes in as a screen value.
void ClubroomManager::cursorToCentre() {
    MenuCsrPointer_Start(0, 0x1018, UtilityKit::LayoutFromScreenX(UtilityKit::getScreenSizeX() / 2), UtilityKit::getScreenSizeY() / 2);
}

// The loader thread, or the same load on this thread when it cannot be created; false while the
// thread is still busy with an earlier load (tried again next frame).
bool ClubroomManager::startLoader(void (*fn)()) {
    // Any function other than the place or season loader is run as the item loader.
    void (*thread)(void*) = fn == threadLoadFuncPlaceChange ? loader_place : fn == threadLoadFuncSeasonChange ? loader_season : loader_item;
    const int r = MCHGLoaderStart(thread, nullptr);
    if (r == MCHG_LOADER_BUSY) return false;
    if (r == MCHG_LOADER_FAILED) {
        if (fn == threadLoadFuncItem) {
            registLoadThreadItem();
        } else {
            // The second argument is true for a change of place and false for a change of season.
            loadCommon(false, fn == threadLoadFuncPlaceChange);
            if (fn == threadLoadFuncPlaceChange)
                for (int s = 0; s < kPlayers; s++) actorUseMotionSetting(s);
            // Modes 43 and 46 wait for this flag, so the load done on this thread has to clear it
            // before returning.
            m_bLoadBusy = 0;
        }
    }
    // Also true after the fallback, because the load has then been carried out here and must not
    // be tried again.
    return true;
}

// Returns 1 on the frame an exit mode starts, otherwise the result of the menu.
int ClubroomManager::main() {
    // 1.
    m_mode.update();
    const int mode = m_mode.lMode;
    // 2.
    frameSetting(mode);
    // 3.
    colli::_Vec3D pos{}, at{};
    // cam tells whether the camera may move this frame. Modes above 57 have no handler and leave
    // it still.
    const bool cam = mode <= 57 && modeStep(&pos, &at);
    // 4.
    if (m_bExit) return 1;
    // 5.
    if (m_bgmRestartTimer >= 0.0f) {
        // A frame_step of 32 takes off 1.0, so a timer of 60 runs out after 60 such frames.
        m_bgmRestartTimer -= f32(klvwk.frame_step) / 32.0f;
        if (m_bgmRestartTimer <= 0.0f) {
            soundRule();
            // A negative timer means idle, so soundRule runs once for each time it is set.
            m_bgmRestartTimer = -1.0f;
        }
    }
    // 6.
    if (!m_bPause && cam) m_camera.update(&pos, &at);
    // 7.
    execMap();
    chkCursorHit3DObject();
    execInfoBar();
    // The result is held until the end so that actors, items and the frame counter still advance
    // on this frame.
    const int r = m_menu.execute();
    for (ClubroomActor& a : m_actor) a.execute();
    // A second pass, so that all actors have executed before the first kubifuri step runs.
    for (ClubroomActor& a : m_actor) a.executeKubifuri();
    execItem();
    m_frame++;
    // 8.
    return r;
}

// The first matching branch wins, so mode 2 shows the cursor although it also lies within 1 to 6
// of the next branch. Modes 7, 9, 17 and 18 match nothing and keep the settings of the mode
// before.
void ClubroomManager::frameSetting(int mode) {
    if (mode == 0 || mode == 2 || mode == 8 || in(mode, 14, 16) || mode > 57) {
        UtilityKit::setFrameRate(false);
        MenuCsrPointer_SetCsrSpeed(0, 2.0f);
        MenuCsrPointer_Show(0, true);
    } else if (in(mode, 1, 6) || in(mode, 10, 13) || in(mode, 35, 42) || mode == 45 || in(mode, 48, 57)) {
        // The frame rate is left as the previous mode had it.
        MenuCsrPointer_Show(0, false);
    } else if (in(mode, 19, 24) || in(mode, 26, 34) || mode == 43 || mode == 44 || mode == 46) {
        UtilityKit::setFrameRate(true);
        MenuCsrPointer_SetCsrSpeed(0, 1.0f);
    } else if (mode == 25 || mode == 47) {
        UtilityKit::setFrameRate(false);
        MenuCsrPointer_Show(0, false);
    }
}

// Fills the camera vectors for the first-person and fixed modes and returns whether the camera
// should use them. In any other camera mode it returns false.
bool ClubroomManager::cameraFollow(colli::_Vec3D* pos, colli::_Vec3D* at, bool viewKindTest) {
    if (viewKindTest && (m_menuViewKind == 2 || m_menuViewKind == 5)) return false;
    const int cm = m_camera.getMode();
    if (cm == ClubroomCamera::MODE_FIRST) {
        // Without a valid actor there is no target, and false keeps the camera from being sent to
        // the zero vectors of main.
        if (m_selectActor < 0 || m_selectActor >= kActors || m_actor[m_selectActor].getWork() == nullptr) return false;
        const ClubroomActor& a = m_actor[m_selectActor];
        *at = a.getPos();
        // z points up: for a height of 2.0 the camera aims 0.9 above the actor's position.
        at->z += 0.45f * a.getWork()->height;
        return true;
    }
    if (cm == ClubroomCamera::MODE_FIX2) {
        // The map type is tested first, so on map 1 the room type has no say and node 11 is used.
        const int e = m_mapType == 1 ? 2 : m_roomType == 1 ? 1 : 0;
        const ClubroomMap::Node* p = m_map.getObjectNode(ClubroomMap::NODE_CAM_EYE, s_cameraChangeTbl[e].node[0]);
        const ClubroomMap::Node* t = m_map.getObjectNode(ClubroomMap::NODE_CAM_TARGET, s_cameraChangeTbl[e].node[0]);
        // A missing node leaves its vector as the caller passed it, zero when it comes from main.
        if (p != nullptr) *pos = {p->x, p->y, p->z};
        if (t != nullptr) *at = {t->x, t->y, t->z};
        return true;
    }
    return false;
}

// The result goes back to main as permission to update the camera; pos and at need filling only
// where the camera mode reads them.
bool ClubroomManager::modeStep(colli::_Vec3D* pos, colli::_Vec3D* at) {
    const int mode = m_mode.lMode, count = m_mode.lCount;
    const bool first = count == 0;
    switch (mode) {
    case 0:
        if (first) {
            m_camera.setZoomLevel(1);
            m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
            m_menu.m_iconSwitch.lNextMode = 2;
            m_menu.m_bCursorActive = 0;
            soundRule();
            EM::correctSyugyoDisableTime();
            m_bDbgIn = 0;
        } else if (count > 30) {
            // Reached at count 31, so the entry is held for a moment before the tutorial mode.
            reqMode(6);
        }
        return true;
    case 1: return modeOpenChild(pos, at);
    case 2: modeFree(at); return true;
    // The pop-up answers 0 while open. -1 and 1 return to the free room; 2 starts saving and goes
    // to mode 56, which waits for the end of it before mode 57 leaves.
    case 3: {
        if (first) {
            m_menu.m_arrowSwitch.lNextMode = 2;
            InfoBar_setString(0, -1, -1);
        }
        const int r = m_menu.execReturnPopUp(count);
        if (r == -1 || r == 1) reqMode(2);
        else if (r == 2) {
            SavingInfo_Start(0);
            reqMode(56);
        }
        return false;
    }
    case 4:
        if (first) {
            m_menu.m_arrowSwitch.lNextMode = 2;
            m_menu.m_iconSwitch.lNextMode = 1;
            InfoBar_setString(0, -1, -1);
            // Started afresh, so that the count of an earlier pop-up cannot shorten the wait
            // below.
            m_subMode = {0, -1, -1, 0, 0, 0};
        }
        m_subMode.update();
        // Sub-mode 0 is a delay of some 30 frames; the change takes effect at a later update, and
        // the pop-up then starts with count 0.
        if (m_subMode.lMode == 0 && m_subMode.lCount > 30) m_subMode.lNextMode = 1;
        if (m_subMode.lMode == 1) {
            if (m_subMode.lCount == 0) SNDSePlay(277, 128, 128);
            if (m_menu.execSyugyoEndPopUp(m_subMode.lCount) != 0) reqMode(2);
        }
        return true;
    // An answer of 1 leaves through mode 55, any other answer but 0 returns to the free room.
    case 5: {
        if (first) {
            m_menu.m_arrowSwitch.lNextMode = 2;
            InfoBar_setString(0, -1, -1);
        }
        const int r = m_menu.execZukanPopUp(count);
        if (r == 1) reqMode(55);
        else if (r != 0) reqMode(2);
        return false;
    }
    case 6: modeTutorial(); return true;
    case 8:
    case 10:
    case 11:
    case 12:
    case 13: return modeLook(pos, at);
    case 14:
        if (first) {
            m_subMode = {0, -1, -1, 0, 0, 0};
            // Set on entry, before the pop-up appears, so the flag is in place however it is
            // closed.
            Savedata_SetFlag(3282, true);
        }
        m_subMode.update();
        if (m_subMode.lMode == 0 && m_subMode.lCount > 30) m_subMode.lNextMode = 1;
        if (m_subMode.lMode == 1) {
            if (m_subMode.lCount == 0) {
                HelpBar_Start(2530);
                SNDSePlay(277, 128, 128);
            }
            if (m_menu.execBraskStartPopUp(m_subMode.lCount) != 0) reqMode(2);
        }
        return true;
    case 15: setupEff_Itembox(); return true;
    case 16: setupEff_Signboard(); return false;
    case 35:
    case 36:
    case 37:
    case 38:
    case 39: return modeResume(pos, at);
    case 40:
        if (first) {
            m_menu.m_arrowSwitch.lNextMode = 2;
            InfoBar_setString(0, -1, -1);
            m_menu.m_bCursorActive = 0;
        }
        MenuCsrPointer_Show(0, false);
        // -1 and 1 mean no saving, 2 goes on to mode 41, and 0 keeps the question open.
        if (const int r = m_menu.execAskSave(count); r == -1 || r == 1) reqMode(2);
        else if (r == 2) reqMode(41);
        return false;
    case 41:
        if (first) {
            m_menu.m_arrowSwitch.lNextMode = 2;
            InfoBar_setString(0, -1, -1);
            SavingInfo_Start(0);
        }
        MenuCsrPointer_Show(0, false);
        // Skipped on the first frame, which only starts the saving.
        if (!first && !SavingInfo_IsExec()) {
            // Mode 40 switched the cursor off; it comes back here, before the free room.
            m_menu.m_bCursorActive = 1;
            reqMode(2);
        }
        return false;
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47: return modePlace(pos, at);
    // Waits for the saving begun in mode 3, so that the exit in mode 57 cannot overtake it.
    case 56:
        MenuCsrPointer_Show(0, false);
        if (!SavingInfo_IsExec()) reqMode(57);
        return false;
    // 56 has its own case above and is therefore left out of the exit range.
    default:
        if (in(mode, 19, 34)) return modeChild(pos, at);
        if (in(mode, 48, 55) || mode == 57) modeExit();
        return false;
    }
}

// ---- the free room ----

void ClubroomManager::modeFree(colli::_Vec3D* at) {
    if (m_mode.lCount == 0) {
        // Ends a pause that a previous mode may have left on.
        if (m_bPause) setPause(false, false);
        m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
        m_camera.changeZoomLevel(1);
        m_menu.m_bCursorActive = 1;
        m_menu.m_iconSwitch.lNextMode = 0;
        helpBarSettingCursor();
        // Cleared on each entry; exit modes 50, 51 and 52 set their own value.
        match_setting.game_mode = 0;
    }
    // Clears the selection along with the request. Choosing an object in the room calls reqMode
    // directly instead, because the child menu still needs m_selectActor.
    const auto request = [&](int mode, int param) {
        reqMode(mode, param);
        clearSelection();
    };
    // 1.
    if (execSyugyo()) {
        request(4, 0);
        return;
    }
    // 2.
    if (IsButtonPushed_Cancel(0) && m_menu.isIconScrollEnd()) {
        // Cancel counts only after the icons have finished scrolling.
        request(3, 0);
        SNDSeSysCANCEL(-1);
        return;
    }
    // 3.
    if (IsButtonPushed_Ready(0) && !(app_wk.flag & APPF_NOSAVE)) {
        // Saving is offered only while APPF_NOSAVE is clear.
        request(40, 0);
        SNDSeSysOK(-1);
        return;
    }
    // 4.
    if (IsButtonPushed_OK(0) && m_mode.lCount > 5) {
        // Stays false when OK hits nothing, and then no sound plays and the checks below still
        // run.
        bool made = false;
        if (m_menu.m_selectIcon >= 0) {
            // An icon under the cursor takes precedence over an object behind it.
            const IconData* d = getIconDataFromIdx(m_mapType, m_menu.m_selectIcon);
            if (d != nullptr && d->mode >= 0) {
                request(d->mode, d->param);
                made = true;
            }
        } else {
            const int o = m_menu.m_curObject;
            // Numbers below kActors are actors and 1000 to 1004 are room objects: actor 16 opens
            // child 27, object 1002 opens child 33. Anything else but 1005 opens nothing.
            int child = -1;
            if (o >= 0 && o < kActors) child = o == 16 ? 27 : o == 17 ? 28 : 29;
            else if (o >= 1000 && o <= 1004) child = o == 1000 ? 30 : o == 1001 ? 32 : o == 1002 ? 33 : o == 1003 ? 34 : 31;
            if (child >= 0) {
                reqMode(1, child);
                // Room objects store -1, so the code that follows the selected actor finds none.
                m_selectActor = o < kActors ? o : -1;
                made = true;
            } else if (o == 1005) {
                reqMode(5);
                m_selectActor = -1;
                made = true;
            }
        }
        if (made) {
            SNDSeSysOK(-1);
            return;
        }
    }
    // 5.
    if (!HelpBar_IsDispLoop()) return;
    // From here on input waits until the help bar is in its loop.
    const Keys k = keys();
    if (pushed(0x1000)) {
        request(42, 0);
        SNDSeSysOK(-1);
    } else if (pushed(k.camera)) {
        request(8, 0);
        SNDSePlay(255, 128, 128);
    } else {
        f32 px = 0.0f, py = 0.0f;
        // The arrows show only while the cursor asks the camera to move; the values reported are
        // passed on through at, with z 0.
        m_menu.m_arrowSwitch.lNextMode = m_menu.chkCursorCameraMovePos(&px, &py) ? 1 : 2;
        *at = {px, py, 0.0f};
        int x = 0, y = 0;
        MenuCsrPointer_GetCsr(0, &x, &y);
        const int icon = m_menu.chkMenuIconCollision(x, y);
        // Sounds when the cursor enters a different icon, not when it leaves one for empty space,
        // where icon is negative.
        if (icon != m_menu.m_selectIcon && icon >= 0) SNDSePlay(258, 128, 128);
        m_menu.m_selectIcon = icon;
    }
}

// ---- child menus ----

bool ClubroomManager::modeOpenChild(colli::_Vec3D* pos, colli::_Vec3D* at) {
    const int c = m_mode.lParam, count = m_mode.lCount;
    if (count == 0) {
        // 1.
        m_menuViewKind = menuViewKind(c);
        // Children 20 and 21 belong to actor 17 and child 26 to actor 16. Setting the actor here
        // lets modeChild save the state of the right one, even when the menu was opened from an
        // icon.
        if (c == 20 || c == 21) m_selectActor = 17;
        else if (c == 26) m_selectActor = 16;
        // 2.
        m_menu.m_arrowSwitch.lNextMode = 2;
        m_menu.m_selectIcon = -1;
        m_menu.m_iconSwitch.lNextMode = 1;
        InfoBar_setString(0, -1, -1);
        HelpBar_Hide();
        // 3.-5.
        if (m_menu.m_loadedChildMode != c) NSClubroomMenu::ChildMenu_TexFreeAll();
        // Textures of the previous child are freed only when another one opens, so reopening the
        // same child can keep them.
        m_menu.loadRegistMode(c);
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        m_menu.m_loadedChildMode = c;
        // Read before the cursor is hidden; mode 39 puts it back at this place.
        MenuCsrPointer_GetCsr(0, &m_menu.m_savedCursorX, &m_menu.m_savedCursorY);
        MenuCsrPointer_Show(0, false);
    }
    if (m_menuViewKind == 5) {
        // The blur grows over five frames: 0.4 at count 2, full at count 5.
        Defocus_SetParam(colli::Math_Clamp(f32(count) / 5.0f, 0.0f, 1.0f));
        klvwk.post_eff_hook = Defocus_Exec;
    }
    // All four must hold: textures loaded, icons scrolled away, at least five frames passed and no
    // fade running. By then the blur is complete, which the capture below relies on.
    if (NSClubroomMenu::ChildMenu_TexSyncIsLoaded() && m_menu.isIconScrollEnd() && count > 4 && !fading()) {
        if (m_menuViewKind == 5) m_menu.makeScreeCaptureSprite();
        reqMode(c, 0);
    }
    return cameraFollow(pos, at, true);
}

bool ClubroomManager::modeChild(colli::_Vec3D* pos, colli::_Vec3D* at) {
    const int mode = m_mode.lMode;
    // Done on each frame of mode 32, not just at its start.
    if (mode == 32) m_itemBox.effect().release();
    if (m_mode.lCount == 0) {
        // 1.
        m_subMode = {-1, -1, -1, 0, 0, 0};
        m_menu.m_curObject = m_menu.m_nextObject = m_menu.m_prevObject = -1;
        // 2.
        m_camera.pushAllData();
        Defocus_SetParam(0.0f);
        // The live blur ends here; for view kind 5 the captured picture has taken its place.
        klvwk.post_eff_hook = nullptr;
        // 3.
        if (m_menuViewKind == 5 || m_menuViewKind == 7) {
            // Scripts, kubifuri, models, shadows, strings and cloth all stop for these two kinds;
            // mode 39 starts each of them again.
            for (ClubroomActor& a : m_actor) {
                a.setScriptStop(true);
                a.kubifuri().flag |= UtilityKit::stKubifuriWork::FLAG_OFF;
            }
            setAll3DModelDrawOnOff(false);
            setCircleShadowDraw(false);
            colli::String_DisableUpdate();
            colli::Cloth_DisableUpdate();
        }
        // 4.
        if (m_menuViewKind == 5) {
            saveActorState(m_selectActor);
            setPause(true, true);
        } else if (m_menuViewKind == 7) {
            saveActorState(m_selectActor);
            // Must follow the hiding of all models above, which takes the map with it; the capture
            // then holds the map without the actors.
            m_map.setDraw(true);
            m_menu.makeScreeCaptureSprite();
            m_camera.changeCameraMode(ClubroomCamera::MODE_FIX2);
        }
        // 5.
        EM::keepSaveData();
    }
    m_subMode.update();
    return cameraFollow(pos, at, true);
}

// ---- back to the room ----

bool ClubroomManager::modeResume(colli::_Vec3D* pos, colli::_Vec3D* at) {
    const int mode = m_mode.lMode, count = m_mode.lCount;
    const bool first = count == 0;
    switch (mode) {
    case 35:
        if (first) soundRule();
        if (m_menuViewKind == 5) setAll3DModelDrawOnOff(false);
        // Nothing is decided until all actors are loaded.
        if (isAllActorLoaded()) {
            m_bPosReset = EM::isSaveDataPlayerIDChangeAll() ? 1 : 0;
            if (m_bPosReset) EM::resetPossetParam();
            EM::checkSpecialPossetFromParam();
            m_possetNo = EM::makePossetNo(m_mapType, m_roomType);
            // When the need for event items has changed, the room items and food are wrong and go
            // through modes 36 and 37. Otherwise mode 38 follows directly.
            if (EM::isUseEventItem(m_possetNo) != (m_bEventItem != 0)) {
                for (ClubroomItem& i : m_roomItem) i.release();
                m_food.release();
                m_foodType = -1;
                freeChangeTexure(false);
                // Newly generated items stand at the origin, so mode 39 has to place everything
                // again.
                m_bPosReset = 1;
                // Raised before the loader starts, so mode 37 cannot mistake a load not yet begun
                // for a finished one.
                m_bItemLoadBusy = 1;
                reqMode(36);
            } else {
                reqMode(38);
            }
        }
        return cameraFollow(pos, at, true);
    case 36:
        if (first) {
            // With -1 the next update brings the count back to 0, and the start is tried again as
            // a first frame.
            if (!startLoader(threadLoadFuncItem)) m_mode.lCount = -1;  // busy: try again next frame
        } else {
            reqMode(37);
        }
        return false;
    case 37:
        if (!first && !m_bItemLoadBusy) {
            for (ClubroomItem* i : {&m_food}) i->generate(false);
            // generate skips slots whose model was not registered, so empty slots need no test
            // here.
            for (ClubroomItem& i : m_roomItem) {
                i.generate(false);
                if (i.isGenerate() && i.getWork() != nullptr && i.getWork()->disp != nullptr) i.getWork()->disp->flag |= 0x4000;
            }
            if (m_food.isGenerate() && m_food.getWork() != nullptr && m_food.getWork()->disp != nullptr)
                m_food.getWork()->disp->flag |= 0x4000;
            reqMode(38);
        }
        return false;
    case 38:
        if (first) {
            if (m_camera.getMode() == ClubroomCamera::MODE_FIRST && m_selectActor >= 0 && m_selectActor < kActors) {
                // Moves the aim to the watched actor before the cursor camera takes over, so the
                // view stays near it.
                const colli::_Vec2D p{m_actor[m_selectActor].getPos().x, m_actor[m_selectActor].getPos().y};
                m_camera.setCameraAtMove(&p);
            }
            m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
            if (m_menuViewKind == 5) setAll3DModelDrawOnOff(false);
        } else if (isAllActorLoaded()) {
            reqMode(39);
        }
        // View kind 0 keeps the camera running; the others go by cameraFollow.
        if (m_menuViewKind == 0) return true;
        return cameraFollow(pos, at, true);
    case 39:
        if (first) {
            // Without a reset the actors keep their places: view kind 5 only restarts their
            // actions with a new variant, while the other branch rebuilds positions first, then
            // actions, then items.
            if (!m_bPosReset) {
                if (m_menuViewKind == 5) {
                    m_actorVariant = klvRndi(0, 1);
                    for (int s = 0; s < kActors; s++) restartActorAction(s);
                }
            } else {
                makeCharPosset(m_possetNo);
                m_actorVariant = klvRndi(0, 1);
                for (int s = 0; s < kActors; s++) restartActorAction(s);
                resetItemPosition();
            }
            setPause(false, false);
            for (ClubroomActor& a : m_actor) {
                a.setScriptStop(false);
                a.kubifuri().flag &= ~u32(UtilityKit::stKubifuriWork::FLAG_OFF);
            }
            setAll3DModelDrawOnOff(true);
            m_menu.endScreeCaptureSprite();
            if (m_menuViewKind >= 2 && m_menuViewKind <= 7) {
                // Undoes the push made in modeChild. The mode is set again afterwards, whatever
                // the saved data held.
                m_camera.popAllData();
                m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
            }
            if (m_menuViewKind == 7) restartActorAction(m_selectActor);
            // Strings and cloth are restarted while their updates are still off, so they resume
            // from the actors' new places.
            physRestart();
            colli::String_EnableUpdate();
            colli::Cloth_EnableUpdate();
            setCircleShadowDraw(true);
            setProjectionShadow(-1, false);
            m_bPosReset = 0;
        }
        if (m_menuViewKind == 5) {
            // The blur of mode 1 run backwards: 0.8 at count 1, none at count 5.
            Defocus_SetParam(colli::Math_Clamp(1.0f - f32(count) / 5.0f, 0.0f, 1.0f));
            klvwk.post_eff_hook = Defocus_Exec;
        }
        if (count > 4 && !fading()) {
            klvwk.post_eff_hook = nullptr;
            MenuCsrPointer_Start(0, 0x1018, UtilityKit::LayoutFromScreenX(m_menu.m_savedCursorX), m_menu.m_savedCursorY);
            reqMode(2);
        }
        return true;
    default: return false;
    }
}

// ---- looking around ----

bool ClubroomManager::modeLook(colli::_Vec3D* pos, colli::_Vec3D* at) {
    const int mode = m_mode.lMode, count = m_mode.lCount;
    const bool first = count == 0;
    const Keys k = keys();
    // Hands the selected actor's place to the cursor camera when modes 12 and 13 leave the
    // first-person view.
    const auto atMove = [&]() {
        if (m_selectActor < 0 || m_selectActor >= kActors) return;
        const colli::_Vec2D p{m_actor[m_selectActor].getPos().x, m_actor[m_selectActor].getPos().y};
        m_camera.setCameraAtMove(&p);
    };
    switch (mode) {
    case 8:
        if (first) {
            m_camera.changeCameraMode(ClubroomCamera::MODE_PAD);
            m_camera.changeZoomLevel(0);
            cursorToCentre();
            m_menu.m_bCursorActive = 0;
            m_menu.m_selectIcon = -1;
            m_menu.m_arrowSwitch.lNextMode = 1;
            m_menu.m_iconSwitch.lNextMode = 1;
            HelpBar_Hide();
        } else if (!HelpBar_IsDisp()) {
            // Buttons are read only after the help bar has gone.
            m_menu.m_actorCameraInfo.setMode(1);
            if (IsButtonPushed_Cancel(0)) {
                m_menu.m_actorCameraInfo.setMode(0);
                SNDSeSysCANCEL(-1);
                reqMode(2);
            }
            if (pushed(k.camera)) {
                m_menu.m_actorCameraInfo.setMode(0);
                SNDSePlay(255, 128, 128);
                reqMode(2);
            }
            if (pushed(k.focus)) {
                SNDSePlay(255, 128, 128);
                reqMode(10);
            }
        }
        return true;
    case 10:
        if (first) {
            m_camera.changeCameraMode(ClubroomCamera::MODE_FIRST);
            // The first-person view needs an actor, so without a selection it begins with slot 0.
            if (m_selectActor < 0 || m_selectActor >= kActors) m_selectActor = 0;
            m_menu.m_arrowSwitch.lNextMode = 2;
            m_menu.m_selectIcon = -1;
            MenuCsrPointer_Show(0, false);
        } else if (m_camera.isCameraFirstMotionEnd()) {
            reqMode(11);
        }
        return cameraFollow(pos, at, false);
    case 11:
        if (first) {
            m_menu.m_actorArrow.setMode(1);
            m_menu.m_curObject = m_menu.m_nextObject = m_menu.m_prevObject = -1;
        } else if (HelpBar_IsDispLoop() && m_menu.m_actorArrow.isModeEnd()) {
            // Left and right held together cancel out in the test below.
            const bool left = repeated(0x100), right = repeated(0x200);
            if (IsButtonPushed_Cancel(0)) {
                SNDSeSysCANCEL(-1);
                reqMode(13);
            } else if (pushed(k.focus)) {
                SNDSePlay(255, 128, 128);
                reqMode(12);
            } else if (pushed(k.camera)) {
                // This key differs from the focus key only in setting zoom level 0 before both go
                // back through mode 12.
                m_camera.setZoomLevel(0);
                SNDSePlay(255, 128, 128);
                reqMode(12);
            } else if (left != right) {
                const int d = right ? 1 : -1;
                int s = m_selectActor;
                // one round at most: with nobody to show the slot stays
                for (int n = 0; n < kActors; n++) {
                    // Adding kActors keeps the value from going negative: one step left of slot 0
                    // is the last slot.
                    s = (s + d + kActors) % kActors;
                    const ClubroomActor& a = m_actor[s];
                    // Slots without a player or without a work are passed over.
                    if (a.def != nullptr && s32(a.def->ply_id) > 0 && a.getWork() != nullptr) {
                        m_selectActor = s;
                        break;
                    }
                }
                m_menu.m_actorArrow.setMode(right ? 3 : 2);
                SNDSePlay(255, 128, 128);
            }
        }
        return cameraFollow(pos, at, true);
    // Returns to looking around in mode 8 after five frames, while mode 13 goes straight to the
    // free room.
    case 12:
        if (first) {
            m_menu.m_actorArrow.setMode(0);
            atMove();
            m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
        } else if (count > 4) {
            reqMode(8);
        }
        return true;
    case 13:
        if (first) {
            m_menu.m_actorArrow.setMode(0);
            m_menu.m_actorCameraInfo.setMode(0);
            atMove();
            m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
            reqMode(2);
        }
        return true;
    default: return false;
    }
}

// ---- changing place, season or room ----

bool ClubroomManager::modePlace(colli::_Vec3D*, colli::_Vec3D*) {
    const int mode = m_mode.lMode, count = m_mode.lCount;
    const bool first = count == 0;
    // Shared by the change of place and the change of season: closes the menus, stops the music
    // and starts the fade-out. Releasing waits until that fade has ended.
    const auto leaveRoom = [&]() {
        MenuCsrPointer_Disable(0);
        m_menu.m_arrowSwitch.lNextMode = 2;
        m_menu.m_iconSwitch.lNextMode = 1;
        m_menu.m_nextObject = ClubroomMenu::kNone;
        InfoBar_setString(0, -1, -1);
        HelpBar_Hide();
        m_riverTime = -1;
        EM::resetPossetParam();
        BgmStop(true);
        appFadeOut(30);
        // Raised for the length of the change, up to 16; mode 47 lowers it again.
        if (app_wk.mchg_nest < 16) app_wk.mchg_nest++;
    };
    switch (mode) {
    case 42:
        if (first) {
            // From map 0 the other place needs flag 3278; without it the request turns into exit
            // mode 48.
            if (m_mapType == 0 && !Savedata_ChkFlag(3278)) {
                MenuCsrPointer_Disable(0);
                reqMode(48);
                return false;
            }
            leaveRoom();
        } else if (!fading()) {
            releaseCommon(true);
            // Swaps 0 and 1. It has to come after the release of the old place and before
            // makePossetNo and the sound groups, which depend on the new one.
            m_mapType ^= 1;
            m_possetNo = EM::makePossetNo(m_mapType, m_roomType);
            m_menu.m_selectIcon = -1;
            m_menu.resetBalloon();
            SNDLoadSeGrp_Init();
            SNDLoadSEGrpMenu();
            SNDLoadSEGrpRoom(m_mapType == 0);
            // Raised before the loader starts, since mode 43 takes a clear flag as the end of the
            // load.
            m_bLoadBusy = 1;
            reqMode(43);
        }
        return false;
    case 43:
        if (first) {
            app_wk.fade_ot = 0x101b;
            NLDStart();
        } else if (count == 1 && !startLoader(threadLoadFuncPlaceChange)) {
            // The next update makes the count 1 again, which repeats the start but not the set-up
            // of count 0.
            m_mode.lCount = 0;  // busy: try again next frame
        }
        // Two loads run side by side, the sound groups and the models; both must be finished.
        if (SNDLoadSeGrp_Exec() == 0 && !m_bLoadBusy) reqMode(44);
        return false;
    case 44:
        if (first) {
            app_wk.fade_ot = 0x101d;
            appFadeOut(30);
            setAll3DModelDrawOnOff(false);
        } else if (!fading()) {
            // The old fade has ended, so the room is built out of sight: positions first, then
            // preMainCommon, then the camera for the new map.
            makeCharPosset(m_possetNo);
            preMainCommon(true);
            m_camera.changeMap(m_mapType);
            cursorToCentre();
            NLDStop();
            reqMode(47);
            return true;
        }
        return false;
    case 45:
        if (first) {
            leaveRoom();
        } else if (!fading()) {
            releaseCommon(false);
            // Read again after the release, so the load that follows uses the current room type
            // and season.
            m_roomType = EM::getRoomType();
            m_season = EM::getSeason();
            m_possetNo = EM::makePossetNo(m_mapType, m_roomType);
            m_menu.m_selectIcon = -1;
            m_menu.resetBalloon();
            m_bLoadBusy = 1;
            reqMode(46);
        }
        return false;
    case 46:
        // As in mode 43, a busy loader sets the count back to 0 so that the next frame tries
        // again.
        if (count == 1 && !startLoader(threadLoadFuncSeasonChange)) m_mode.lCount = 0;
        if (count >= 1 && !m_bLoadBusy) {
            makeCharPosset(m_possetNo);
            preMainCommon(false);
            m_camera.changeMap(m_mapType);
            m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
            cursorToCentre();
            reqMode(47);
        }
        return false;
    case 47:
        if (first) {
            if (m_bPause) setPause(false, false);
            m_camera.setZoomLevel(1);
            m_camera.changeCameraMode(ClubroomCamera::MODE_CURSOR);
            m_menu.m_iconSwitch.lNextMode = 2;
            m_menu.m_bCursorActive = 0;
            MenuCsrPointer_Recover(0);
            soundRule();
            appFadeIn(30);
        } else if (!fading()) {
            // Balances the increment in leaveRoom once the fade-in is over.
            if (app_wk.mchg_nest > 0) app_wk.mchg_nest--;
            reqMode(6);
        }
        return true;
    default: return false;
    }
}

// ---- leaving ----

void ClubroomManager::modeExit() {
    const int mode = m_mode.lMode;
    if (mode == 57) MenuCsrPointer_Show(0, false);
    // The exit is requested once, on the mode's first frame.
    if (m_mode.lCount != 0) return;
    // main sees this in the same frame and returns 1 before it touches map, menu, actors or items.
    m_bExit = 1;
    setPause(true, true);
    EM::resetEventParamAll();
    switch (mode) {
    case 48: MCHGSet(2, 26, 15); break;
    case 49: MCHGSet(492, 0, 15); break;
    case 50:
        // Modes 50 and 51 pass the same values to MCHGSet, so game_mode, 5 or 4, is what tells
        // them apart.
        match_setting.game_mode = 5;
        MCHGSet(2, 27, 15);
        break;
    case 51:
        match_setting.game_mode = 4;
        MCHGSet(2, 27, 15);
        break;
    case 52:
        match_setting.game_mode = 6;
        // Adds bit 0x100 and keeps the other flags.
        g_Savedata_Usr.flag = g_Savedata_Usr.flag.get() | 0x100u;
        MCHGSet(2, 12, 14);
        break;
    case 53: MCHGSet(2, 24, 15); break;
    case 54: MCHGSet(2, 8, 15); break;
    case 55: MCHGSet(2, 33, 15); break;
    case 57: MCHGSet(2, 7, 14); break;
    default: break;
    }
}
