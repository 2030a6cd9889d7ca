// The player status window: a snapshot of a player (parameters with their ranks, TP, level, move
// categories, items, fusion forms) per page, up to 16 pages, flipped on request; the TP gauge
// animation, the parameter and item effects and the fusion-form button.
#pragma once
#include "platform/types.h"
#include "ui/UtilityKit.h"

struct PLAYER_DEF;
struct STRUC_LAYOUT;
struct KLV_TEXCUT;
class CSprAnim;
class SpriteAnimationCallback;

struct stStatusData {
    enum PARM { PARM_0, PARM_1, PARM_2, PARM_3, PARM_4, PARM_5, PARM_NUM };
    enum ITEM_FLAG : s32 {
        ITEM_A = 0x1,
        ITEM_B = 0x2,
        ITEM_BOOST0 = 0x4,  // boost of parameter p: ITEM_BOOST0 << p
    };

    s32 value[PARM_NUM];
    s32 max[PARM_NUM];
    s32 tp;
    s32 tpMaxShown;
    s32 tpCap;
    s32 tpPrev, tpMaxPrev;
    s32 mark;
    s32 iconKind;
    s32 element;
    s32 positionRow;
    s32 playerId;
    s32 moveKinds;
    s32 moveKindsNoAvatar;
    s32 itemFlags;
    f32 tpRate;
    PLAYER_DEF* def;
    s32 faceLabel;
    s16 trance;
    s16 facePage;
    s16 formPage[3];
    s16 level;
    s16 levelPoints;

    // Kind 0 the definition only; 1 and 2 with the saved record; 3 (scouting) as 2, the fusion
    // permissions only for a player the user holds, the mark always 1.
    void init(PLAYER_DEF* def, int kind);
    void loadCTranceTex();
    void resetCTranceSel();
    // The selected fusion slot of the definition: 1, 2, else 0.
    int selectedSlot() const;
    // The textures of the forms other than the page's own, given back.
    void freeForms();
};

// The move categories a player's move setting holds (bits 1, 2, 4, 8 = categories 0..3); with
// `noAvatar` only moves outside the avatar group.
s32 StatusWindow_MoveKinds(int playerId, bool noAvatar);
// The rank a value shows: 0 below 20 .. 5 from 100.
s32 StatusWindow_Rank(int value);

constexpr int STATUS_PAGES = 16;
constexpr int STATUS_CTRLS = 9;
constexpr int STATUS_TEX = 14;

// The rank-up effect's slot callback: the part takes the rank cut its user data names (word 3)
// from the table it points at.
class CStatusRankUpEff_SetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    const KLV_TEXCUT* cut = nullptr;
};

// Watches the status window's drawing: each layout row drawn with its colour, each text.
struct StatusDrawLog {
    virtual ~StatusDrawLog() = default;
    virtual void row(int r, u32 col, int x, int y, int w) = 0;
    virtual void text(const char* text) = 0;
};
extern StatusDrawLog* g_StatusDrawLog;

struct stStatusWindow {
    STRUC_LAYOUT* layoutMain;
    STRUC_LAYOUT* layoutGuide;
    u32 layoutRows;
    KLV_TEXCUT* cutIcons;
    s32 cutIconsCount;
    KLV_TEXCUT* cutRanks;
    s32 cutRanksCount;
    KLV_TEXCUT* cutGuide;
    KLV_TEXCUT* cutLabels;
    KLV_TEXCUT* cutMisc;
    s32 texPage[STATUS_TEX];
    bool asyncLoad;
    CSprAnim* effSprAnim;
    CStatusRankUpEff_SetCallback* effCallback;
    s32 effParm;
    bool effPlaying;
    s32 effPos[2][2];
    s32 loadedCount;
    s32 loaded[STATUS_TEX];
    UtilityKit::CCallBackSpriteAnim* ctrlCallback[4];
    s32 offsetX, offsetY;
    stStatusData pages[STATUS_PAGES];
    s32 ot;
    s32 curPage;
    s32 reqPage;
    s32 pageCount;
    s32 changeCount;
    u32 flags;
    UtilityKit::CSpriteAnimCtrl ctrl[STATUS_CTRLS];
    s32 rankEffParm, barEffParm, itemEffParm;
    s32 winAnm;
    s32 winVariant;
    bool keepHelpBar;
    bool tranceOff;
    bool showMark;
    s32 tpMaxNew;
    s32 user;

    enum : u32 { FLAG_ARROW_HIDE = 0x40, FLAG_HELP = 0x80, FLAG_HELP_SECOND = 0x100 };

    // The window's state for a fresh set of pages (no textures or sprite data are loaded here).
    void initState(int ot);
    // The state, the layouts, cut tables and controls; the textures at once unless async.
    void init(int ot, int async);
    void loadTexture(int async);
    void asyncRegistLoad();
    void asyncPreExec();
    void term();
    void termSS();
    void draw();
    void drawHelpGuide();
    void drawTPGauge(int row, float rate, int ot, int x, int y);
    void drawTPGaugeAddAlpha(int row, float rate, int ot, int x, int y, float alpha);
    void setWindowAnm(int state, bool variant);
    bool isWindowAnmEnd();
    s32 getCharInfoStr() const;
    void startParmEff(stStatusData::PARM p);
    void endParmEff();
    const STRUC_LAYOUT* row(int r) const;
    void exec();
    // The copy of the snapshot becomes the next page; a 17th page is refused.
    void registPage(stStatusData* data);
    void initPage(int page, bool clearSel);
    void setPage(int page, bool clearSel);
    void changePageForward();
    void changePageBack();
    void changePageApply();
    void setViewHelp(bool show, bool second);
    void setArrowDraw(bool draw);
    void setNoDrawRankAlphabet(stStatusData::PARM p, bool hide);
    bool isCTrance() const;
    void acceptCTrance();
    s32 GetRank(int parm) const;
    // The rank letter shown for a parameter (one higher when boosted).
    s32 shownRank(int parm) const;
    void updateParm(stStatusData::PARM p, int value);
    void updateTecniqueParm(int tp, int tpMax);
    bool isEndUpdateTecniqueParm() const;
    void setTpMaxUpdateInfo(int v);
    void updateItem(stStatusData::ITEM_FLAG flag);
    // The TP and TP maximum the gauges show this frame.
    void shownTp(s32* tp, s32* tpMax) const;
    // The points gauge of the level pips in percent, -1 without points to show: `pips` the pips of
    // the player, `thresholds` the three level thresholds of his growth type.
    s32 levelGaugePercent(int pips, const s16 thresholds[3]) const;
    // Whether the page arrows are drawn.
    bool arrowsShown() const;
    // The page the window is about (the shown one, else the requested one), null when none.
    stStatusData* page();
    const stStatusData* page() const;
};
