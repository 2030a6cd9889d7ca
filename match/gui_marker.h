// The player markers: the marker of each controller over the player it controls, gliding to a new
// player after a switch and pulsing on arrival; the button guides beside it, by controller type; a
// small state mark; and one particle effect per player.
#pragma once
#include <vector>

#include "library/klv_pspr.h"
#include "platform/types.h"

struct _PWORK;

namespace GUI_MARKER {

enum : int {
    SPR_MARKER = 0,  // cut 38 + controller of the part cuts
    SPR_NUMBER = 1,  // cut 43 + controller
    SPR_THIRD = 2,   // layout entry 163, page 13
    SPR_NUM = 3,
    ICON_NUM = 7,
    EFF_NUM = 22,
    OFFSET_NUM = 11,
};

struct MARKER_USER {
    PRIM_SPR sprites[SPR_NUM];
    f32 pos[3];           // where the marker is shown (world)
    f32 lastAngle;        // direction of the last glide step
    s16 pulse;            // pulse phase, 1/32 degree
    s16 pulseTime;        // remaining pulse, frame-step units
    s16 glideTime;        // time spent gliding, frame-step units
    u8 reset;             // clear the glide state on the next draw
    u8 gliding;
    u8 snap;              // the glide ends at once
    u8 pulseOnArrival;
};

struct WORK {
    MARKER_USER users[4];
    PRIM_SPR icons[ICON_NUM];   // state marks
    PRIM_SPR faceSprite;        // the face in a speech bubble
    PRIM_SPR bubbleSprite;      // the speech bubble
    u32 effect[EFF_NUM];        // per global player index, 0 = none
    s32 effectKind[EFF_NUM];
    s16 offsets[OFFSET_NUM][2];
    s16 screenOut[2];           // the marker beside a bubble at the screen edge
    u8 markerNo[EFF_NUM];       // per player: controller + 1 whose marker was drawn over him last
};

extern WORK* mpWork;

void Init();
void MakePrim(int controller);
// Forgets the effect handles (the effects themselves die with the program).
void ClearEffects();
void DrawSub(int controller, int guide, int mark, _PWORK* pw);
void DrawGuideBottom(int x, int y, int kind, int controller);
void DrawGuideSide(int x, int y, int kind, int controller);
void DrawEff(_PWORK* pw, int kind);

// The point a marker stands on: the player's waist (his position when no model is built) moved by
// this frame's move, at the height of his head.
void TargetPoint(_PWORK* pw, f32* out);

// What the match asked of the markers, recorded only while a test installs a list: a guide or mark
// that the display setting hides leaves nothing on screen, the request still says what was chosen.
struct REQUEST {
    enum Kind { ICON, SCREEN_OUT, GUIDE, GP, FUKI } kind;
    int ply;      // player index 0..21, -1 none
    int a, b, c;  // ICON: marker, icon, sub; SCREEN_OUT: user, x, y; GUIDE: guide, marker; GP: gp, max
};
extern std::vector<REQUEST>* mpRequests;
void Record(REQUEST::Kind kind, const _PWORK* pw, int a, int b = 0, int c = 0);

}  // namespace GUI_MARKER
