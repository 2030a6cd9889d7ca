// The caravan select as task steps over a two-group sprite manager: in, loop, slides, decide, out.
#include "clubroom/clubroom_menu_caravan.h"

#include <cstdio>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"

namespace {

// Lets the player turn a ring of three maps, pick one or cancel, and hands the room its next mode.
// After init and the two regist calls, exec moves through four modes: it fills a task stack, runs
// it until empty, waits briefly and returns the outcome. The steps start the animations and change
// m_index, the centred map, which the sprite callback reads to choose pictures and text. m_decided
// carries the choice back to exec, with 0 for a cancel.
constexpr unsigned long ONCE = SSA_WIDE | SSA_KEEP;  // 80
constexpr unsigned long LOOP = SSA_WIDE | SSA_LOOP;  // 72

ClubroomMenuCaravan* W(void* w) { return static_cast<ClubroomMenuCaravan*>(w); }
// A missing or empty manager counts as finished, so a step waiting on it is not held up.
bool ended(const CSSManager* m, int g) { return m == nullptr || !m->HasParts() || m->SSM_isSsaPlayExcludeLoop(g) == 0; }
bool pad(int bits, UtilityKit::PADSTATE s) { return UtilityKit::isPad(0, bits, s); }

void slide(int phase, void* work, int anm, int step) {
    ClubroomMenuCaravan* w = W(work);
    if (phase == TASK_PHASE_START) {
        w->m_ssm->SSM_PlaySsa(0, anm, ONCE);
        SNDSeSysCLICK(-1);
    } else if (phase == TASK_PHASE_EXEC && ended(w->m_ssm, 0)) {
        w->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The index moves only once the slide is over, because the callback draws from it
        // throughout. A step of 2 goes back one without turning negative: 0 becomes 2.
        w->m_index = s16((w->m_index + step) % 3);
        w->m_ssm->SSM_PlaySsa(0, 1, LOOP);
    }
}

}  // namespace

// Pointers are cleared without being freed, so term must come before a second init. A texture of
// -1 is one the callback will not use.
void ClubroomMenuCaravan::init(short layer, short layer2) {
    m_task = cTASK();
    m_popup = nullptr;
    m_ssm = nullptr;
    m_cut = nullptr;
    m_cutNum = 0;
    for (s32& t : m_tex) t = -1;
    for (auto& r : m_mapTex)
        for (s32& t : r) t = -1;
    m_layer = layer, m_layer2 = layer2;
    m_index = 0, m_decided = 0;
}

void ClubroomMenuCaravan::regist() {
    m_task.Create(16);
    m_cutNum = TCLoad(30348, &m_cut, nullptr);
    // Group 0 holds in, loop, out, left and right as animations 0 to 4, and group 1 holds the
    // decide animation. Together they match the six loads below.
    int counts[2] = {5, 1};
    m_ssm = new CSSManager(2, counts);
    // The manager keeps this object's address for its callback, so the object must not move while
    // the manager lives.
    m_ssm->SSM_CreateCallback(CSSMCallbackFunc, this);
    for (int s = 0; s < 6; s++) SSALoadSub(m_ssm, s, kSsa[s]);
    m_ssm->SSM_SSA_SetOT(0, m_layer);
    m_ssm->SSM_SSA_SetOT(1, m_layer + 1);
}

void ClubroomMenuCaravan::registAsync() {
    for (int i = 0; i < 5; i++) m_tex[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabel[i], -1);
    for (int k = 0; k < 2; k++)
        for (int m = 0; m < 3; m++) m_mapTex[k][m] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kMapTex[k][m], -1);
}

// Everything freed is also reset, so a second call does nothing. exec needs regist again
// afterwards.
void ClubroomMenuCaravan::term() {
    if (m_task.entries != nullptr) {
        MEMFree(m_task.entries);
        m_task = cTASK();
    }
    delete m_popup;
    m_popup = nullptr;
    delete m_ssm;
    m_ssm = nullptr;
}

