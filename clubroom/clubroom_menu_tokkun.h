// The special training menu (the room's mode 25): a carousel of the nine training types, the room
// camera flying to each type's view, the type's marks and how-to-play window, and the hand-over of
// the chosen type to the mini-game program.
#pragma once
#include "platform/types.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

class cPopup;
namespace nw4r { namespace g3d { struct CameraAnmResult; } }

namespace NSClubroomMenuTraining {
constexpr int kTypes = 9;
// The nine how-to-play thumbnails, type 0 first.
extern const s32 ItemExplanationTextureList[kTypes];
struct WORK {
    s16 texA[kTypes];  // page A of each type (-1 none)
    s16 texB[kTypes];  // page B of each type
    s32 cursor;        // the carousel position in front, 0..8
};
extern WORK s_work;
// The type chosen last; it outlives the room (the mini-game program reads it back).
extern s32 s_trainingType;
// The type shown at carousel position i (game parameter word 297 + i).
int TypeAt(int position);
// (cursor + off) reduced to 0..8.
int Position(int cursor, int off);
// A type's panel value (record word 0..2; any type outside 0..8 reads type 0's record) and the two
// thresholds of that word; the number of marks it shows (0..3).
s32 PanelValue(int type, int word);
s32 PanelThreshold(int word, int which);
int PanelMarks(int type, int word);
// The room camera a training camera's result gives: eye and target in the library's frame, the
// roll in radians, the field of view, near and far.
struct CameraView {
    f32 eye[3], target[3], roll;
    s32 fov;
    f32 nearZ, farZ;
};
CameraView CameraFromResult(const nw4r::g3d::CameraAnmResult& r);
}  // namespace NSClubroomMenuTraining

class ClubroomMenuTraining {
public:
    enum { MODE_IDLE, MODE_OPEN, MODE_CAMERA, MODE_READY, MODE_CLOSE, MODE_CHOOSE, MODE_TURN, MODE_DECIDED,
           MODE_CONFIRM, MODE_HOWTO, MODE_START };
    void init(short layer, short popupLayer);
    void regist();
    void registAsync();
    void exec();
    void draw();
    void term();
    // Writes the camera of the type at the cursor plus the pending turn into the library's camera.
    void _cameraUpdate(int);
    // The layer's mode step (the room's mode 25); the next manager mode once done, else -1.
    int execMode(UtilityKit::CModeSwitch& sw);

    cPopup* m_popup = nullptr;
    UtilityKit::CModeSwitch m_mode;
    s16 m_layer = 3842, m_popupLayer = 3938;
    s16 m_turn = 0;
    f32 m_timer = 0.0f;
    u8 m_cameraSwitched = 0;
    CSSManager* m_frame = nullptr;  // group 0 the frame (4 animations), group 1 the information
    s32 m_thumb[NSClubroomMenuTraining::kTypes] = {};

private:
    void step();
    static int FrameCallback(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                             f32 alpha, PRIM_SPR* prim);
};

namespace NSClubroomMenu {
ClubroomMenuTraining& TrainingPart();
}
