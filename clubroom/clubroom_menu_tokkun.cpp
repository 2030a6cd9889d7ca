// The special training carousel: turns, camera flights, marks, confirmation and hand-over.
#include "clubroom/clubroom_menu_tokkun.h"

#include <cmath>

#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "colli/klv_colli.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTrainingTutorial.h"
#include "platform/endian.h"
#include "platform/nw4r/ef/ef.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"

namespace NSClubroomMenuTraining {

// Runs a carousel of training types with two nested mode switches. The outer one, in execMode,
// opens the menu, waits for the inner one to fall idle, pauses and then returns 35 once; the inner
// one, in step, handles turning, camera, how-to and confirmation. The cursor and texture pages sit
// in s_work, which the static FrameCallback reads while the parts are processed. Call init first,
// then regist and registAsync, then execMode and draw each frame, and term at the end.
const s32 ItemExplanationTextureList[kTypes] = {30634, 30635, 30636, 30637, 30638, 30639, 30640, 30641, 30642};
WORK s_work;
// Written only when the popup is accepted, so turning the carousel or cancelling leaves the last
// confirmed type in place.
s32 s_trainingType = 0;

namespace {
constexpr int kTrainingTypeWord = 297, kTrainingSet = 1104, kTrainingInfoFile = 33298;
constexpr int kTrainingFrameFiles[3] = {33295, 33296, 33297};
constexpr int kTrainingResA = 119, kTrainingResB = 120, kTrainingResCommon = 118;
constexpr unsigned long kTrainingOnce = SSA_WIDE | SSA_KEEP;
constexpr unsigned long kTrainingLoop = SSA_WIDE | SSA_LOOP;

const u8* training_param_table() {
    const ClubroomManager* m = ClubroomManager::getInstance();
    return m != nullptr ? m->m_pTrainingParamTbl : nullptr;
}
s32 training_word(int w) {
    const u8* t = training_param_table();
    // Words are 32-bit big-endian, so word w starts at byte 4 * w. A missing manager or table
    // reads as 0; the index itself is not checked against the table's length.
    return t != nullptr ? s32(get_be32(t + 4 * w)) : 0;
}
}  // namespace

int Position(int cursor, int off) {
    // Wraps both ways, for any offset. With nine types, cursor 0 and offset -1 give 8, and cursor
    // 8 with offset 1 gives 0.
    int p = cursor + off;
    while (p < 0) p += kTypes;
    return p % kTypes;
}

// A position on the carousel is not a type: the game parameters hold the order, so texture and
// panel lookups must go through here first.
int TypeAt(int position) { return GameParam(kTrainingTypeWord + Position(position, 0)); }

s32 PanelValue(int type, int word) {
    if (type < 0 || type >= kTypes) type = 0;
    // Each type takes 48 words starting at word 13. Type 2, word 1 is read from 13 + 96 + 1 = 110.
    // A type out of range was turned into type 0 above.
    return training_word(13 + 48 * type + word);
}

// Two thresholds are stored side by side for each word, so word 1 with which 1 reads 506 + 2 + 1 =
// 509.
s32 PanelThreshold(int word, int which) { return training_word(506 + 2 * word + which); }

int PanelMarks(int type, int word) {
    const s32 v = PanelValue(type, word);
    if (v <= 0) return 0;
    // A value equal to a threshold already earns the higher mark. With thresholds 10 and 20, 9
    // gives one mark, 10 gives two and 20 gives three; zero or less gives none.
    if (v < PanelThreshold(word, 0)) return 1;
    return v < PanelThreshold(word, 1) ? 2 : 3;
}

CameraView CameraFromResult(const nw4r::g3d::CameraAnmResult& r) {
    CameraView v{};
    const colli::_Vec3D pos{r.pos.x, r.pos.y, r.pos.z};
    colli::_Vec3D target;
    const bool aim = (r.flags & nw4r::g3d::CameraAnmResult::FLAG_AIM) != 0;
    if (aim) {
        target = colli::_Vec3D{r.aim.x, r.aim.y, r.aim.z};
    } else {
        nw4r::math::MTX34 m;
        // The FIdx angles count 256 to a full turn, so 90 degrees becomes 64. The z angle is
        // passed as 0 because it goes into v.roll instead.
        nw4r::math::MTX34RotXYZFIdx(m, r.rot.x * 256.0f / 360.0f, r.rot.y * 256.0f / 360.0f, 0.0f);
        // The unrotated camera looks along negative z. The length 10 only sets how far ahead the
        // made-up target lies, not the direction.
        const Vec ahead{0.0f, 0.0f, -10.0f};
        Vec d;
        PSMTXMultVec(m, &ahead, &d);
        target = colli::_Vec3D{pos.x + d.x, pos.y + d.y, pos.z + d.z};
    }
    const f32 deg = aim ? r.twist : r.rot.z;
    // The sign is flipped and degrees become radians: 90 gives about -1.571. An aimed camera takes
    // its roll from the twist, a rotated one from rot.z.
    v.roll = -deg * 3.14159265358979f / 180.0f;
    colli::_Vec3D e, t;
    // Eye and target are converted only now, after the target was worked out in the same space as
    // the position.
    colli::CoordinateCollisionToKlv(&e, &pos);
    colli::CoordinateCollisionToKlv(&t, &target);
    v.eye[0] = e.x, v.eye[1] = e.y, v.eye[2] = e.z;
    v.target[0] = t.x, v.target[1] = t.y, v.target[2] = t.z;
    // The fraction is dropped, so 45.7 becomes 45.
    v.fov = s32(r.fovy);
    v.nearZ = r.nearZ, v.farZ = r.farZ;
    return v;
}

}  // namespace NSClubroomMenuTraining