// Returns -1 while the menu runs and the room's next mode once it is over.
int ClubroomMenuCaravan::exec(UtilityKit::CModeSwitch& sw, bool) {
    sw.update();
    switch (sw.lMode) {
    case 0:
        if (sw.lCount != 0) break;
        SSASetTPage(m_ssm, 1233);
        m_decided = 0;
        m_task.Clear();
        // The stack runs from the top, so the steps are pushed in reverse: in, then loop, then
        // out.
        m_task.Push(_task_SelectOut, this);
        m_task.Push(_task_SelectLoop, this);
        m_task.Push(_task_SelectIn, this);
        sw.lNextMode = 1, sw.lNextParam = 0;
        break;
    case 1:
        m_task.Update();
        m_ssm->SSM_Exec(klvwk.frame_step, 0);
        if (m_task.IsEmpty()) {
            TitleBar_setOt(3842);
            sw.lNextMode = 2, sw.lNextParam = 0;
        }
        break;
    case 2:
        // Holds the result back until the count reaches 15.
        if (sw.lCount >= 15) sw.lNextMode = 3, sw.lNextParam = 0;
        break;
    case 3:
        if (sw.lCount != 0) break;
        // The saved map number counts from 1, so the first map is stored as 1. A cancel leaves the
        // saved value alone and returns the other mode.
        if (m_decided >= 1 && m_decided <= 3) {
            g_Savedata_Usr.work_67788.cur_map = u8(m_decided);
            return 49;
        }
        return 35;
    default: break;
    }
    return -1;
}

void ClubroomMenuCaravan::draw() {
    if (m_ssm != nullptr) m_ssm->Draw();
}

// The carousel's parts: map pictures, their cuts, locked marks and names, by the neighbour q.
int ClubroomMenuCaravan::CSSMCallbackFunc(void* user, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                          f32 alpha, PRIM_SPR* prim) {
    ClubroomMenuCaravan* w = W(user);
    if (w == nullptr || ud == nullptr) return 0;
    // The part's user data says what it is: the first number picks the case, and the other two are
    // read differently in each.
    const int value = ud->lRect[0], p = ud->lRect[1], q = ud->lRect[2];
    switch (value) {
    case 0: {
        // Adding 3 keeps the left neighbour in range: index 0 with q -1 gives 2, where a plain
        // remainder would give -1.
        const int m = (w->m_index + q + 3) % 3;
        if (prim != nullptr && (p == 0 || p == 1) && w->m_mapTex[p][m] >= 0) prim->tex = s16(w->m_mapTex[p][m]);
        return 0;
    }
    case 1: {
        const int m = (w->m_index + p + 3) % 3;
        // Each map has two cuts, three entries apart: map 2 uses cut 2, or cut 5 when q is 1.
        const int c = q == 1 ? 3 + m : m;
        if (prim != nullptr && c < w->m_cutNum) {
            const KLV_TEXCUT& k = w->m_cut[c];
            // Texture coordinates are in sixteenths, so a cut at 10 is written as 160.
            prim->uv[0][0] = s16(k.u.get() * 16), prim->uv[0][1] = s16(k.v.get() * 16);
            prim->uv[1][0] = s16(k.w.get() * 16), prim->uv[1][1] = s16(k.h.get() * 16);
        }
        return 0;
    }
    case 2: return p == 1 && GameParam(1977 + w->m_index) < q ? 1 : 0;
    case 3: {
        char text[160];
        std::snprintf(text, sizeof text, "#W%s", MESSGet(1, 2841 + w->m_index));
        // centred on the key point, under the middle map
        ZENSetCAlpha(u8(128.0f * alpha));
        // x and y arrive in sixteenths too: 320 is drawn at 20.
        disp_zenRect_ot(text, int(x / 16), int(y / 16), 0, 100, w->m_layer + 2);
        ZENResCAlpha();
        return 1;
    }
    default: return 0;
    }
}

// ---- task steps ----

