// The special-move dictionary (program 2, 33), entered from the club room and returning to it: a
// top menu of four categories with a short movie each and the dictionary's music, the moves of a
// category as a list sorted in five orders and cut into groups, a sort window and a move's detail
// window. Its screens are sprite animations whose part callbacks paint texts, icons and places.
#pragma once
#include "menu/WazDt.h"
#include "platform/types.h"
#include "ui/SprAnim.h"
#include "ui/UtilityKit.h"

struct _stMenuWork;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
struct PLAYER_DEF;
class cTASK;
class cPopup;
class CSSManager;

void mpprg_waza_visual_dictionary(int step);

namespace NSMWVD {

// One move of the list (every byte 0xFF before use: every field starts at -1).
struct WazViewInfo {
    s32 move;  // base move (never a change result)
    u8 obtained;
    s32 group;
    s32 stadium;
    s32 player, partner1, partner2;
    s32 userTeam, userUniform;
    s32 rival;
    s32 rivalTeam, rivalUniform;
};

constexpr int MOVE_MAX = 256;
constexpr int GROUP_MAX = 10;
constexpr int PLAYER_IDS = 411;
constexpr int MENU_TEX = 68;
constexpr int THUMB_TEX = 67;
constexpr int STADIUMS = 22;
constexpr int UNIFORMS = 48;
constexpr int ROWS = 5;  // visible list rows
constexpr int NEW_MARKS = 16;
constexpr int SORT_OPTIONS = 5;
constexpr int MENU_ICONS = 5;
constexpr int UNIFORM_ICONS = 7;

// Which sort options each category offers.
extern const u8 _bSortEnableOfWazType[4][SORT_OPTIONS];

// Screen modes.
enum {
    MODE_NONE = -1,
    MODE_TOP_IN = 0,
    MODE_TOP = 1,
    MODE_TOP_OUT = 2,
    MODE_GROUPS = 3,
    MODE_MOVES = 4,
    MODE_SCENE = 5,
    MODE_PLAYER_WINDOW = 6,
    MODE_STADIUM = 7,
    MODE_UNIFORM = 8,
    MODE_REPLAY = 9,
};

// Frame flags.
enum : u16 { FF_DRAW = 0x1, FF_RUNNING = 0x2, FF_PRELOAD = 0x4, FF_SCENE = 0x8 };

}  // namespace NSMWVD

// The callbacks: one class per kind of screen element.
#define NSMWVD_CALLBACK(NAME)                                                                                  \
    namespace NSMWVD_CB::NAME {                                                                                \
    class CSetCallback : public SpriteAnimationCallback {                                                      \
    public:                                                                                                    \
        CSetCallback(int i = 0) : index(i) {}                                                                  \
        ~CSetCallback() override {}                                                                            \
        int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,      \
                             PRIM_SPR* prim) override;                                                         \
        int index;                                                                                             \
    };                                                                                                         \
    }
NSMWVD_CALLBACK(CMN_NEW_ICON)
NSMWVD_CALLBACK(TOP_MENU)
NSMWVD_CALLBACK(SORT_WINDOW)
NSMWVD_CALLBACK(SORT_BUTTON)
NSMWVD_CALLBACK(WAZ_LIST_WINDOW)
NSMWVD_CALLBACK(WAZ_LIST_SORT_LV_BTN)
NSMWVD_CALLBACK(WAZ_DETAIL_WINDOW)
NSMWVD_CALLBACK(WAZ_DETAIL_WINDOW_POS)
NSMWVD_CALLBACK(WAZ_SCENE)
NSMWVD_CALLBACK(WAZ_SCENE_MENU_POS)
NSMWVD_CALLBACK(WAZ_SCENE_MENU_ICON)
NSMWVD_CALLBACK(WAZ_SCENE_PLAYER_ICON_POS)
NSMWVD_CALLBACK(STADIUM_SELECT_WINDOW)
NSMWVD_CALLBACK(STADIUM_SELECT_ICON)
NSMWVD_CALLBACK(UNIFORM_SELECT_WINDOW)
NSMWVD_CALLBACK(UNIFORM_SELECT_LIST_ICON)
NSMWVD_CALLBACK(UNIFORM_SELECT_CHARA_ICON)
NSMWVD_CALLBACK(UNIFORM_SELECT_BTN_HELP)
NSMWVD_CALLBACK(WVD)
#undef NSMWVD_CALLBACK
namespace WVD_CB {
using CSetCallback = NSMWVD_CB::WVD::CSetCallback;
}

