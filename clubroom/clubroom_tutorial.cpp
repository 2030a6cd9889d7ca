// The room's start-up requests, tutorial pop-ups and introductions (mode 6, 15 and 16), the camera's
// return from an introduction and the away-training check of the free room.
#include <algorithm>
#include <cmath>

#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "colli/Math.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"

namespace {

using EM = ClubroomEventManager;

// Drives the scripted steps that come before free control of the room: start-up redirects,
// tutorial pop-ups, and the introductions of the item box and the signboard. Saved flags decide
// what is due and are set as it is chosen or shown, so that it does not come back. Each mode
// function runs once a frame, sets m_subMode on its first frame and steps through it by frame
// count. The introductions lead back to mode 6, where the next tutorial due is looked for; with
// none left, mode 2 follows.
bool flag(int n) { return Savedata_ChkFlag(n) != 0; }
void set(int n) { Savedata_SetFlag(n, true); }
bool any_of_1_24() {
    for (int f = 1; f <= 24; f++)
        if (flag(f)) return true;
    return false;
}

// The start-up requests by start-up mode 0-7: {mode, parameter}.
constexpr s32 kStartUp[8][2] = {{1, 20}, {1, 21}, {1, 25}, {1, 26}, {15, 0}, {16, 0}, {14, 0}, {41, 0}};

// The club room's tutorial due now (-1 none); sets the flags that make it appear once.
int club_tutorial(int last) {
    // 1.
    if (!flag(3286)) {
        // With 3286 unset and none of flags 1 to 24 set, step 2 is skipped as well and the search
        // goes on at step 3.
        if (any_of_1_24()) {
            set(3286);
            return 0;
        }
    } else if (!flag(3287)) {
        // 2.
        for (int k = 1; k < app_wk.plydef_num; k++) {
            const PLAYER_DEF* d = GetPlayerDefMaster(k);
            if (d == nullptr) continue;
            const s32 team = d->team_id.get();
            if ((team == 88 || team == 89) && Savedata_ChkPlayerFlag(k, 0)) {
                set(3287);
                return 1;
            }
        }
    }
    // 3.
    if (last < 0)
        for (int f = 3288; f <= 3294; f++)
            if (!flag(f)) {
                set(f);
                // Flags 3288 to 3294 give ids 2 to 8. One is taken per call, and only when no
                // tutorial came just before.
                return f - 3286;
            }
    // 4.
    int id = -1;
    // Read once before the loop, so a first pass marks all the set flags together under id 20.
    // With 2036 and 2039 set, it sets 3344, 3345 and 3348; if 2040 is set later, 3349 follows and
    // the id is 21.
    const bool seen = flag(3344);
    for (int n = 0; n <= 8; n++) {
        if (!flag(2036 + n) || (seen && flag(3345 + n))) continue;
        if (!seen) set(3344);
        set(3345 + n);
        id = seen ? 21 : 20;
    }
    if (id >= 0) return id;
    // 5.
    const bool seen2 = flag(3354);
    // Ends the chain after a pop-up of this group, even if another of its flags has been set
    // since.
    if (seen2 && (last == 30 || last == 31)) return -1;
    for (int n = 0; n <= 23; n++) {
        if (!flag(n + 1) || (seen2 && flag(3355 + n))) continue;
        if (!seen2) set(3354);
        set(3355 + n);
        id = seen2 ? 31 : 30;
    }
    return id;
}

// The riverbed's tutorial due now (-1 none).
int river_tutorial(int last) {
    int id = -1;
    // The three are tried in order and the first match wins. Id 11 needs 3340, which id 10 sets,
    // and does not come straight after 10.
    for (int i = 0; i < 3 && id < 0; i++) {
        if (flag(3340 + i)) continue;
        if (i == 0 && flag(3288) && !flag(3338) && !flag(3339)) id = 10;
        else if (i == 1 && flag(3340) && last != 10 && any_of_1_24()) id = 11;
        else if (i == 2 && flag(3341) && flag(3381)) id = 12;
    }
    // The last digit picks the flag: id 12 sets 3342.
    if (id >= 0) set(3340 + id % 10);
    return id;
}

}  // namespace

void ClubroomManager::modeTutorial() {
    if (m_mode.lCount == 0) {
        // 1.
        const int su = EM::getBstStartUpMode();
        // A start-up request is used up before anything else, so it acts once; a value outside 0
        // to 7 is dropped and the tutorial search goes on.
        if (su != BST_STARTUP_NONE) {
            EM::resetBstStartUpMode();
            if (su >= 0 && su <= 7) {
                reqMode(kStartUp[su][0], kStartUp[su][1]);
                clearSelection();
                return;
            }
        }
        // 2.
        m_tutorialId = m_mapType == 0 ? club_tutorial(m_lastTutorialId) : river_tutorial(m_lastTutorialId);
        // 3.
        m_subMode = {m_tutorialId >= 0 ? 0 : 48, -1, -1, 0, 0, 0};
        // Storing -1 when nothing is due lets the next visit use step 3 again.
        m_lastTutorialId = m_tutorialId;
    }
    m_subMode.update();
    switch (m_subMode.lMode) {
    case 0:
        if (m_subMode.lCount > 30) m_subMode.lNextMode = 1;
        break;
    case 1:
        if (m_subMode.lCount == 0) {
            HelpBar_Start(2530);
            SNDSePlay(277, 128, 128);
        }
        if (m_menu.execTutoPopup(m_subMode.lCount, m_tutorialId) != 0) {
            m_bTutorialShown = 1;
            HelpBar_Hide();
            reqMode(6);
        }
        break;
    case 48:
        // Leaves at once if no pop-up was shown in this run, otherwise after a pause of more than
        // 15 counts.
        if (!m_bTutorialShown || m_subMode.lCount > 15) {
            reqMode(2);
            m_bTutorialShown = 0;
            clearSelection();
            helpBarSettingCursor();
        }
        break;
    default: break;
    }
}