void ClubroomMenuCaravan::_task_SelectIn(int phase, void* work) {
    ClubroomMenuCaravan* w = W(work);
    if (phase == TASK_PHASE_START) {
        w->m_index = 0;
        w->m_ssm->SSM_PlaySsa(0, 0, ONCE);
        TitleBar_Start(w->m_tex[0], 0, 0);
        HelpBar_Start(2813);
    } else if (phase == TASK_PHASE_EXEC) {
        // Input waits for both bars and the opening animation, since the loop step below runs only
        // after this one pops.
        if (TitleBar_IsDisp() && HelpBar_IsDispLoop() && ended(w->m_ssm, 0)) w->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->m_ssm->SSM_PlaySsa(0, 1, LOOP);
    }
}

void ClubroomMenuCaravan::_task_SelectLoop(int phase, void* work) {
    ClubroomMenuCaravan* w = W(work);
    if (phase != TASK_PHASE_EXEC) return;
    // Cancel is tested first and wins if OK is pushed in the same frame. m_decided then keeps the
    // 0 that exec gave it.
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        w->m_task.Pop(false);
    } else if (IsButtonPushed_OK(0)) {
        // The loop leaves the stack before the decide step goes on, so the out step follows the
        // decision. The slides are pushed on top of the loop instead and return to it.
        w->m_task.Pop(true);
        w->m_task.Push(_task_SelectDecide, w);
    } else if (pad(PAD_LEFT, UtilityKit::PADSTATE_TRG) || pad(PAD_LEFT, UtilityKit::PADSTATE_REP)) {
        w->m_task.Push(_task_SelectSlideL, w);
    } else if (pad(PAD_RIGHT, UtilityKit::PADSTATE_TRG) || pad(PAD_RIGHT, UtilityKit::PADSTATE_REP)) {
        w->m_task.Push(_task_SelectSlideR, w);
    }
}

void ClubroomMenuCaravan::_task_SelectSlideL(int phase, void* work) { slide(phase, work, 3, 2); }
void ClubroomMenuCaravan::_task_SelectSlideR(int phase, void* work) { slide(phase, work, 4, 1); }

void ClubroomMenuCaravan::_task_SelectDecide(int phase, void* work) {
    ClubroomMenuCaravan* w = W(work);
    if (phase == TASK_PHASE_START) {
        w->m_ssm->SSM_PlaySsa(1, 0, ONCE);
        SNDSeSysOK(-1);
    } else if (phase == TASK_PHASE_EXEC && ended(w->m_ssm, 1)) {
        w->m_task.Pop(false);
        // Stored one above the index, because 0 already means cancelled.
        w->m_decided = s16(w->m_index + 1);
    } else if (phase == TASK_PHASE_END) {
        w->m_ssm->SSM_EndSsa(1);
    }
}

// Reached after a decision and after a cancel alike. Its pop empties the stack, which is what exec
// waits for before leaving mode 1.
void ClubroomMenuCaravan::_task_SelectOut(int phase, void* work) {
    ClubroomMenuCaravan* w = W(work);
    if (phase == TASK_PHASE_START) {
        w->m_ssm->SSM_PlaySsa(0, 2, ONCE);
        TitleBar_Hide(false);
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        if (!TitleBar_IsDisp() && !HelpBar_IsDisp() && ended(w->m_ssm, 0)) w->m_task.Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->m_ssm->SSM_EndSsaAll();
    }
}

// ---- the room's mode 19 ----

void ClubroomMenu::loadRegistModeCaravan() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(328961);
    m_caravan.registAsync();
}

void ClubroomMenu::execModeCaravan() {
    const int next = m_caravan.exec(m_childSwitch, false);
    ClubroomManager* m = ClubroomManager::getInstance();
    // Only a finished menu changes the room's mode; -1 leaves it as it is.
    if (next >= 0 && m != nullptr) m->m_mode.lNextMode = next, m->m_mode.lNextParam = 0;
}

void ClubroomMenu::drawModeCaravan() { m_caravan.draw(); }