// The group-label sets, one player each (group g in play slot g).
enum { LABEL_LV, LABEL_LV_BTN, LABEL_NAME, LABEL_TWO, LABEL_THREE, LABEL_FOUR, LABEL_FIVE, LABEL_SETS };

// The dictionary's work record (the scene set-up's fields stay for its screens).
struct MWVD_WORK {
    _stMenuWork* pMenuWork;
    cTASK* pTask;
    cPopup* pPopup;
    const be<s32>* plyChgPool;
    const be<s32>* plyChgIdx;
    const be<s32>* plyChgRule;
    s32 plyChgNum;
    s32 plyChgPoolNum, plyChgRuleNum;
    s32 menuTex[NSMWVD::MENU_TEX];
    s32 menuTexLoaded[NSMWVD::MENU_TEX];  // 1 where this screen's load filled the page
    s32 stadiumTex[NSMWVD::STADIUMS];
    s32 stadiumTexLoaded[NSMWVD::STADIUMS];
    // Sprite players and their callbacks.
    CSSManager* topMgr;
    CSSManager* sceneMgr;
    CSprAnim* listWin;
    CSprAnim* sortWin;
    CSprAnim* sortBtn[NSMWVD::SORT_OPTIONS];
    CSprAnim* sortMark;
    CSprAnim* label[LABEL_SETS];
    CSprAnim* listArrow;
    CSprAnim* newMark[NSMWVD::NEW_MARKS];
    CSprAnim* detailWin;
    CSprAnim* detailFrame;
    CSprAnim* sceneWin;
    CSprAnim* menuIcon[NSMWVD::MENU_ICONS];
    CSprAnim* playerIconFrame;
    CSprAnim* stadiumWin;
    CSprAnim* stadiumIcon;
    CSprAnim* uniformWin;
    CSprAnim* uniformIcon[NSMWVD::UNIFORM_ICONS];
    CSprAnim* uniformMark;
    CSprAnim* sideArrow;
    CSprAnim* uniformChara;
    CSprAnim* uniformHelp;
    SpriteAnimationCallback* cbTop;
    SpriteAnimationCallback* cbScene;
    SpriteAnimationCallback* cbListWin;
    SpriteAnimationCallback* cbSortWin;
    SpriteAnimationCallback* cbSortBtn[NSMWVD::SORT_OPTIONS];
    SpriteAnimationCallback* cbLvBtn;
    SpriteAnimationCallback* cbNew[NSMWVD::NEW_MARKS];
    SpriteAnimationCallback* cbDetailWin;
    SpriteAnimationCallback* cbDetailFrame;
    SpriteAnimationCallback* cbSceneWin;
    SpriteAnimationCallback* cbMenuIcon[NSMWVD::MENU_ICONS];
    SpriteAnimationCallback* cbPlayerIconFrame;
    SpriteAnimationCallback* cbStadiumWin;
    SpriteAnimationCallback* cbStadiumIcon;
    SpriteAnimationCallback* cbUniformWin;
    SpriteAnimationCallback* cbUniformIcon[NSMWVD::UNIFORM_ICONS];
    SpriteAnimationCallback* cbUniformChara;
    SpriteAnimationCallback* cbUniformHelp;
    u8* sortBtnData;  // one copy of the sort buttons' file, shared by buttons 1-4
    STRUC_LAYOUT* layout[3];
    u32 layoutRows[3];
    KLV_TEXCUT* cut[2];
    s32 cutNum[2];
    s32 user;
    u16 frameFlags;
    s32 mode;
    s32 category;
    s32 sortType, sortCursor;
    u8 sortChanged;
    s32 groupCursor, moveCursor, moveScroll;
    s32 sceneCursor;
    u8 sceneItemOn[5];
    s32 partnerCursor;
    u8 partnerItemOn[2];
    u8 partnerMode;
    s32 gridCursor;
    u8 pageSwitch[2];
    s32 stadiumCursor, pendingStadium;
    s32 decidedUniform, uniformCursor, uniformScroll;
    u8 overlayOpen;
    s32 scrollOrigin;
    f32 pulsePhase;
    u8 pulseAlpha;
    u8 musicOn;
    u8 newFlags[4];
    u8 sceneUnlocked;
    UtilityKit::CModeSwitch movieSwitch;
    s32 playingMovie;
    s32 requestedMovie;
    s32 pictureVariant;
    s32* changedMoves;
    s32 changedMoveNum;
    s32 players[NSMWVD::PLAYER_IDS];
    s32 shuffled[NSMWVD::PLAYER_IDS];
    s32 playerNum;
    s32 stadiums[NSMWVD::STADIUMS];
    s32 stadiumNum;
    s32 ownedUniformTeams[NSMWVD::UNIFORMS];
    s32 ownedUniformNum;
    NSMWVD::WazViewInfo list[NSMWVD::MOVE_MAX];
    NSMWVD::WazViewInfo* selected;
    s32 moveNum;
    s32 builtCategory;
    s32 sortedType;
    s32 groupNum;
    s32 order[NSMWVD::MOVE_MAX];
    struct {
        s32 first, count;
    } groups[NSMWVD::GROUP_MAX];
    struct {
        PLAYER_DEF* def;
        u8 choosable;
    } cells[32];
    s32 cellNum, page;
    s32 windowTeam;
    s32 windowItem;
    s32 windowTeamId, windowEmblem;
    struct {
        s32 team, emblem, nameText;
        u8 owned;
    } uniforms[NSMWVD::UNIFORMS];
    s32 uniformNum;
    u8 uniformSide;
    struct {
        s32 move;
        s32 players[5];
        s32 uniform[4];
        s32 mapId;
        PLAYER_DEF* defs[4];
    } replay;
};

