// The player status child menu: the picked room character posed alone with its status, turned,
// zoomed and speaking; special moves, bonds and the uniform change open from it. Player select
// (mode 29) runs it for the character the room picked; uniform select (mode 33) wraps the uniform
// change task.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "colli/Math.h"
#include "colli/Quater.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_sound.h"
#include "menu/MenuKizunaTask.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWaza.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/InfoBar.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

// Shows one character of the room beside a status window, and runs the pages opened from it as
// steps of a single mode switch. childMenuSub_StatusStart picks the character and resets the
// switch, then childMenuSub_StatusExec is called once a frame until it returns 1, with
// childMenuSub_StatusDraw choosing what to draw from the same mode. Special moves, bonds and the
// uniform change each wait for pending loads, load, run and then go back to S_WAIT, which builds
// the status page afresh. What these steps share lives in s_subWork, so just one such menu can run
// at a time.
enum {
    S_WAIT, S_LOAD, S_FILL, S_OPEN, S_STATUS, S_CLOSE, S_WAZA_WAIT, S_WAZA_LOAD, S_WAZA_OPEN, S_WAZA, S_WAZA_OUT,
    S_KIZUNA_WAIT, S_KIZUNA_LOAD, S_KIZUNA_START, S_KIZUNA, S_KIZUNA_OUT, S_CUF_WAIT, S_CUF_LOAD, S_CUF_START, S_CUF,
    S_CUF_OUT, S_LEAVE, S_END
};
// Indexed like SubWork::tex: label 0 goes to texture slot 0, label 1 to slot 1 and label 2 to slot
// 2.
constexpr int kTitleLabels[3] = {30669, 30684, 30451};
constexpr int kFrames = 15;
constexpr u32 kPlus = 0x2000;
constexpr int kNoTarget = -1;
// The camera slides the posed character right of the screen's middle: the status window stands
// this far left of where its animation puts it, so that he is seen beside it (on a 4:3 screen no
// further than its left edge).
constexpr s32 kWindowLeft = -220, kWindowEdge = 220;  // the frame 6 pixels from the picture's left edge

struct KindTable {
    s32 help, ok, key1, key2;
};
// One row per kind: the room's ordinary slots, slot 16 and slot 17. In the last two rows OK does
// nothing and both keys lead to S_END, which ends the menu without the background's fade-out; the
// result, 1 or 2, then tells which key it was.
constexpr KindTable kKind[3] = {{2811, S_WAZA_WAIT, S_KIZUNA_WAIT, S_CUF_WAIT}, {869, kNoTarget, S_END, S_END}, {868, kNoTarget, S_END, S_END}};
constexpr s32 kVoicePlayer[4] = {16, 26, 27, 28}, kVoiceCoach[4] = {1, 3, 7, 9}, kVoiceManager[4] = {2, 4, 7, 12};
constexpr s32 kVoiceNone[1] = {-1};

struct SubWork {
    UtilityKit::CModeSwitch mode;
    f32 fade;
    s32 tex[4];  // status title, special-move title, uniform-change title, face
    ClubroomActor* actor;
    s32 slot;
    s32 kind;
    // Bit 0 lets the background fade in during S_OPEN and bit 2 lets it fade out during S_CLOSE.
    // childMenuSub_StatusStart sets 7, which turns both on.
    u8 flags;
    f32 zoom;
    s32 turn;
    s32 result;
    // The mode that follows S_CLOSE, kept here because the closing slide takes several frames.
    s32 target;
    s32 player;
};
SubWork s_subWork = {{}, 0.0f, {-1, -1, -1, -1}, nullptr, -1, 0, 0, 0.0f, 0, 0, 0, 0};
s32 s_voiceReq = -1, s_voiceNext = 0;
s32 s_wazaX = 0;  // where the special-move window stood before it slid out

