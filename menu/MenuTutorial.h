// Tutorial lecture menu: a lecturer beside a list of topics; a topic opens its lecture, pages with a
// picture, button guides and a typed comment, some in the wording of the controller in hand.
#pragma once
#include "platform/types.h"
#include "ui/SSComponent.h"

class cPopup;
class cFacial;
class cTASK;
struct _PWORK;
struct STRUC_LAYOUT;
struct stClubroomCommentString;

// The lecture data (container 40113).
struct TUTORIAL_TOPIC {
    s32 box, row, title, comment, first, count;
};
struct TUTORIAL_PAGE {
    s32 comment, picture;
    s32 arg[3], guideA[3], guideB[3];
    s32 ax, ay, bx, by;
    s32 title, controller;
};
struct TUTORIAL_DATA {
    const u8* text;  // the text addresses (big-endian) by text number
    s32 textNum;
    const TUTORIAL_TOPIC* topic;
    s32 topicNum;  // records before the first one whose box is 0 or less
    const TUTORIAL_PAGE* page;
    s32 pageNum;
};
// Reads a relocated container block: every text inside it and ended, every topic's pages inside
// the page table; fatal (naming the container) otherwise.
bool Tutorial_CheckData(void* blk, u32 size, TUTORIAL_DATA* out);
// A lecture text as a format: at most one "%s" (and "%%"); anything else is taken literally.
// Writes the result into out[size].
void Tutorial_Format(char* out, int size, const char* fmt, const char* arg);

namespace MENU_TUTORIAL {

class CMenuTutorial : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuTutorial();
    ~CMenuTutorial() override;
    void OnExec() override;
    void OnDraw() override;
    void Load() override;
    void Init() override;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    void OnDatset();
    void OnTopLoop() { Init(); }
    void OnLoop1();
    void OnLoop3();
    void OnExit();

    const TUTORIAL_PAGE* Page() const;
    const TUTORIAL_TOPIC* Topic() const;
    const char* Text(int n) const;
    void GuideUpdate();
    void CommentUpdate(bool instant);
    void TopicComment();
    void RowsUpdate();

    KIT_UTILITY::CSSComponent* pRow[5];
    KIT_UTILITY::CSSComponent* pList;
    KIT_UTILITY::CSSComponent* pTurn;
    KIT_UTILITY::CSSComponent* pGuide[2];
    KIT_UTILITY::CSSComponent* pBack;
    KIT_UTILITY::CSSComponent* pWindow;
    KIT_UTILITY::CSSComponent* pPanel;
    KIT_UTILITY::CSSComponent* pNext;
    _PWORK* pLecturer;
    cTASK* pLecturerTask;
    f32 fOffset, fTarget;
    cPopup* pPopup;
    cFacial* pFace;
    stClubroomCommentString* pComment;
    STRUC_LAYOUT* pLayout[3];
    u32 nLayoutRows[3];
    TUTORIAL_DATA data;
    s32 nCursor, nScroll, nLast;
    s32 nBar;
    s32 nPage, nPageNum, nFirstPage;
    s32 nHelp, nCommentShown;
    s32 nController, nNextController;
    u8 bPopup;  // the end question is open
};

}  // namespace MENU_TUTORIAL