// The program's own work.
struct WVD_PRG_WORK {
    _stMenuWork* pMenuWork;
    s32 lastMapH, lastMapL;
    CSprAnim* bg;
    SpriteAnimationCallback* bgCallback;
    s32 bgTex;
};

extern MWVD_WORK* s_pMWVDWork;
extern WVD_PRG_WORK* s_pWVDWork;

namespace NS_WAZZKN {
extern s32 s_bgmNo;
extern s32 s_bgmMax;
int PlayBgm(int track);
}  // namespace NS_WAZZKN

// The program and its resources.
void _thDataLoad();
void _task_ResultWazaVisualDictionary(int phase, void* work);
void _task_Back(int phase, void* work);
void _mpEXIT();
void MenuWazaVisualDictionary_TaskStart(_stMenuWork* menu);
void _MenuWazaVisualDictionary_RESLoadThread(_stMenuWork* menu);
void _MenuWazaVisualDictionary_Init(_stMenuWork* menu);
void MenuWazaVisualDictionary_Term();
void _MenuWazaVisualDictionary_Term();
void _MenuWazaVisualDictionary_Exec();
void _MenuWazaVisualDictionary_Draw();
void _resLoad();
void _resLoadWazThumbnail();
void _resLoadPreWaz();
// Takes the player-change tables of a relocated container 40129 (size bytes) into the work.
void _setPlayerChangeData(const void* blk, u32 size);
// The player shown in place of `player` in a replay of `move` (the first definition of the move
// decides), or -1.
int _getChangePlayerIDCore(int move, int player);
// The sprite of layout row `l` moved by (dx, dy) on texture page `page`; colour mode 1 takes
// `colour`, 2 only its alpha.
PRIM_SPR _layoutSprite(const STRUC_LAYOUT& l, int dx, int dy, int page, int layer, u32 colour, int colourMode,
                       bool bright);
void _drawSprite(const STRUC_LAYOUT* layout, int first, int last, int dx, int dy, int page, int layer, u32 colour,
                 int colourMode, bool bright);
