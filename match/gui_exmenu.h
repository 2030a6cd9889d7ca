// The post-match menu of an exhibition match: online first the opponent's dropout notice, the
// ranking points, the ranking upload (with its error notice) and the save; then the choice of what
// comes next, written to the match setting's post-match sub-mode.
#pragma once
#include "platform/types.h"

class cTASK;
class cPopup;

namespace EXHIBITION_MENU {

struct WORK {
    s32 user;
    cTASK* tasks;
    cPopup* main;
    cPopup* score;
    cPopup* dropout;
    cPopup* ranking;
    cPopup* rankingError;
    cPopup* current;
    s8 cursor;
    s8 choice;
    s32 noticeTimer;
};

extern WORK* mpWork;
extern cTASK* mpTask;

void Init();
void Task_Dropout(int phase, void* work);
void Task_Score(int phase, void* work);
void Task_Ranking(int phase, void* work);
void Task_RankingError(int phase, void* work);
void Task_Save(int phase, void* work);
void Task_MainMenu(int phase, void* work);
void Task_AskBranch(int phase, void* work);
void Task_WaitHideHelpBar(int phase, void* work);
// The score notice's text: the format with the first %d replaced by `score`, every other
// conversion copied as it stands, into `out` (size bytes, always terminated).
void FormatScore(char* out, int size, const char* format, int score);

}  // namespace EXHIBITION_MENU