SubWork& S() { return s_subWork; }
ClubroomManager* room() { return ClubroomManager::getInstance(); }
bool first() { return S().mode.lCount == 0; }
void go(int m) { S().mode.lNextMode = m, S().mode.lNextParam = 0; }
f32 lerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }
int figure() { return S().actor != nullptr && S().actor->def != nullptr ? S().actor->def->body_type.get() : 0; }

void voices(int id, const s32** list, int* n) {
    if (UtilityKit::isKantoku(id)) *list = kVoiceCoach, *n = 4;
    else if (UtilityKit::isManager(id)) *list = kVoiceManager, *n = 4;
    else if (id == 169) *list = kVoiceNone, *n = 1;
    else *list = kVoicePlayer, *n = 4;
}

// This only queues the texture. The caller has to start the load with ChildMenu_TexSyncLoadStart
// and wait for loaded() before using the handle. A label of 0 or below leaves the slot at -1.
void queue_tex(int i, int label) { S().tex[i] = label > 0 ? NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1) : -1; }

// The slot goes back to -1, so freeing it a second time does nothing.
void free_tex(int i) {
    if (S().tex[i] >= 0) NSClubroomMenu::ChildMenu_TexFree(S().tex[i]);
    S().tex[i] = -1;
}

void pose() {
    ClubroomActor* a = S().actor;
    if (a == nullptr) return;
    a->setVisible(true);
    a->setPause(false);
    a->resetTurn();
    a->setPos(colli::_Vec3D{0.0f, 0.0f, 0.0f});
    a->setFacing(90.0f);
    a->action().setReq(12, 10, true);
}

// The camera frames the posed character; s slides it in from the side.
void follow(f32 s) {
    ClubroomActor* a = S().actor;
    if (a == nullptr) return;
    const int f = figure();
    a->setPos(colli::_Vec3D{0.0f, 0.0f, f == 0 || f == 4 || f == 5 ? -0.1f : 0.0f});
    a->setFacing(90.0f);
    ClubroomMenu::setMenuCameraCharViewParm(0.0f, 0.0f, 0.0f, S().zoom);
    ClubroomMenu::addCameraRot(f32(S().turn));
    // The head's height above 1.5, never less than -0.1: a head at 1.8 gives 0.3, while one at 1.2
    // would give -0.3 and is held at -0.1.
    f32 h = a->getHeadPos().z - 1.5f;
    if (h < -0.1f) h = -0.1f;
    // 4:3 shows the middle of the wide picture while the card keeps to the picture's left edge,
    // which would hide him behind it: there he goes right by half the layout's move, into the
    // middle of the narrower space beside the card, whole at either end of the zoom. The slide in
    // metres that moves him that many pixels at his distance:
    const f32 dist = std::hypot(klvwk.cam_trg[0] - klvwk.cam_eye[0], klvwk.cam_trg[1] - klvwk.cam_eye[1]);
    // Half the picture's height is 240 pixels and covers tan(fov / 2) * dist metres at his
    // distance. With a view of 60 degrees and 8 metres, one pixel is about 0.019 metres.
    const f32 perPixel = std::tan(f32(klvwk.cam_fov) * 0.5f * 3.14159265f / 180.0f) * dist / 240.0f;
    const f32 narrow = -0.5f * f32(UtilityKit::PartTextX(0)) * perPixel;
    // The slide runs from 5 at s = -5 to 1 at s = -1, and full zoom takes another 0.4 off. The
    // head's height counts for a fifth when zoomed out and fully when zoomed in, so a close view
    // settles on the face.
    ClubroomMenu::addCameraSlideOffSet(-s - 0.4f * S().zoom + narrow, h * (0.2f + 0.8f * S().zoom));
}

void set_bg_alpha(f32 a) {
    if (ClubroomManager* m = room()) m->m_menu.setAlphaChangeClothBG(a);
}

bool loaded() { return NSClubroomMenu::ChildMenu_TexSyncIsLoaded() != 0; }

void status_exec() {
    if (stStatusWindow* w = ClubroomMenu::statusWindow()) w->exec();
}