void _topMenuNewSetting();
void _execMovieNone();
// The movie switch's frame: what _MenuWazaVisualDictionary_Exec runs after the players.
void _execMovieSwitch();
// Resident name of category `category`'s movie of picture variant `variant`, or null; the name
// holds no path separator or "..".
const char* _movieName(int variant, int category);
// What the top menu last asked of the movie player: the file, its rectangle in screen pixels, and
// how many movies it started and stopped.
struct WVD_MOVIE_LOG {
    char path[64];
    f32 area[4];
    int plays, stops;
};
extern WVD_MOVIE_LOG wvd_movie_log;
// Whether a move is obtained, its variants (at most `capacity`) and whether it is a change result.
bool _isWazObtained(int move);
bool _isChangedWaz(int move);
// Special-move record and definition fields the dictionary reads.
int _wazRec32(int move, int at);
int _wazRec16(int move, int at);
int _wazDef16(int move, int at);

// The move list.
void _createWazList(int category);
bool _initWazListFromWazData(NSMWVD::WazViewInfo* rec, int move);
int _getNoSelectWazPlayerID(const NSMWVD::WazViewInfo* rec, int move, bool partner);
void _removePlayerIDOfWazMismatch(NSMWVD::WazViewInfo* rec, int move);
void _initUniformData();
void _sortWazList(int category, int sortType);
int _sortCompareLV(const void* a, const void* b);
int _sortCompareName(const void* a, const void* b);
int _sortCompareSpecialS(const void* a, const void* b);
int _sortCompareSpecialD(const void* a, const void* b);
int _sortCompareSpecialB(const void* a, const void* b);
int _sortCompareSpecialK(const void* a, const void* b);
int _sortCompareElement(const void* a, const void* b);
int _sortCompareTP(const void* a, const void* b);
// The group of a move under a sort order (sort type 2 by the category).
int _wazGroup(int move, int category, int sortType);
void _wazListSortSsaSetting(int category, int sortType);
void _wazListSortSsaEnd();
void _sortButtonAnmEnd();
void _anmWazListSortArrow(int direction, bool on);
bool _spriteSettingWazListList(int row, int x, int y);
// The record at move cursor m of group g, null outside the list.
NSMWVD::WazViewInfo* _wazAt(int group, int m);

// The screens' steps.
void _task_Ready(int phase, void* work);
void _task_Exec(int phase, void* work);
void _task_Draw(int phase, void* work);
void _task_Data(int phase, void* work);
void _taskMenu_TopMenuIn(int phase, void* work);
void _taskMenu_TopMenuLoop(int phase, void* work);
void _taskMenu_TopMenuDecide(int phase, void* work);
void _taskMenu_TopMenuOut(int phase, void* work);
void _taskMenu_EndMenuPopup(int phase, void* work);
void _taskMenu_CreateWazList(int phase, void* work);
void _taskMenu_SortWazList(int phase, void* work);
void _taskMenu_SortWazListSettingSsa(int phase, void* work);
void _taskMenu_TopMenuToWazList(int phase, void* work);
void _taskMenu_WazListIn(int phase, void* work);
void _taskMenu_WazSceneOpenPopupCheck(int phase, void* work);
void _taskMenu_WazSceneOpenPopup(int phase, void* work);
void _taskMenu_WazListLoop(int phase, void* work);
void _taskMenu_WazListOut(int phase, void* work);
void _taskMenu_WazListPreviewOut(int phase, void* work);
void _taskMenu_WazListUpperWindowOut(int phase, void* work);
void _taskMenu_WazListSsaOut(int phase, void* work);
void _taskMenu_SortWindowIn(int phase, void* work);
void _taskMenu_SortWindowLoop(int phase, void* work);
void _taskMenu_SortDecide(int phase, void* work);
void _taskMenu_SortWindowOut(int phase, void* work);
void _taskMenu_WazThumbnailLoad(int phase, void* work);
void _taskMenu_WazDetailIn(int phase, void* work);
void _taskMenu_WazDetailLoop(int phase, void* work);
void _taskMenu_WazDetailOut(int phase, void* work);
void _taskMenu_WazDetailToWazList(int phase, void* work);
// Redraws the sort buttons for option c (the option under the cursor on button player 0).
void _sortButtonRedraw(int c);

