// Training records screen: the best-five table of one mini-game and player-count class, stepped
// through the nine games and four classes; the records program and the mini-game select's ranking
// view host it.
#pragma once
#include "app/task.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct KLV_TEXCUT;

namespace MENU_TRAININGRECORD {

constexpr int ROWS = 5;
constexpr int PAGES = 14;

// One shown row of the table.
struct RANK_ROW {
    long game;
    long cls;    // class index 0-3
    long rank;   // display rank after ties
    long score;
    long medal;  // 0 platinum ... 3 bronze, 4 none
    long emblem;
    long face_team[4];  // -1 empty slot
    long face_cell[4];
    u32 colour[4], colour2[4];
};

class CMenuTrainingRecord;

class CRankSetCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    u8 row = 0;
    u8 flag = 0;
    long x = 0, y = 0;            // the row's animated position (1/16 pixel)
    long deco_x = 0, deco_y = 0;  // where the top-rank decoration stands
    const RANK_ROW* data = nullptr;
    const KLV_TEXCUT* cuts = nullptr;
};

class CRankAnimeCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    long pos[ROWS][2];
};

class CWindowCallback : public SpriteAnimationCallback {
public:
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    long game = 0, cls = 0;
};

class CMenuTrainingRecord {
public:
    CMenuTrainingRecord();
    ~CMenuTrainingRecord();
    void OnDatset();
    void Load();
    void OnTopLoop();
    void OnLoop1();
    void OnLoop3();
    void OnExit();
    void RankDataUpdate(long position, long classIndex);

    RANK_ROW m_Row[ROWS];
    CSprAnim* m_pBoard = nullptr;   // 8 slots: 3-7 the rows' new-entry marks
    CSprAnim* m_pWindow = nullptr;  // 3 slots
    CSprAnim* m_pArrow = nullptr;   // 4 slots
    CSprAnim* m_pRankMark[ROWS] = {};
    CSprAnim* m_pDeco[ROWS] = {};
    CRankSetCallback m_RankSet[ROWS];
    CRankAnimeCallback m_RankAnime;
    CWindowCallback m_Window;
    cTASK m_Task;
    KLV_TEXCUT* m_pCut = nullptr;
    u8 bFinished = 0;
    long m_lTrainingNo = 0;
    long m_lPlayerCount = 0;
    bool m_bNewMark[ROWS] = {};

    static s16 m_sPageList[PAGES];
    static u8 m_sCnstList[PAGES];
    static u8 m_sFaceCnstList[29];
};

extern CMenuTrainingRecord* g_pMenuTrainingRecord;
extern long g_sTrainingNo;
extern long g_sPlayerCount;

// Steps (work: the screen).
void AlgoOpen(int phase, void* work);
void AlgoLoop(int phase, void* work);
void AlgoChangeLeft(int phase, void* work);
void AlgoChangeRight(int phase, void* work);
void AlgoClose(int phase, void* work);
void AlgoClear(int phase, void* work);

}  // namespace MENU_TRAININGRECORD

void MenuTrainingRecord_SetTraining(long position);
void MenuTrainingRecord_SetPlayerCount(long players);
void MenuTrainingRecord_Load();
// A score in a game's own format (games 0 and 3: tenths as two numbers) after `prefix`; a format
// whose conversions are not the ones passed is drawn as it stands.
void MenuTrainingRecord_ScoreText(char* out, int size, const char* prefix, const char* format, long game, long score);
// A part's sprite box in 1/16 pixel (left, top, width, height); a text at a 1/16-pixel place with
// the sprites' 4:3 shift, and a text's width (1/16 pixel), at a text size.
void MenuTrainingRecord_PartBox(const PRIM_SPR* prim, long* x, long* y, long* w, long* h);
void MenuTrainingRecord_Text(const char* text, long x, long y, int size, int layer);
int MenuTrainingRecord_TextWidth(const char* text, int size);
// A part's texture coordinates set to cell `cell` of a page cut in `cols` square cells a row (one
// column: the whole page).
void MenuTrainingRecord_CellUV(PRIM_SPR* prim, int page, int cell, int cols);