// The status page's move groups from the player's saved move setting.
s32 move_groups(int id) {
    if (id < 0 || id >= int(SAVEDATA_PLAYERS)) return 0;
    const be<s16>* m = g_Savedata_Usr.wazaset[id];
    s32 g = 0;
    // Each bit stands for a group of saved move slots and is set when at least one of them is
    // filled. Slot 16 belongs with slots 0 to 2, so a player with moves in slots 16 and 4 gets 1 +
    // 2 = 3.
    if (m[0] != 0 || m[1] != 0 || m[2] != 0 || m[16] != 0) g |= 1;
    if (m[4] != 0) g |= 2;
    if (m[8] != 0) g |= 4;
    if (m[12] != 0 || m[13] != 0 || m[14] != 0) g |= 8;
    return g;
}

bool key_pushed(int key) {
    const int ch = app_wk.user_pad[0] >= 0 ? app_wk.user_pad[0] : 0;
    return (klvwk.pad[ch & 3].pressed & ClubroomManager::cnvKey(key, ch)) != 0;
}

}  // namespace

// ---- the child menu ----

void ClubroomMenu::childMenuSub_StatusStart(int player, int) {
    SubWork& w = S();
    ClubroomManager* m = room();
    w.player = player;
    w.slot = m != nullptr ? m->getActorIdx(player) : -1;
    w.actor = m != nullptr ? m->getActor(w.slot) : nullptr;
    // The slot decides the row of kKind, which sets the help text and where the buttons lead.
    w.kind = w.slot == 16 ? 1 : w.slot == 17 ? 2 : 0;
    w.mode = {S_WAIT, -1, -1, 0, 0, 0};
    w.result = 0;
    w.flags = 7;
    if (m != nullptr) m->setProjectionShadow(w.slot, false);
    // Hidden until pose shows him again in S_OPEN, so he is not seen while the status page loads.
    if (w.actor != nullptr) w.actor->setVisible(false);
    setMenuCameraParm(8.0f, 0.5f, 0.0f);
}

int ClubroomMenu::childMenuSub_StatusGetResult() { return S().result; }

ClubroomMenu::StatusView ClubroomMenu::childMenuSub_StatusView() {
    return {S().mode.lMode, S().zoom, S().turn, s_voiceNext};
}

