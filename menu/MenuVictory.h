// The championship screen (program 2, 22): after a won club-room rally, 11 players of the club on
// the stage, each in a victory pose, the trophy, the manager's voice and a caption, scripted by a
// timeline of events in the game parameters; the first controller's OK leads on to the photo room.
#pragma once
#include "match/PlayerDef.h"
#include "menu/ModeMenus.h"
#include "platform/types.h"

struct _PWORK;
class cFacial;

namespace MENU_VICTORY {

constexpr int PLAYERS = 11;
constexpr int EVENTS = 10;
constexpr int TIMELINE_WORD = 1709;  // pairs of (time in frames, kind)
constexpr int CAMERA_WORD = 1753;    // eye x, y, z, pitch, distance, field of view
constexpr int STAGE_MODEL = 3879;
constexpr u32 PLAYER_BLOCK = 0x18400;  // load-cache block of a player's models: this + id
constexpr int CAPTION_SET = 1785;      // the caption's pictures, into the pages from CAPTION_PAGE
constexpr int CAPTION_PAGE = 158;
constexpr int TROPHY_PAGE = 161;       // + trophy index: the won trophy's picture
constexpr int CAPTION_LAYER = 3893;
constexpr int CAPTION_TEXT = 807;
constexpr int BACK_SET = 600;          // the background behind the stage
constexpr int BACK_LAYER = 2;
// The caption's animations: 0 waiting for the timeline, 1 coming in (once), 2 standing.
constexpr int CAPTION_WAIT = 0, CAPTION_IN = 1, CAPTION_STAND = 2;

class CMenuVictory : public MENU_COMMON::CModeScreen {
public:
    CMenuVictory();
    ~CMenuVictory() override;
    void OnDatset() override;
    void OnTopLoop() override;
    void OnLoop1() override;
    void OnLoop3() override;
    void OnExit() override;
    void Load() override;
    void Init() override;
    // The caption's parts by key: 0 the trophy's picture, 1 the prompt (unless hidden), 2 above the stage.
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;

    // Tables of the screen.
    static const s32 m_sTrophyTable[10];
    static const s32 m_sVoiceTable[8][2];
    static const s32 anmid_tbl[6];
    static const s32 place_order[PLAYERS];

    // Players: places 0-1 the key players, 2-10 the others (0: none).
    s32 plyId[PLAYERS];
    s32 plyValue[PLAYERS];
    s32 marked;            // place of the marked player, -1 none
    s32 stagePos[PLAYERS]; // stage position of each chosen player (by its index in plyId)
    s32 pose[PLAYERS];
    s32 trophyIndex, secondValue;
    s32 trophyModel;
    s32 voice;             // -1 none
    s32 clock;             // frame-step units since the scene started
    s32 events;            // timeline events run (0-10)
    u8 eventKind[EVENTS];  // kinds in the order they ran
    u8 captionHidden;
    u8 trophyShown;
    u8 noPlayers;          // bit 28 of the application state: the stage shows the trophy alone

    // The sprites: the caption (this component) and the background child.
    KIT_UTILITY::CSSComponent* back;
    s32 captionPages;      // pages from CAPTION_PAGE this screen filled
    s32 backPage;          // the background's page this screen filled (-1 none)

    // The scene.
    PLAYER_DEF def[PLAYERS];  // as shown: the club's kit and team, the mark
    _PWORK* chr[PLAYERS];
    _PWORK* stage;
    _PWORK* trophy;
    f32 trophyPos[3];         // the game's frame
    cFacial* blink;
    u32 effect;               // the shine that follows the trophy (0 none)
    u32 burst[2];             // the confetti and the trophy's arrival
    u16 savedMode;            // the library's mode and light, given back at the end
    f32 savedLight[3];
    u32 savedAmbient;

    // Steps of the screen (also the tests' hooks).
    void ChoosePlayers();
    void Placement();
    void InitAnimation();
    void ChooseVoice();
    void RunTimeline();
    void BuildDefs();
    void CreateScene();
    void SetCamera();
    void SetLight(bool on);
    void TrophyAnimation(int index, bool texture);
    void FollowShine();
    void ReleaseScene();
    void LoadSprites();
    void ReleaseSprites();
};

}  // namespace MENU_VICTORY