void ClubroomManager::setupEff_Itembox() {
    if (m_mode.lCount == 0) {
        m_subMode = {0, -1, -1, 0, 0, 0};
        HelpBar_Hide();
    }
    m_subMode.update();
    switch (m_subMode.lMode) {
    case 0:
        if (m_subMode.lCount > 30) {
            m_subMode.lNextMode = 32;
            if (m_itemBox.effect().getId() < 0) {
                const colli::_Vec3D p{m_itemBox.getPosX(), m_itemBox.getPosY(), m_itemBox.getPosZ()};
                m_itemBox.effect().generate(9, false, nullptr, &p, 0.0f);
            }
            set(3280);
        }
        break;
    case 32:
        if (m_subMode.lCount == 0) {
            HelpBar_Start(2530);
            SNDSePlay(277, 128, 128);
            SNDBgmStopRoomIBox();
        }
        if (m_menu.execIBoxStartPopUp(m_subMode.lCount) != 0) {
            HelpBar_Hide();
            m_subMode.lNextMode = 33;
        }
        break;
    case 33:
        if (!HelpBar_IsDisp()) reqMode(6);
        break;
    default: break;
    }
}

void ClubroomManager::setupEff_Signboard() {
    if (m_mode.lCount == 0) {
        m_subMode = {0, -1, -1, 0, 0, 0};
        HelpBar_Hide();
    }
    m_subMode.update();
    const int count = m_subMode.lCount;
    const colli::_Vec3D sb{m_signboard.getPosX(), m_signboard.getPosY(), m_signboard.getPosZ()};
    switch (m_subMode.lMode) {
    case 0: {
        if (count == 0) {
            m_camera.pushAllData();
            m_signboardEffect.initialize();
        }
        const f32 eye[3] = {sb.x, sb.y + 10.0f, sb.z + 2.0f}, at[3] = {sb.x, sb.y, sb.z};
        for (int k = 0; k < 3; k++) {
            // Each frame closes 5% of the remaining gap: from 0 towards 10 the values go 0.5,
            // 0.975 and so on, and after 80 frames under 2% is left.
            klvwk.cam_eye[k] = 0.95f * klvwk.cam_eye[k] + 0.05f * eye[k];
            klvwk.cam_trg[k] = 0.95f * klvwk.cam_trg[k] + 0.05f * at[k];
        }
        if (count > 80) m_subMode.lNextMode = 16;
        break;
    }
    case 16:
        if (count == 0) {
            set(3284);
            m_sparkle = 0;
        }
        if (count == 0 && m_sparkle < 1) {
            SNDSePlay(248, 128, 128);
            m_signboardEffect.generate(10, false, nullptr, &sb, m_signboard.getDirection());
            m_sparkle++;
        }
        m_signboardEffect.update();
        if (count == 6) {
            m_signboard.setForceNoDraw(false);
            m_signboard.setDraw(true);
        }
        if (count > 100) m_subMode.lNextMode = 32;
        break;
    case 32:
        if (count == 0) {
            HelpBar_Start(2530);
            SNDSePlay(277, 128, 128);
            SNDBgmStopRoomIBox();
        }
        if (m_menu.execSignboardStartPopUp(count) != 0) {
            m_subMode.lNextMode = 48;
            HelpBar_Hide();
        }
        break;
    case 48:
        recoverCamera(count == 0);
        // Thirty counts match the length of the blend in recoverCamera, so the camera is back
        // before the step ends.
        if (count >= 30 && !HelpBar_IsDisp()) m_subMode.lNextMode = 64;
        break;
    case 64:
        reqMode(!flag(3280) && flag(3279) ? 15 : 6);
        m_signboardEffect.release();
        clearSelection();
        break;
    default: break;
    }
}

void ClubroomManager::recoverCamera(bool first) {
    if (first) {
        // The view must be read before popAllData overwrites klvwk with the saved one; the blend
        // then runs from the first to the second.
        for (int k = 0; k < 3; k++) m_recoverFrom[k] = klvwk.cam_eye[k], m_recoverFrom[3 + k] = klvwk.cam_trg[k];
        m_camera.popAllData();
        for (int k = 0; k < 3; k++) m_recoverTo[k] = klvwk.cam_eye[k], m_recoverTo[3 + k] = klvwk.cam_trg[k];
    }
    const f32 t = std::fmin(1.0f, f32(m_subMode.lCount) / 30.0f);
    for (int k = 0; k < 3; k++) {
        klvwk.cam_eye[k] = colli::Math_SphereInterpolate(m_recoverFrom[k], m_recoverTo[k], t);
        klvwk.cam_trg[k] = colli::Math_SphereInterpolate(m_recoverFrom[3 + k], m_recoverTo[3 + k], t);
    }
}

// Compares each state before and after the update and returns true at the first one that went from
// 1 to 2; m_syugyoState is the highest state met by then. States 1, 0 turning into 2, 0 give true
// and 2.
bool ClubroomManager::execSyugyo() {
    s32 before[SAVEDATA_SYUGYO];
    for (int i = 0; i < SAVEDATA_SYUGYO; i++) before[i] = g_Savedata_Usr.syugyo[i].state.get();
    EM::updateSyugyoState();
    m_syugyoState = 0;
    for (int i = 0; i < SAVEDATA_SYUGYO; i++) {
        const s32 now = g_Savedata_Usr.syugyo[i].state.get();
        m_syugyoState = std::max(m_syugyoState, now);
        if (before[i] == 1 && now == 2) return true;
    }
    return false;
}