// Returns 1 in S_END and 0 in every other mode. The count is read after the switch has been
// updated, and first() relies on it being 0 in the first frame of a mode.
int ClubroomMenu::childMenuSub_StatusExec() {
    SubWork& w = S();
    w.mode.update();
    stStatusWindow* sw = statusWindow();
    stHissatsuWazaWindow* hw = wazaWindow();
    const int c = w.mode.lCount;
    switch (w.mode.lMode) {
    case S_WAIT:
        if (loaded()) go(S_LOAD);
        break;
    case S_LOAD:
        if (w.actor != nullptr) w.actor->setVisible(false);
        if (sw != nullptr) sw->asyncRegistLoad();
        queue_tex(0, kTitleLabels[0]);
        if (w.actor != nullptr && w.actor->def != nullptr) {
            queue_tex(3, w.actor->def->face_tex.get());
            // The face's texture handle is put into the definition before S_FILL builds the status
            // data from that definition.
            w.actor->def->serial = w.tex[3];
        }
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        go(S_FILL);
        break;
    case S_FILL:
        if (!loaded()) break;
        if (sw != nullptr && w.actor != nullptr && w.actor->def != nullptr) {
            // The page list starts empty again, since this step also runs after each return from
            // another page and would otherwise add a second page for the same character.
            sw->pageCount = 0;
            stStatusData d{};
            d.init(w.actor->def, 1);
            sw->registPage(&d);
            sw->initPage(0, true);
            sw->setArrowDraw(false);
            sw->asyncPreExec();
        }
        go(S_OPEN);
        break;
    case S_OPEN:
        if (first()) {
            if (sw != nullptr && sw->pageCount > 0) {
                // Read from the save data at every opening, so moves changed on the special-move
                // page show up as soon as the status page returns.
                sw->pages[0].moveKinds = move_groups(w.player);
                sw->setWindowAnm(0, false);
            }
            if (ClubroomManager* m = room()) {
                m->setProjectionShadow(w.slot, false);
                pose();
                m->physRestart();
            }
            setMenuCameraParm(8.0f, 0.5f, 0.0f);
            TitleBar_Start(w.tex[0], 0, 0);
            HelpBar_Start(kKind[w.kind].help);
            w.zoom = figure() == 2 ? 0.5f : 0.0f;
            w.turn = 0;
            // The fade starts from 0 just when the background is fully out. After a return from
            // another page it is still up, so the count carries on from its old value and the
            // background does not fade in again.
            if (ClubroomManager* m = room(); m != nullptr && m->m_menu.m_clothBGAlpha == 0) {
                w.fade = 0.0f;
                m->m_menu.m_clothBGOt = 1;
            }
        }
        // Slides from -5 to -1 in 15 frames; frame 5 gives about -3.67. S_STATUS holds -1, so he
        // does not jump when the mode changes.
        follow(lerp(-5.0f, -1.0f, f32(c) / kFrames));
        if (w.flags & 1) {
            w.fade += 1.0f;
            set_bg_alpha(w.fade / kFrames);
        }
        status_exec();
        if (c >= kFrames) go(S_STATUS);
        break;
    case S_STATUS: {
        if (first()) {
            if (sw != nullptr) {
                sw->setWindowAnm(1, false);
                sw->setViewHelp(true, w.player == 169);
            }
            s_voiceReq = -1;
            s_voiceNext = 0;
        }
        status_exec();
        follow(-1.0f);
        // Buttons are ignored until the title bar is up, though the window and the camera already
        // run.
        if (!TitleBar_IsDisp()) break;
        int target = kNoTarget;
        bool decided = false;
        if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            w.result = 0, target = S_LEAVE, decided = true;
        } else if (IsButtonPushed_OK(0)) {
            decided = true;
            target = kKind[w.kind].ok;
            if (target != kNoTarget) SNDSeSysOK(-1);
        } else if (key_pushed(5)) {
            SNDSeSysOK(-1);
            w.result = 1, target = kKind[w.kind].key1, decided = true;
        } else if (key_pushed(6)) {
            SNDSeSysOK(-1);
            w.result = 2, target = kKind[w.kind].key2, decided = true;
        }
        if (decided) {
            // OK without a target ends up here too: nothing closes, and the rest of the frame's
            // input, such as turning and zooming, is skipped.
            if (target != kNoTarget) {
                if (sw != nullptr) sw->setViewHelp(false, false);
                klvVceStop(1);
                w.target = target;
                go(S_CLOSE);
            }
            break;
        }
        if (sw != nullptr) InfoBar_setString(0, -1, sw->getCharInfoStr());
        const KLV_PAD& pad = klvwk.pad[(app_wk.user_pad[0] >= 0 ? app_wk.user_pad[0] : 0) & 3];
        if ((pad.pressed & kPlus) && klvVcePlayChk(1) == 0) {
            const s32* list;
            int n;
            voices(w.player, &list, &n);
            // The list is played in turn, one entry per press, and a press counts only while voice
            // channel 1 is quiet. A coach gets 1, 3, 7, 9 and then 1 again; the silent player's -1
            // plays nothing.
            s_voiceReq = list[s_voiceNext];
            if (s_voiceReq >= 0 && w.actor != nullptr && w.actor->def != nullptr) {
                SNDVcePlay(w.actor->def->voice_no.get() + s_voiceReq, 1);
                bprintf("voice!!!!!!!");
            }
            s_voiceNext = (s_voiceNext + 1) % n;
        }
        if (UtilityKit::isPad(0, 0x100, UtilityKit::PADSTATE_HOLD)) w.turn -= 3;
        else if (UtilityKit::isPad(0, 0x200, UtilityKit::PADSTATE_HOLD)) w.turn += 3;
        // The turn moves by 3 per frame and jumps between the two ends, which are the same
        // direction: from 0 one step down gives -3 and so 360, from 360 one step up gives 363 and
        // so 0.
        if (w.turn < 0) w.turn = 360;
        else if (w.turn > 360) w.turn = 0;
        const f32 low = figure() == 2 ? 0.5f : 0.0f;
        if (UtilityKit::isPad(0, 0x800, UtilityKit::PADSTATE_HOLD)) w.zoom += 0.02f;
        else if (UtilityKit::isPad(0, 0x400, UtilityKit::PADSTATE_HOLD)) w.zoom -= 0.02f;
        w.zoom = colli::Math_Clamp(w.zoom, low, 1.0f);
        break;
    }
    case S_CLOSE:
        if (first()) {
            TitleBar_Hide(false);
            HelpBar_Hide();
            InfoBar_setString(0, -1, -1);
            if (sw != nullptr) sw->setWindowAnm(2, false);
            if (w.target == S_LEAVE) {
                w.fade = 0.0f;
                if (ClubroomManager* m = room()) m->m_menu.m_clothBGOt = 1;
            }
        }
        status_exec();
        // The opening slide run backwards, from -1 to -5, so he leaves by the side he came in
        // from.
        follow(lerp(-5.0f, -1.0f, 1.0f - f32(c) / kFrames));
        if (w.target == S_LEAVE && (w.flags & 4)) {
            w.fade += 1.0f;
            set_bg_alpha(1.0f - w.fade / kFrames);
        }
        if (c >= kFrames) {
            if (w.actor != nullptr) w.actor->setVisible(false);
            go(w.target);
        }
        break;
    case S_WAZA_WAIT:
        if (loaded()) go(S_WAZA_LOAD);
        break;
    case S_WAZA_LOAD:
        if (first()) {
            queue_tex(1, kTitleLabels[1]);
            if (hw != nullptr) hw->asyncRegistLoad();
            // Queues the face of each player in the room who is not a supporter and has one,
            // because the special-move window gets a page for each of them once the load is done.
            if (ClubroomManager* m = room())
                for (ClubroomActor& a : m->m_actor)
                    if (a.def != nullptr && !ChkPlyIDToSupporter(a.playerId) && a.def->face_tex.get() > 0)
                        a.def->serial = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(a.def->face_tex.get(), -1);
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        } else if (loaded() && hw != nullptr) {
            hw->asyncPreExec();
            hw->pageCount = 0;
            // Static, so the entries outlive this call, with room for one per actor. The picked
            // character is registered first and becomes page 0, the page opened below.
            static stHissatsuWazaData data[ClubroomManager::kActors];
            int n = 0;
            if (w.actor != nullptr && w.actor->def != nullptr) data[n].init(w.actor->def, true), hw->registPage(&data[n++]);
            if (ClubroomManager* m = room())
                for (ClubroomActor& a : m->m_actor) {
                    // The picked character already has his page. The other tests leave out empty
                    // places, supporters and players without a face, in line with the faces queued
                    // in the first frame.
                    if (&a == w.actor || a.def == nullptr || a.playerId <= 0 || ChkPlyIDToSupporter(a.playerId) ||
                        a.def->face_tex.get() <= 0)
                        continue;
                    a.def->flags = a.def->flags.get() & ~0x0C000000u;
                    data[n].init(a.def, true);
                    hw->registPage(&data[n++]);
                }
            hw->setPage2(0);
            hw->reset(stHissatsuWazaWindow::MODE_EDIT, stHissatsuWazaWindow::WINSIDE_LEFT, stHissatsuWazaWindow::TYPE_SINGLE,
                      stHissatsuWazaWindow::DEPTH_LIST);
            hw->setOpen(true);
            go(S_WAZA_OPEN);
        } else if (loaded()) {
            // Without a special-move window there is nothing to show, so it goes back to the
            // status page.
            go(S_WAIT);
        }
        break;
    case S_WAZA_OPEN:
        if (first()) {
            TitleBar_Start(w.tex[1], 0, 0);
            HelpBar_Start(hw->help(0));
        }
        hw->exec();
        if (c >= kFrames) go(S_WAZA);
        break;
    case S_WAZA:
        HelpBar_SetTextID(hw->help(0));
        hw->exec();
        if (!hw->isOpen() && TitleBar_IsDisp()) go(S_WAZA_OUT);
        break;
    case S_WAZA_OUT:
        if (first()) {
            TitleBar_Hide(false);
            HelpBar_Hide();
        }
        if (first()) s_wazaX = hw->winX;
        // Moves left by 600 in 15 frames, 40 per frame, measured from the place saved in the first
        // frame, so frame 5 stands 200 to the left of it.
        hw->winX = s_wazaX - 600 * c / kFrames;
        if (c >= kFrames) {
            // The edited moves are written before S_WAIT leads back to the status page, which
            // reads the saved moves for its groups. The window's own place is then restored for
            // its next opening.
            for (int p = 0; p < hw->pageCount; p++) hw->pages[p].writeSaveData();
            hw->winX = s_wazaX;
            go(S_WAIT);
        }
        break;
    case S_KIZUNA_WAIT:
        if (loaded()) go(S_KIZUNA_LOAD);
        break;
    case S_KIZUNA_LOAD:
        if (first()) {
            MenuKizunaTask_RegistLoad();
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        } else if (loaded()) {
            go(S_KIZUNA_START);
        }
        break;
    case S_KIZUNA_START:
        MenuKizunaTask_PreExec();
        MenuKizunaTask_Start(w.player, true);
        go(S_KIZUNA);
        break;
    case S_KIZUNA:
        bprintf("CSLM_KIZUNA_MAIN");
        if (MenuKizunaTask_Exec() == 0) go(S_KIZUNA_OUT);
        break;
    case S_KIZUNA_OUT:
    case S_CUF_OUT:
        // Only the uniform change started its help bar here, in S_CUF_START, so only that one is
        // hidden here. Both pages are still drawn for the 15 frames that follow.
        if (first() && w.mode.lMode == S_CUF_OUT) HelpBar_Hide();
        if (c >= kFrames) go(S_WAIT);
        break;
    case S_CUF_WAIT:
        if (loaded()) go(S_CUF_LOAD);
        break;
    case S_CUF_LOAD:
        if (first()) {
            NSClubroomMenu::BstCufTask_RegistLoad();
            queue_tex(2, kTitleLabels[2]);
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        } else if (loaded()) {
            go(S_CUF_START);
        }
        break;
    case S_CUF_START:
        NSClubroomMenu::BstCufTask_PreExec();
        NSClubroomMenu::BstCufTask_Start(w.player, 1);
        HelpBar_Start(910);
        go(S_CUF);
        break;
    case S_CUF:
        if (NSClubroomMenu::BstCufTask_Exec() == 0) go(S_CUF_OUT);
        break;
    case S_LEAVE: go(S_END); break;
    case S_END: return 1;
    default: break;
    }
    return 0;
}