using namespace NSClubroomMenuTraining;

int NSClubroomMenu::BSTTrainingType() { return s_trainingType; }

// Has to run before regist, which uses m_layer, and before registAsync, whose texture pages the
// s_work reset would wipe. It does not touch m_frame; that is left to term.
void ClubroomMenuTraining::init(short layer, short popupLayer) {
    m_popup = nullptr;
    m_mode = UtilityKit::CModeSwitch{0, -1, -1, 0, 0, 0};
    m_layer = layer, m_popupLayer = popupLayer;
    m_turn = 0;
    m_timer = 0.0f;
    m_cameraSwitched = 0;
    s_work = WORK{};
    // -1 marks a page as not loaded, and FrameCallback then leaves the part's own picture.
    for (int i = 0; i < kTypes; i++) s_work.texA[i] = s_work.texB[i] = -1;
}

void ClubroomMenuTraining::regist() {
    // A repeated call does nothing until term has deleted the player.
    if (m_frame != nullptr) return;
    // Group 0 has four animations and group 1 has one, matching the five load slots 0 to 4 filled
    // below.
    int counts[2] = {4, 1};
    m_frame = new CSSManager(2, counts);
    m_frame->SSM_CreateCallback(FrameCallback, this);
    SSALoadSet2(m_frame, 0, kTrainingSet);
    for (int i = 0; i < 3; i++) SSALoadSub(m_frame, 1 + i, kTrainingFrameFiles[i]);
    SSALoadSub(m_frame, 4, kTrainingInfoFile);
    m_frame->SSM_SSA_SetOT(0, m_layer);
    m_frame->SSM_SSA_SetOT(1, m_layer + 1);
}