// The scene set-up and the replay.
void _taskMenu_WazPreviewPreLoad(int phase, void* work);
void _taskMenu_WazPreviewPreLoadWait(int phase, void* work);
void _taskMenu_WazPreviewWazLoad(int phase, void* work);
void _taskMenu_WazPreviewIn(int phase, void* work);
void _taskMenu_WazPreviewLoop(int phase, void* work);
void _taskMenu_WazPreviewOut(int phase, void* work);
void _taskMenu_WazPreviewToWazList(int phase, void* work);
void _taskMenu_WazListToWazScene(int phase, void* work);
void _taskMenu_WazSceneIn(int phase, void* work);
void _taskMenu_WazSceneLoop(int phase, void* work);
void _taskMenu_WazSceneMenuDecide(int phase, void* work);
void _taskMenu_WazSceneOut(int phase, void* work);
void _taskMenu_WazSceneUpperWindowOut(int phase, void* work);
void _taskMenu_WazSceneToWazList(int phase, void* work);
void _taskMenu_WazSceneMenuOut(int phase, void* work);
void _taskMenu_WazSceneMenuPartnerIn(int phase, void* work);
void _taskMenu_WazSceneMenuPartnerLoop(int phase, void* work);
void _taskMenu_WazSceneMenuPartnerOut(int phase, void* work);
void _taskMenu_WazSceneMenuIn(int phase, void* work);
void _taskMenu_WazScenePlayerWindow(int phase, void* work);
void _taskMenu_StadiumSelectIn(int phase, void* work);
void _taskMenu_StadiumSelectLoop(int phase, void* work);
void _taskMenu_StadiumSelectOut(int phase, void* work);
void _taskMenu_UniformSelectIn(int phase, void* work);
void _taskMenu_UniformSelectLoop(int phase, void* work);
void _taskMenu_UniformSelectDecide(int phase, void* work);
void _taskMenu_UniformSelectOut(int phase, void* work);

// The scene set-up's preparation.
// Word `word` of the game parameter block (0 past its end).
int _wvdGameParam(int word);
// The move a record's performers perform: the players' rule of the move's first change definition.
int _getWazVariant(const NSMWVD::WazViewInfo* rec);
void _initWazSceneMenu();
void _initWazSceneMenuPartner();
void _settingWazScenePlayerWindow(int item);
bool _settingWazScenePlayerWindowOpPartnerByPageChange(int team, int direction, bool probe, int move, int player);
bool _settingWazScenePlayerWindowRivalByPageChange(int team, int direction, bool probe);
void _settingWazScenePlayerWindowPageSlide(int direction);
void _selWazScenePlayer(NSMWVD::WazViewInfo* rec, PLAYER_DEF* def, int unused = 0);
bool _spriteSettingWazScenePlayerIcon(int cell, int x, int y);
void _anmWazSceneTeamArw(int direction, bool on);
void _anmStadiumSelectIcon(int direction, bool first, bool on);
void _initUniformSelectListIdx(const NSMWVD::WazViewInfo* rec, bool rival);
void _anmUniformSelectListIcon(int cursorRow, bool on);
void _anmUniformSelectCharaArrow(int direction, bool on);
bool _spriteSettingPlayerSimpleIcom(PRIM_SPR* prim, int slot, bool rival, bool alternative);
void _initWazPreview(const NSMWVD::WazViewInfo* rec);
// Move-list rules the set-up shares: a body that any-partner moves accept, a move that takes any
// such partner, a player in the character list of `listed`, a player who is a performer's character.
bool _isStandardBodyPlayer(int id);
bool _isAnyPartnerWaz(int move);
bool _isInPlayerListOf(int id, int listed);
bool _isSameAsPerformer(const NSMWVD::WazViewInfo* rec, int id);
// Shuffles the shuffled players in place (random picks take them in order).
void _shufflePlayers();
