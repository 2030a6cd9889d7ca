// The first-visit tutorial of the club room and of the riverbed: a camera flight through the room,
// a captured backdrop, the guide's comment script with the place's menu icons, and in the club
// room the team name entry and the team's emblem with that name.
#pragma once
#include "clubroom/clubroom_actor.h"
#include "clubroom/clubroom_item.h"
#include "clubroom/clubroom_map.h"
#include "platform/endian.h"
#include "platform/types.h"
#include "ui/ClubroomComment.h"
#include "ui/NameWindow.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

class cFacialManager;
class cPopup;
struct STRUC_LAYOUT;

// Container 40101's camera keyframe (36 bytes) and path (8 bytes); positions in the collision frame.
struct CLUBROOM_TUTORIAL_KEY {
    be<s32> duration;   // frames; negative counts as 0
    be<s32> crossFade;  // frame of the keyframe at which a cross-fade starts, -1 none
    be<f32> pos[3];
    be<f32> target[3];
    be<s32> fov;        // degrees
};
struct CLUBROOM_TUTORIAL_PATH {
    be<s32> first, count;
};
// The guide's action, the menu icon and the voice of a script record (same index).
struct CLUBROOM_TUTORIAL_ENTRY {
    be<s32> action, icon, voice;
};
static_assert(sizeof(CLUBROOM_TUTORIAL_KEY) == 36 && sizeof(CLUBROOM_TUTORIAL_PATH) == 8 &&
              sizeof(CLUBROOM_TUTORIAL_ENTRY) == 12);

struct CLUBROOM_TUTORIAL_DATA {
    COMMENT_DATA* script;
    u32 scriptNum;
    const CLUBROOM_TUTORIAL_KEY* keys;
    u32 keyNum;
    const CLUBROOM_TUTORIAL_PATH* paths;
    u32 pathNum;
    const CLUBROOM_TUTORIAL_ENTRY* entries;
};

// Checks a relocated block of container n: the comment script, every section inside the block,
// every path's keyframes inside the keyframe section and one per-record entry per script record;
// a failure is fatal and names the container.
CLUBROOM_TUTORIAL_DATA ClubroomTutorial_Check(void* blk, u32 size, int n);
// The path of a place; an index past the table takes the last path (null when there is none).
const CLUBROOM_TUTORIAL_PATH* ClubroomTutorial_Path(const CLUBROOM_TUTORIAL_DATA& d, int place);
// The skip button of an extension kind (0 none, 1 Nunchuk, 2 Classic Controller).
u32 ClubroomTutorial_SkipMask(int extension);

class ClubroomTutorialWork {
public:
    static constexpr int ICONS = 6, TEXTURES = 9;
    // The special items in their order at the map's object nodes of type 2.
    enum { SP_CALENDAR, SP_UNIFORM, SP_ITEMBOX, SP_EMBLEM, SP_NOTEPC, SP_ITEMS };
    static constexpr int kGuidePlayer = 283;
    static constexpr const char* kDefaultName = "\x82\xA8\x82\xE9\x82\xE8\x82\xB7\x82\xBF\x82\xE3\x82\xA4";  // おるりすちゅう

    class CSSMCallBack : public SpriteAnimationCallback {
    public:
        ClubroomTutorialWork* work = nullptr;
        int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                             PRIM_SPR* prim) override;
    };
    struct Icon {
        s32 lot, offsetX;
        f32 scale, x, y;
    };

    void loadRegist();
    void premain();
    void main();
    void draw();
    void term();
    // One step of the flight: 1 while flying, 0 at its end.
    int cameraExec();
    void execMenuIcon();
    // 0 no answer, 1 skip, 2 continue.
    int cancelPopUp();
    static void screenCapCallBack(void* work);
    int EmblemCB(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, PRIM_SPR* prim);
    // Starts the flight over a path's keyframes.
    void startPath(const CLUBROOM_TUTORIAL_PATH* path);

    // ---- the work ----
    s32 frame;
    u32 drawFlags;  // 1 name window, 2 emblem animation
    s32 emblemFrame;
    u8 emblemSound;
    ClubroomMap map;
    ClubroomItem item[ClubroomItem::ROOM_ITEMS];
    ClubroomItem spItem[SP_ITEMS];
    ClubroomActor guide;
    cFacialManager* facial;
    s32 place, roomType, season, placeCode;
    UtilityKit::CModeSwitch mode;
    s32 captureTex;
    u8 captured;
    f32 dim;
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    s32 tex[TEXTURES];
    Icon icon[ICONS];
    UtilityKit::CModeSwitch iconMode;
    f32 iconT, iconAlpha;
    stNameWindow nameWindow;
    CSSManager* emblem;
    CSSMCallBack emblemCb;
    stClubroomComment comment;
    CLUBROOM_TUTORIAL_DATA data;
    const CLUBROOM_TUTORIAL_KEY* flightKeys;
    s32 flightNum, flightKey;
    f32 flightTime;
    u8 flightFade;
    f32 camPos[3], camTarget[3];
    s32 camFov;
    cPopup* popup;
    s32 helpRestore;
    s32 lastEntry, lastIcon, highlight, pulse, voice;
    s32 guideAction;  // the guide's requested action (-1 none)
    s32 talkState;
    s32 skipAnswer;

private:
    void stepComment(int step, const char* label);
    void registGuide();
    void registItems();
    void generateItems();
    void releasePieces();
};

// The running tutorial's work (null outside it).
ClubroomTutorialWork* ClubroomTutorial_GetWork();