void ClubroomMenuTraining::registAsync() {
    auto each = [](int list, auto fn) {
        // The list ends at its first 0 entry; without a list table the loop does not run.
        const be<s32>* l = app_wk.texlist_tbl != nullptr ? TEXListGet(list) : nullptr;
        for (int k = 0; l != nullptr && l[k].get() != 0; k++) fn(k, l[k].get());
    };
    each(kTrainingResCommon, [](int, s32 label) { NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1); });
    each(kTrainingResA, [](int k, s32 label) {
        // Entries past the number of types are skipped, since texA and texB have one place for
        // each type.
        if (k < kTypes) s_work.texA[k] = s16(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1));
    });
    each(kTrainingResB, [](int k, s32 label) {
        if (k < kTypes) s_work.texB[k] = s16(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1));
    });
    for (int i = 0; i < kTypes; i++) {
        m_thumb[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(ItemExplanationTextureList[i], -1);
        MENU_TRAININGTUTORIAL::TrainingTutorial_SetThumbnail(i, s16(m_thumb[i]));
    }
    if (m_frame != nullptr) {
        SSASetTPage(m_frame, kTrainingSet);
        SSATPageMapping(m_frame);
    }
}

void ClubroomMenuTraining::term() {
    delete m_frame;
    m_frame = nullptr;
    delete m_popup;
    m_popup = nullptr;
}

namespace {
// Loops are left out, so a group playing nothing but a loop counts as ended. So does a missing
// player, which keeps the modes from waiting forever.
bool training_anm_ended(const CSSManager* m, int g) { return m == nullptr || !m->HasParts() || m->SSM_isSsaPlayExcludeLoop(g) == 0; }
bool training_pad(int bits) { return UtilityKit::isPad(0, bits, UtilityKit::PADSTATE_REP); }
}  // namespace

void ClubroomMenuTraining::_cameraUpdate(int) {
    const ClubroomManager* room = ClubroomManager::getInstance();
    if (room == nullptr) return;
    // Adding m_turn aims at the type being turned to while the cursor still holds the old one;
    // outside a turn it is 0.
    const int t = TypeAt(Position(s_work.cursor, m_turn));
    nw4r::g3d::AnmScn* a = const_cast<ClubroomManager*>(room)->map().getTrainingCamAnmScnRes(t);
    if (a == nullptr) return;
    // Only frame 0 is read, so each type gives one fixed view. The early returns leave the
    // previous camera as it was.
    a->SetFrame(0.0f);
    nw4r::g3d::CameraAnmResult r{};
    if (!a->GetCameraResult(&r, 0)) return;
    const CameraView v = CameraFromResult(r);
    for (int k = 0; k < 3; k++) klvwk.cam_eye[k] = v.eye[k], klvwk.cam_trg[k] = v.target[k];
    klvwk.cam_roll = v.roll;
    klvwk.cam_fov = v.fov;
    klvwk.cam_near = v.nearZ, klvwk.cam_far = v.farZ;
}

void ClubroomMenuTraining::exec() {
    // Modes run first, so an animation started by step is advanced in the same frame.
    step();
    if (m_frame != nullptr) m_frame->SSM_Exec(klvwk.frame_step, 0);
}