void ClubroomMenu::childMenuSub_StatusDraw() {
    const int m = S().mode.lMode;
    // These range tests depend on the order of the enum: a mode added between S_OPEN and S_CLOSE,
    // or between S_WAZA_OPEN and S_WAZA_OUT, will draw the window of that range.
    if (m >= S_OPEN && m <= S_CLOSE) {
        if (stStatusWindow* sw = statusWindow()) {
            // The shift is applied for this draw alone and then taken back. Left in place, it
            // would add up frame by frame.
            const s32 x = sw->offsetX;
            // the screen's left edge, in layout units, holds the window on 4:3
            sw->offsetX = x + std::max(kWindowLeft, UtilityKit::LayoutFromScreenX(0) - kWindowEdge);
            sw->draw();
            sw->offsetX = x;
        }
    } else if (m >= S_WAZA_OPEN && m <= S_WAZA_OUT) {
        if (stHissatsuWazaWindow* hw = wazaWindow()) hw->draw();
    } else if (m == S_KIZUNA || m == S_KIZUNA_OUT) {
        MenuKizunaTask_Draw();
    } else if (m == S_CUF || m == S_CUF_OUT) {
        NSClubroomMenu::BstCufTask_Draw();
    }
}

void ClubroomMenu::childMenuSub_StatusTerm() {
    free_tex(0);
    free_tex(3);
    childMenuSub_StatusTermClr();
}

// Unlike childMenuSub_StatusTerm, this leaves the face texture loaded and just forgets its handle.
void ClubroomMenu::childMenuSub_StatusTerm2() {
    free_tex(0);
    childMenuSub_StatusTermClr();
}

void ClubroomMenu::childMenuSub_StatusTermClr() {
    for (s32& t : S().tex) t = -1;
    S().actor = nullptr;
    S().slot = -1;
}

// ---- player select (mode 29) and uniform select (mode 33) ----

void ClubroomMenu::loadRegistModeSelPlayer() {
    NSClubroomMenu::ChildMenu_SyncLoadMcbEntry(0x50508);
    if (stStatusWindow* sw = statusWindow()) sw->asyncRegistLoad();
    if (stHissatsuWazaWindow* hw = wazaWindow()) hw->asyncRegistLoad();
    MenuKizunaTask_RegistLoad();
    NSClubroomMenu::BstCufTask_RegistLoad();
    queueClothBG();
}

void ClubroomMenu::execModeSelPlayer() {
    ClubroomManager* m = room();
    if (m == nullptr) return;
    UtilityKit::CModeSwitch& sw = m->m_menu.m_childSwitch;
    sw.update();
    if (sw.lMode == 0) {
        if (sw.lCount == 0) {
            const ClubroomActor* a = m->getActor(m->m_selectActor);
            childMenuSub_StatusStart(a != nullptr ? a->playerId : -1, 0);
        }
        if (childMenuSub_StatusExec() == 1) sw.lNextMode = 1;
    } else if (sw.lMode == 1) {
        // If this step runs for more than one frame before the room changes mode, the repeats find
        // nothing left to free, as the slots are already -1.
        childMenuSub_StatusTerm();
        m->reqMode(35);
    }
}

void ClubroomMenu::drawModeSelPlayer() {
    ClubroomManager* m = room();
    if (m != nullptr && m->m_menu.m_childSwitch.lMode == 0) childMenuSub_StatusDraw();
}

void ClubroomMenu::loadRegistModeUniform() {}

void ClubroomMenu::execModeSelUniform() {
    ClubroomManager* m = room();
    if (m == nullptr) return;
    UtilityKit::CModeSwitch& sw = m->m_menu.m_childSwitch;
    sw.update();
    switch (sw.lMode) {
    case 0:
        // The first frame queues and starts the load; loaded() is asked from the second frame on.
        if (sw.lCount == 0) {
            NSClubroomMenu::BstCufTask_RegistLoad();
            NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        } else if (loaded()) {
            sw.lNextMode = 1;
        }
        break;
    case 1:
        if (sw.lCount == 0) {
            NSClubroomMenu::BstCufTask_PreExec();
            NSClubroomMenu::BstCufTask_Start(0, 0);
        }
        if (NSClubroomMenu::BstCufTask_Exec() == 0) sw.lNextMode = 2;
        break;
    default: m->reqMode(35); break;
    }
}

void ClubroomMenu::drawModeSelUniform() { NSClubroomMenu::BstCufTask_Draw(); }