// One frame of the menu's modes.
void ClubroomMenuTraining::step() {
    UtilityKit::CModeSwitch& sw = m_mode;
    sw.update();
    const bool first = sw.lCount == 0;
    switch (sw.lMode) {
    case MODE_OPEN:
        if (first) {
            if (m_frame != nullptr) {
                m_frame->SSM_EndSsaAll();
                m_frame->SSM_PlaySsa(0, 0, kTrainingLoop);
                m_frame->SSM_PlaySsa(1, 0, kTrainingLoop);
            }
            _cameraUpdate(0);
        } else {
            sw.lNextMode = MODE_CAMERA;
        }
        break;
    case MODE_CAMERA:
        if (first) m_timer = 0.0f;
        else m_timer += klvwk.frames_f;
        _cameraUpdate(0);
        // The timer adds the elapsed frames from the second call on. At 1.0 per call, the
        // thirtieth addition reaches 30 and moves on.
        if (m_timer >= 30.0f) m_timer = 30.0f, sw.lNextMode = MODE_READY;
        break;
    case MODE_READY:
        if (!first) break;
        HelpBar_Start(940);
        // The first visit only sets the flag. On later visits a game_mode of 6 is put back to 0,
        // and other values stay.
        if (Savedata_ChkFlag(2100)) {
            if (match_setting.game_mode == 6) match_setting.game_mode = 0;
        } else {
            Savedata_SetFlag(2100, true);
        }
        sw.lNextMode = MODE_CHOOSE;
        break;
    case MODE_CLOSE:
        if (first) {
            if (m_frame != nullptr) m_frame->SSM_EndSsaAll();
            TitleBar_Hide(false);
            HelpBar_Hide();
            sw.lNextMode = MODE_IDLE;
        }
        break;
    case MODE_CHOOSE: {
        // Buttons are not read on the first frame of this mode, whichever mode led here.
        if (first) {
            HelpBar_Start(4448);
            break;
        }
        const bool left = training_pad(PAD_LEFT), right = training_pad(PAD_RIGHT);
        if (IsButtonPushed_OK(0)) {
            SNDSeSysOK(-1);
            sw.lNextMode = MODE_DECIDED;
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            sw.lNextMode = MODE_CLOSE;
        } else if (IsButtonPushed_Setting(0)) {
            SNDSeSysOK(-1);
            sw.lNextMode = MODE_HOWTO;
        } else if (left != right) {
            m_turn = s16(left ? -1 : 1);
            if (m_frame != nullptr) m_frame->SSM_PlaySsa(0, left ? 2 : 3, kTrainingOnce);
            SNDSePlay(255, 128, 128);
            sw.lNextMode = MODE_TURN;
        }
        break;
    }
    case MODE_TURN: {
        if (first) {
            m_cameraSwitched = 0;
            break;
        }
        const bool has = m_frame != nullptr && m_frame->HasParts();
        const int end = has ? m_frame->SSM_SSA_GetEndFrame(0) : 0;
        const bool done = training_anm_ended(m_frame, 0);
        // The camera switches once, past the halfway frame: with an end frame of 20 that is frame
        // 11, as 10 * 2 is not above 20. The done test covers a missing player or an animation
        // that ended before the switch.
        if (!m_cameraSwitched && (done || (has && m_frame->SSM_SSA_GetNowFrame(0) * 2 > end))) {
            _cameraUpdate(0);
            m_cameraSwitched = 1;
        }
        if (done) {
            // The cursor moves only when the animation has ended, because FrameCallback picks
            // thumbnails from it. m_turn is cleared in the same step, so their sum stays on one
            // position: 8 with turn 1 becomes 0 with turn 0.
            s_work.cursor = Position(s_work.cursor, m_turn);
            m_turn = 0;
            if (m_frame != nullptr) m_frame->SSM_PlaySsa(0, 0, kTrainingLoop);
            sw.lNextMode = MODE_CHOOSE;
        }
        break;
    }
    case MODE_DECIDED:
        if (first) {
            if (m_frame != nullptr) m_frame->SSM_PlaySsa(0, 1, kTrainingOnce);
        } else if (training_anm_ended(m_frame, 0)) {
            sw.lNextMode = MODE_CONFIRM;
        }
        break;
    case MODE_CONFIRM:
        if (first) {
            m_popup = new cPopup;
            m_popup->alloc(3, m_popupLayer);
            m_popup->add_item(0, 72, 0);
            m_popup->add_item(1, 2528, POPUP_CHOICE);
            m_popup->add_item(2, 2529, POPUP_CHOICE);
            m_popup->open(0, 0);
            MenuCsrPointer_Disable(0);
            HelpBar_Start(939);
        } else if (m_popup != nullptr && m_popup->exec(0) != 0) {
            if (m_popup->nDecideId == 1) {
                s_trainingType = TypeAt(s_work.cursor);
                sw.lNextMode = MODE_START;
            } else {
                sw.lNextMode = MODE_CHOOSE;
            }
            delete m_popup;
            m_popup = nullptr;
        }
        break;
    case MODE_HOWTO:
        if (first) {
            MenuCsrPointer_Disable(0);
            HelpBar_Start(4449);
            MENU_TRAININGTUTORIAL::TrainingTutorial_Start(TypeAt(s_work.cursor));
        } else {
            MENU_TRAININGTUTORIAL::TrainingTutorial_Exec();
            if (MENU_TRAININGTUTORIAL::TrainingTutorial_IsClosed()) sw.lNextMode = MODE_CHOOSE;
        }
        break;
    case MODE_START:
        if (first) {
            HelpBar_Hide();
        } else if (!HelpBar_IsDisp()) {
            sw.lNextMode = MODE_IDLE;
            if (ClubroomManager* m = ClubroomManager::getInstance()) m->reqMode(52);
        }
        break;
    default: break;
    }
}

int ClubroomMenuTraining::execMode(UtilityKit::CModeSwitch& sw) {
    sw.update();
    int next = -1;
    switch (sw.lMode) {
    case 0: sw.lNextMode = 1; break;
    case 1:
        if (sw.lCount == 0) {
            // The open request is made before exec below, so step picks it up in this same call.
            // The cursor starts at 0 on each opening.
            if (m_mode.lMode == MODE_IDLE) {
                m_mode.lNextMode = MODE_OPEN, m_mode.lNextParam = 0;
                s_work.cursor = 0;
                m_turn = 0;
            }
        } else if (m_mode.lMode == MODE_IDLE && m_mode.lNextMode < 0) {
            sw.lNextMode = 2;
        }
        break;
    case 2:
        // Counts 0 to 15 wait, and count 16 moves on.
        if (sw.lCount > 15) sw.lNextMode = 3;
        break;
    case 3:
        // 35 is returned on one frame only, after a cancel as well as after a start; all other
        // calls return -1.
        if (sw.lCount == 0) next = 35;
        break;
    default: break;
    }
    exec();
    return next;
}

void ClubroomMenuTraining::draw() {
    if (m_mode.lMode == MODE_IDLE) return;
    if (m_frame != nullptr) m_frame->Draw();
    // Drawn after the frame and before the popup, so the order of these calls decides what is
    // issued last.
    if (m_mode.lMode == MODE_HOWTO) MENU_TRAININGTUTORIAL::TrainingTutorial_Draw();
    if (m_popup != nullptr) m_popup->draw();
}

// Frame parts show the thumbnails of the types around the cursor; information parts show the
// marks of the type in front.
int ClubroomMenuTraining::FrameCallback(void*, const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32,
                                        PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    const int id = ud->lRect[0], arg = ud->lRect[1];
    if (id == 1 || id == 2) {
        // Here arg is an offset from the cursor and may be negative, since Position wraps it.
        const int t = TypeAt(Position(s_work.cursor, arg));
        const s16 page = t >= 0 && t < kTypes ? (id == 1 ? s_work.texA[t] : s_work.texB[t]) : s16(-1);
        if (prim != nullptr && page >= 0) prim->tex = page;
        return 0;
    }
    // The part ids do not follow the word order: 4 reads word 0, 3 reads word 1 and 5 reads word
    // 2.
    const int word = id == 4 ? 0 : id == 3 ? 1 : id == 5 ? 2 : -1;
    if (word < 0) return 0;
    // Here arg is the mark's index from 0. With two marks, parts 0 and 1 return 0 and part 2
    // returns 1.
    return PanelMarks(TypeAt(s_work.cursor), word) <= arg ? 1 : 0;
}

// ---- the room's mode 25 ----

namespace {
// The single instance lives for the whole program, so its state carries over between visits unless
// init and term are called.
ClubroomMenuTraining s_training;
}

ClubroomMenuTraining& NSClubroomMenu::TrainingPart() { return s_training; }
