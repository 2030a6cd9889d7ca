// Tutorial lecture menu: the topic list beside the lecturer, the lectures page by page with their
// guides and typed comments, the controller layouts and the end question.
#include "menu/MenuTutorial.h"

#include <cstdio>
#include <cstring>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "chara/Facial.h"
#include "chara/pchr.h"
#include "clubroom/clubroom.h"
#include "colli/Vec3D.h"
#include "colli/klv_colli.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "ui/ClubroomComment.h"
#include "ui/HelpBar.h"
#include "ui/MenuBG.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace {

constexpr int kLecturer = 409;
constexpr int kContainer = 40113;

}  // namespace

// Validates the lecture container and fills `out` with pointers into blk, so the block must stay
// loaded as long as `out` is used. Pages and topics are rewritten in host order, so on a
// little-endian host a block must pass through here only once; the text table keeps its big-endian
// addresses, which CMenuTutorial::Text converts at each read.
bool Tutorial_CheckData(void* blk, u32 size, TUTORIAL_DATA* out) {
    const u8* base = static_cast<const u8*>(blk);
    const u32 first = klvAddr(blk);
    // pages and topics: big-endian words, read into host order in place
    const u32 pages = DCCountChecked(blk, size, kContainer, 5);
    u8* page = DCSectionChecked(blk, size, kContainer, 5, sizeof(TUTORIAL_PAGE), pages);
    const u32 topics = DCCountChecked(blk, size, kContainer, 7);
    u8* topic = DCSectionChecked(blk, size, kContainer, 7, sizeof(TUTORIAL_TOPIC), topics);
    // both are read as records of 32-bit words
    if ((klvAddr(page) & 3) != 0 || (klvAddr(topic) & 3) != 0)
        app_err_prt("data container broken : container=%d pages or topics not on a word\n", kContainer);
    for (u32 w = 0; w < pages * sizeof(TUTORIAL_PAGE) / 4; w++) {
        const s32 v = s32(get_be32(page + 4 * w));
        std::memcpy(page + 4 * w, &v, 4);
    }
    for (u32 w = 0; w < topics * sizeof(TUTORIAL_TOPIC) / 4; w++) {
        const s32 v = s32(get_be32(topic + 4 * w));
        std::memcpy(topic + 4 * w, &v, 4);
    }
    // texts (each count read once the header is known to hold its section), checked after the
    // swap above: sections that overlap have their final words checked
    const u32 texts = DCCountChecked(blk, size, kContainer, 3);
    const u8* ptrs = DCSectionChecked(blk, size, kContainer, 3, 4, texts);
    for (u32 i = 0; i < texts; i++) {
        const u32 a = get_be32(ptrs + 4 * i);
        // Text addresses are absolute; a - first is the offset in the block. A text must also end
        // inside it: with size 0x200, an offset of 0x1F0 leaves 16 bytes in which a zero has to be
        // found. Testing a < first beforehand keeps the subtraction from wrapping.
        if (a < first || a - first >= size || std::memchr(base + (a - first), 0, size - (a - first)) == nullptr)
            app_err_prt("data container broken : container=%d text %u\n", kContainer, i);
    }
    out->text = ptrs;
    out->textNum = s32(texts);
    out->page = reinterpret_cast<const TUTORIAL_PAGE*>(page);
    out->pageNum = s32(pages);
    out->topic = reinterpret_cast<const TUTORIAL_TOPIC*>(topic);
    out->topicNum = 0;
    while (u32(out->topicNum) < topics && out->topic[out->topicNum].box > 0) {
        const TUTORIAL_TOPIC& t = out->topic[out->topicNum];
        // Comparing with pageNum - count avoids the overflow that first + count could have. With
        // 10 pages and count 3, first may be at most 7, giving pages 7 to 9.
        if (t.count < 1 || t.first < 0 || t.first > out->pageNum - t.count)
            app_err_prt("data container broken : container=%d topic %d pages\n", kContainer, out->topicNum);
        out->topicNum++;
    }
    return true;
}

// Fills in a format taken from data without handing it to snprintf as a format. A first pass
// accepts one %s and any %%; a second %s, another conversion or a lone % makes the text plain. A
// null fmt gives an empty string, and a size of 0 or less leaves `out` untouched.
void Tutorial_Format(char* out, int size, const char* fmt, const char* arg) {
    if (size <= 0) return;
    out[0] = 0;
    if (fmt == nullptr) return;
    // one "%s" at most, "%%" as a percent sign; any other conversion makes it a plain text
    int strings = 0;
    bool plain = false;
    for (const char* p = fmt; *p != 0 && !plain; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') p++;
        else if (p[1] == 's' && strings == 0) strings++, p++;
        else plain = true;
    }
    // Plain text, or no argument: the format is copied with its percent signs as they stand, so
    // "%%" stays two characters here.
    if (plain || arg == nullptr) {
        std::snprintf(out, size_t(size), "%s", fmt);
        return;
    }
    int n = 0;
    // Only %% and one %s can remain. "Press %s, 50%%" with "A" becomes "Press A, 50%"; both loops
    // stop at size - 1 to leave room for the final zero.
    for (const char* p = fmt; *p != 0 && n < size - 1; p++) {
        if (*p == '%' && p[1] == '%') {
            out[n++] = '%';
            p++;
        } else if (*p == '%' && p[1] == 's') {
            for (const char* a = arg; *a != 0 && n < size - 1; a++) out[n++] = *a;
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

namespace MENU_TUTORIAL {

namespace {

constexpr u32 kOnce = 0x50, kLoop = 0x48;
constexpr int kLayerList = 3896, kLayerTurn = 3897, kLayerGuide = 3895, kLayerRows = 3892;
constexpr int kTitlePage = 168;

CMenuTutorial* g_pMenu;

CMenuTutorial* T(void* w) { return static_cast<CMenuTutorial*>(w); }

const KLV_PAD& pad0() {
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p < 4 ? p : 0];
}

// Slots take consecutive animation numbers: first 33930 with count 3 loads 33930, 33931 and 33932
// into slots 0 to 2.
void load(KIT_UTILITY::CSSComponent* c, int first, int count, int set) {
    for (int i = 0; i < count; i++) SSALoadSub(c, i, first + i);
    SSASetTPage(c, set);
}

// Children start hidden, and the steps show them when needed. With cb set, the child's parts go to
// the menu's own CallbackFunction, so one switch serves the menu and these children.
KIT_UTILITY::CSSComponent* child(CMenuTutorial* m, int first, int count, int set, int layer, bool cb) {
    KIT_UTILITY::CSSComponent* c = new KIT_UTILITY::CSSComponent(m, count);
    load(c, first, count, set);
    c->SetOT(u32(layer));
    if (cb) c->SetCallback(m);
    c->SetVisible(false);
    return c;
}

bool playing(const KIT_UTILITY::CSSComponent* c) { return !c->SlotEnded(c->lAnime); }

// Restarting is skipped while the same help is up; steps that need a fresh start set nHelp to -1
// first.
void set_help(CMenuTutorial* m, int id) {
    if (m->nHelp == id) return;
    m->nHelp = id;
    HelpBar_Start(id);
}

// ---- lecturer ----

bool lecturer_anim_ended(const CMenuTutorial* m) {
    const _PWORK* pw = m->pLecturer;
    if (pw == nullptr || pw->disp == nullptr || pw->disp->anm == nullptr) return true;
    return (pw->disp->anm->flag & 0x3) != 0;
}

void AlgoHarvik2(int phase, void* work);

// The idle motion, which keeps renewing itself. When animation 17 ends the step replaces itself
// with a new copy, and about one time in five puts AlgoHarvik2 above it for one run of animation
// 18. Animation 17 starts on START and on RESUME, so it also returns once AlgoHarvik2 has popped.
void AlgoHarvik1(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        pw_ini_anm(m->pLecturer, 17, 0);
        return;
    }
    if (phase != TASK_PHASE_EXEC || !lecturer_anim_ended(m)) return;
    m->pLecturerTask->Pop(true);
    m->pLecturerTask->Push(AlgoHarvik1, m);
    if (klvRndi(0, 99) < 20) m->pLecturerTask->Push(AlgoHarvik2, m);
}

void AlgoHarvik2(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) pw_ini_anm(m->pLecturer, 18, 0);
    else if (phase == TASK_PHASE_EXEC && lecturer_anim_ended(m)) m->pLecturerTask->Pop(true);
}

// ---- topic list ----

void AlgoLoop(int phase, void* work);
void AlgoOut(int phase, void* work);

void AlgoIn(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(kTitlePage, 0, 0);
        m->nHelp = -1;
        set_help(m, 972);
        m->SetVisible(true);
        m->SetAnime(0, kOnce);
        for (KIT_UTILITY::CSSComponent* r : m->pRow) r->SetVisible(true);
        m->pList->SetVisible(true);
        if (m->pLayout[1] != nullptr && m->nLayoutRows[1] > 20)
            m->pList->SetOffset(s16(m->pLayout[1][20].x), s16(m->pLayout[1][20].y));
        // OnExec now eases the lecturer from the offset 5 given by Init to his place.
        m->fTarget = 0.0f;
    } else if (phase == TASK_PHASE_EXEC && !m->IsExec(0)) {
        m->pTask->Pop(false);
    }
}

void AlgoOpen(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) m->pList->SetAnime(0, kOnce);
    else if (phase == TASK_PHASE_EXEC && !playing(m->pList)) m->pTask->Pop(false);
}

void AlgoDecide(int phase, void* work) {
    CMenuTutorial* m = T(work);
    // The row component on screen, not the topic number: cursor 6 with scroll 3 is row 3.
    KIT_UTILITY::CSSComponent* row = m->pRow[m->nCursor - m->nScroll];
    if (phase == TASK_PHASE_START) row->SetAnime(2, kOnce);
    else if (phase == TASK_PHASE_EXEC && !playing(row)) m->pTask->Pop(false);
    else if (phase == TASK_PHASE_END) m->pComment->SetString(nullptr, true);
}

void AlgoRectureIn(int phase, void* work);
void AlgoRectureLoop(int phase, void* work);
void AlgoRectureOut(int phase, void* work);
void AlgoToMenu(int phase, void* work);

// Leaves the topic list, then replaces itself with the lecture's three steps, pushed last to
// first. AlgoLoop and AlgoOut stay below, so the list resumes when the lecture is over.
void AlgoToRecture(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->SetAnime(2, kOnce);
    } else if (phase == TASK_PHASE_EXEC && !m->IsExec(2)) {
        m->pTask->Pop(true);
        m->pTask->Push(AlgoRectureOut, m);
        m->pTask->Push(AlgoRectureLoop, m);
        m->pTask->Push(AlgoRectureIn, m);
    }
}

void AlgoConfirmExit(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->pPopup->open(1, 0);
        // While bPopup is set, OnLoop1 stops the comment's typing and OnLoop3 draws the popup.
        m->bPopup = 1;
        m->RowsUpdate();
        for (KIT_UTILITY::CSSComponent* r : m->pRow) r->SetAnimeStop(true);
        if (m->pLecturer != nullptr && m->pFace != nullptr) m->pFace->Pause(m->pLecturer);
        set_help(m, 979);
        return;
    }
    if (phase == TASK_PHASE_END) {
        m->bPopup = 0;
        m->RowsUpdate();
        for (KIT_UTILITY::CSSComponent* r : m->pRow) r->SetAnimeStop(false);
        return;
    }
    if (phase != TASK_PHASE_EXEC || m->pPopup->exec(0) == 0) return;
    // Item 1 leaves: this step and AlgoLoop are both popped, which uncovers AlgoOut. Any other
    // choice pops only this step, and AlgoLoop resumes.
    if (m->pPopup->nDecideId == 1) {
        m->pTask->Pop(true);
        m->pTask->Pop(true);  // the loop: the menu goes out
    } else {
        if (m->pLecturer != nullptr && m->pFace != nullptr) m->pFace->Play(m->pLecturer);
        m->pTask->Pop(true);
        set_help(m, 972);
    }
}

void AlgoLoop(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        m->SetAnime(1, kLoop);
        m->pList->SetAnime(1, kLoop);
        // Forgetting the last comment forces TopicComment to set the string again; AlgoDecide or
        // the lecture may have cleared or replaced it.
        m->nCommentShown = -1;
        m->TopicComment();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const KLV_PAD& pad = pad0();
    // rep also holds auto-repeat, now only fresh presses. A held direction therefore stops at the
    // end of the list, and only a new press goes round to the other end.
    const u32 rep = pad.pressed | pad.repeat | pad.stick_repeat, now = pad.pressed | pad.stick_pressed;
    int cur = m->nCursor;
    if (rep & PAD_DOWN) {
        if (cur < m->nLast || (now & PAD_DOWN)) cur++;
    } else if (rep & PAD_UP) {
        if (cur > 0 || (now & PAD_UP)) cur--;
    } else if (IsButtonPushed_OK(0)) {
        SNDSeSysOK(-1);
        m->pTask->Push(AlgoToRecture, m);
        m->pTask->Push(AlgoDecide, m);
        return;
    } else if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        m->pTask->Push(AlgoConfirmExit, m);
        return;
    }
    if (cur == m->nCursor) return;
    // Five rows are shown, with topic nScroll in the first one. Going down, the list scrolls when
    // the cursor would reach the last row, so that the next topic stays in view: from scroll 0,
    // cursor 4 gives scroll 1. With eight topics (last = 7) the final step gives last - 4 = 3 and
    // the cursor sits in the bottom row. Going up keeps one topic above in the same way: cursor 3
    // at scroll 3 gives scroll 2.
    const int last = m->nLast;
    if (cur > last) {
        cur = 0;
        m->nScroll = 0;
    } else if (cur < 0) {
        cur = last;
        m->nScroll = last - 4 > 0 ? last - 4 : 0;  // a list of fewer than five has nothing to scroll
    } else if (cur - m->nScroll >= 4) {
        m->nScroll = cur == last ? last - 4 : m->nScroll + 1;
    } else if (cur < m->nScroll + 1 && m->nScroll > 0) {
        m->nScroll = cur < m->nScroll - 1 ? 0 : m->nScroll - 1;
    }
    if (m->nScroll < 0) m->nScroll = 0;
    m->nCursor = cur;
    m->RowsUpdate();
    m->TopicComment();
    SNDSeSysCLICK(-1);
}

void AlgoOut(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->SetAnime(2, kOnce);
        m->pList->SetAnime(2, kOnce);
        m->pComment->SetString(nullptr, true);
        TitleBar_Hide(false);
        HelpBar_Hide();
        m->fTarget = 3.0f;
    } else if (phase == TASK_PHASE_EXEC && !m->IsExec(2)) {
        m->pTask->Pop(false);
    }
}

// ---- lecture ----

void AlgoRectureIn(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        const TUTORIAL_TOPIC* t = m->Topic();
        // nFirstPage is an index into all pages and nPage counts inside the topic; Page() adds
        // them.
        m->nPage = 0;
        m->nFirstPage = t != nullptr ? t->first : 0;
        m->nPageNum = t != nullptr ? t->count : 0;
        m->nHelp = -1;
        m->nCommentShown = -1;
        for (KIT_UTILITY::CSSComponent* c : {m->pWindow, m->pPanel}) {
            c->SetVisible(true);
            c->SetAnime(0, kOnce);
        }
    } else if (phase == TASK_PHASE_EXEC && !playing(m->pWindow) && !playing(m->pPanel)) {
        m->pTask->Pop(false);
    }
}

// First half of changing the controller layout. nController is replaced only when the panel has
// finished closing, so guides and comment change between the two animations; the comment appears
// at once instead of being typed.
void AlgoControllerChangeOut(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->pPanel->SetAnime(3, kOnce);
    } else if (phase == TASK_PHASE_EXEC && !playing(m->pPanel)) {
        m->nController = m->nNextController;
        m->GuideUpdate();
        m->CommentUpdate(true);
        m->pTask->Pop(false);
    }
}

void AlgoControllerChangeIn(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->pPanel->SetAnime(4, kOnce);
    } else if (phase == TASK_PHASE_EXEC && !playing(m->pPanel)) {
        // AlgoRectureLoop starts the panel's loop only on START, so the loop has to be restarted
        // here before that step resumes.
        m->pPanel->SetAnime(1, kLoop);
        m->pTask->Pop(false);
    }
}

// Turns pages until Cancel. OK first completes a comment still being typed and only then acts like
// Right, which turns the page even during typing. On the last page neither turns anything.
void AlgoRectureLoop(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->GuideUpdate();
        m->CommentUpdate(false);
        m->pWindow->SetAnime(1, kLoop);
        m->pPanel->SetAnime(1, kLoop);
        m->pTurn->SetVisible(true);
        return;
    }
    if (phase == TASK_PHASE_END) {
        m->pTurn->SetVisible(false);
        m->pNext->SetVisible(false);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const KLV_PAD& pad = pad0();
    const u32 rep = pad.pressed | pad.repeat | pad.stick_repeat;
    const bool typing = m->pComment->IsTyping();
    const bool ok = IsButtonPushed_OK(0) != 0;
    const TUTORIAL_PAGE* p = m->Page();
    if (ok && typing) {
        m->pComment->Inst();
    } else if ((rep & PAD_RIGHT) || ok) {
        if (m->nPage + 1 < m->nPageNum) {
            // Sampled before the page changes: the next mark was up only if the comment had
            // finished, and that decides which sound is played.
            const bool next = m->pNext->bVisible != 0;
            m->nPage++;
            m->GuideUpdate();
            m->CommentUpdate(false);
            m->pTurn->SetAnime(2, kOnce);
            if (next) SNDSePlay(91, 128, 128);
            else SNDSeSysCLICK(-1);
        }
    } else if (rep & PAD_LEFT) {
        if (m->nPage > 0) {
            m->nPage--;
            m->GuideUpdate();
            m->CommentUpdate(false);
            m->pTurn->SetAnime(1, kOnce);
            SNDSeSysCLICK(-1);
        }
    } else if (IsButtonPushed_Setting(0)) {
        const int k = m->nController;
        // Only a controller page can switch, and only if the present layout has a guide or a text
        // argument. The layouts go round 0, 1, 2, 0.
        if (p != nullptr && p->controller == 1 && (p->guideA[k] >= 0 || p->arg[k] > 0)) {
            m->nNextController = (m->nController + 1) % 3;
            m->pTask->Push(AlgoControllerChangeIn, m);
            m->pTask->Push(AlgoControllerChangeOut, m);
            SNDSePlay(255, 128, 128);
        }
    } else if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        m->pTask->Pop(false);
        return;
    }
    m->pNext->SetVisible(m->nPage + 1 < m->nPageNum && !m->pComment->IsTyping());
    if (!playing(m->pTurn)) m->pTurn->SetAnime(0, kOnce);
}

// Closes the window and panel, then hands over to AlgoToMenu, which brings the menu's own parts
// back before AlgoLoop resumes.
void AlgoRectureOut(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        for (KIT_UTILITY::CSSComponent* g : m->pGuide) g->SetVisible(false);
        m->pWindow->SetAnime(2, kOnce);
        m->pPanel->SetAnime(2, kOnce);
        m->pComment->SetString(nullptr, true);
    } else if (phase == TASK_PHASE_EXEC && !playing(m->pWindow) && !playing(m->pPanel)) {
        m->pTask->Pop(true);
        m->pTask->Push(AlgoToMenu, m);
    } else if (phase == TASK_PHASE_END) {
        m->pWindow->SetVisible(false);
        m->pPanel->SetVisible(false);
    }
}

void AlgoToMenu(int phase, void* work) {
    CMenuTutorial* m = T(work);
    if (phase == TASK_PHASE_START) {
        m->SetAnime(0, kOnce);
    } else if (phase == TASK_PHASE_EXEC && !m->IsExec(0)) {
        set_help(m, 972);
        m->TopicComment();
        m->pTask->Pop(false);
    }
}

}  // namespace

CMenuTutorial::CMenuTutorial()
    : CSSMenuComponent(nullptr, 3), pRow{}, pList(nullptr), pTurn(nullptr), pGuide{}, pBack(nullptr),
      pWindow(nullptr), pPanel(nullptr), pNext(nullptr), pLecturer(nullptr), pLecturerTask(nullptr), fOffset(0.0f),
      fTarget(0.0f), pPopup(nullptr), pFace(nullptr), pComment(nullptr), pLayout{}, nLayoutRows{}, data{},
      nCursor(0), nScroll(0), nLast(-1), nBar(0), nPage(0), nPageNum(0), nFirstPage(0), nHelp(-1),
      nCommentShown(-1), nController(0), nNextController(0), bPopup(0) {}

CMenuTutorial::~CMenuTutorial() {
    if (g_pMenu == this) g_pMenu = nullptr;
}

const TUTORIAL_TOPIC* CMenuTutorial::Topic() const {
    return nCursor >= 0 && nCursor < data.topicNum ? &data.topic[nCursor] : nullptr;
}
const TUTORIAL_PAGE* CMenuTutorial::Page() const {
    const int k = nFirstPage + nPage;
    return k >= 0 && k < data.pageNum ? &data.page[k] : nullptr;
}
// A number outside the table gives an empty string, so a record without a text prints only its
// prefix. Entries are big-endian addresses that Tutorial_CheckData has checked.
const char* CMenuTutorial::Text(int n) const {
    if (n < 0 || n >= data.textNum || data.text == nullptr) return "";
    return klvPtr<const char>(get_be32(data.text + 4 * n));
}

void CMenuTutorial::RowsUpdate() {
    for (int r = 0; r < 5; r++) pRow[r]->SetAnime(nScroll + r == nCursor ? 1 : 0, kLoop);
}

void CMenuTutorial::TopicComment() {
    const TUTORIAL_TOPIC* t = Topic();
    // Returns early when the comment is already up, so moving between topics that share a comment
    // does not restart the typing.
    if (t == nullptr || nCommentShown == t->comment) return;
    char s[COMMENT_TEXT_SIZE];
    std::snprintf(s, sizeof s, "%s%s%s", Text(2), MESSGet(0, 26), Text(t->comment));
    pComment->SetString(s, false);
    nCommentShown = t->comment;
}

void CMenuTutorial::GuideUpdate() {
    const TUTORIAL_PAGE* p = Page();
    const int k = nController;
    const s32 anim[2] = {p != nullptr ? p->guideA[k] : -1, p != nullptr ? p->guideB[k] : -1};
    for (int g = 0; g < 2; g++) {
        pGuide[g]->SetVisible(anim[g] >= 0);
        if (anim[g] >= 0 && anim[g] < 27) pGuide[g]->SetAnime(anim[g], kLoop);
    }
    const bool ctrl = p != nullptr && p->controller == 1;
    const bool one = nPageNum == 1, last = nPage + 1 >= nPageNum;
    // A single page is also a last page, so `one` is tested first. The third page of three without
    // controller layouts gives 975, a lone page with them 978.
    set_help(this, ctrl ? (one ? 978 : last ? 976 : 974) : (one ? 977 : last ? 975 : 973));
}

void CMenuTutorial::CommentUpdate(bool instant) {
    const TUTORIAL_PAGE* p = Page();
    if (p == nullptr) return;
    const int arg = p->arg[nController];
    char body[COMMENT_TEXT_SIZE], s[COMMENT_TEXT_SIZE];
    Tutorial_Format(body, sizeof body, Text(p->comment), arg > 0 ? Text(arg) : nullptr);
    std::snprintf(s, sizeof s, "%s%s%s", Text(2), MESSGet(0, 26), body);
    pComment->SetString(s, instant);
    nCommentShown = arg + 100 * p->comment;
}

void CMenuTutorial::OnDatset() {
    g_pMenu = this;
    if (pComment == nullptr) pComment = new stClubroomCommentString{};
    pFace = new cFacial(1);
    pFace->Regist();
    Load();
    klvMcbOpen(4128807);
    TitleBar_Init();
    MenuBG_Init(0);
    HelpBar_Init();
    klvMcbClose();
    pBack = new KIT_UTILITY::CSSComponent(this, 1);
    SSALoadSub(pBack, 0, 33971);
    SSASetTPage(pBack, 1740);
    pBack->SetOT(4);
    pBack->SetAnime(0, kOnce);
}

void CMenuTutorial::Load() {
    // 1. the lecturer and the textures
    klvMcbOpen(4128808);
    // The lecturer borrows the first definition of side 0: his master record is copied over it and
    // given his id. Init tests that same slot for kLecturer before it allocates him.
    PLAYER_DEF* def = PlyDefSideList(0);
    const PLAYER_DEF* master = GetPlayerDefMaster(kLecturer);
    if (def != nullptr && master != nullptr) {
        *def = *master;
        def->ply_id = kLecturer;
        if (const TEAM_DEF* team = getTeamDef(def->team_id, 0); team != nullptr) SetTeamDefToBody(def, 1, 0, team);
        if (PCHRDT* m = MDLGet(def->body_mdl); m != nullptr) m->flags = u32(m->flags) | MDLF_ANM_A;
        CHRRegist(def->face_mdl[0], kLecturer);
        MDLRegist(def->body_mdl);
    }
    // Each pair is a texture set and its first page. Label i goes to page first + i - 1, so the
    // eighth label of set 1740 lands on 165, the page the callback uses for the scroll bar. A zero
    // label ends the list.
    const int sets[4][2] = {{1740, 158}, {1746, 171}, {1109, 180}, {302, 182}};
    for (int s = 0; s < 2; s++) {
        const be<s32>* l = TEXListGet(sets[s][0]);
        for (int i = 1; l != nullptr && l[0] != 0 && l[i] != 0; i++) TEXLoad(l[i], sets[s][1] + i - 1);
    }
    klvMcbClose();
    // 2.
    klvMcbOpen(4128809);
    for (int s = 2; s < 4; s++) {
        const be<s32>* l = TEXListGet(sets[s][0]);
        for (int i = 1; l != nullptr && l[0] != 0 && l[i] != 0; i++) TEXLoad(l[i], sets[s][1] + i - 1);
    }
    pLayout[0] = LOLoad(30741, &nLayoutRows[0]);
    // Travel of the bar in the topic list, from the y of layout row 8 to that of row 9; 0 keeps it
    // still when the layout is missing.
    nBar = pLayout[0] != nullptr && nLayoutRows[0] > 9 ? s16(pLayout[0][9].y) - s16(pLayout[0][8].y) : 0;
    klvMcbClose();
    // 3.
    klvMcbOpen(4128810);
    pLayout[1] = LOLoad(30270, &nLayoutRows[1]);
    pLayout[2] = LOLoad(30742, &nLayoutRows[2]);
    u32 size = 0;
    void* blk = DCLoad(kContainer, s8(-1), &size);
    // Without the container `data` stays empty, so nLast becomes -1 and Topic() returns null.
    if (blk != nullptr) Tutorial_CheckData(blk, size, &data);
    nLast = data.topicNum - 1;
    load(this, 33930, 3, 1740);
    SetOT(3891);
    SetCallback(this);
    pList = child(this, 33302, 3, 1109, kLayerList, true);
    pTurn = child(this, 33972, 3, 1109, kLayerTurn, true);
    pNext = child(this, 33311, 1, 1109, kLayerTurn, false);
    for (KIT_UTILITY::CSSComponent*& g : pGuide) g = child(this, 33936, 27, 1746, kLayerGuide, false);
    pWindow = child(this, 33963, 3, 1740, 5, true);
    pPanel = child(this, 33966, 5, 1740, 3892, true);
    for (KIT_UTILITY::CSSComponent*& r : pRow) r = child(this, 33933, 3, 1740, kLayerRows, false);
    if (pLayout[1] != nullptr && nLayoutRows[1] > 20)
        pNext->SetOffset(s16(pLayout[1][20].x) + s16(pLayout[1][7].x), s16(pLayout[1][20].y) + s16(pLayout[1][7].y));
    pNext->SetAnime(0, kLoop);
    klvMcbClose();
    // 4.
    pPopup = new cPopup();
    pPopup->alloc(4, 3898);
    pPopup->add_item(0, 613, 0);
    pPopup->add_item(1, 2528, POPUP_CHOICE);
    pPopup->add_item(2, 2529, POPUP_CHOICE);
    // 5.
    pTask->Create(6);
    pLecturerTask = new cTASK;
    // Two deep: AlgoHarvik1 with AlgoHarvik2 above it.
    pLecturerTask->Create(2);
    SNDLoadSEGrpMenu();
}

// Pushed last to first: the steps play as the wait, AlgoIn, AlgoOpen, AlgoLoop, AlgoOut.
// Task_WaitTime sits on top, so AlgoIn starts only after it has popped.
void CMenuTutorial::Init() {
    pTask->Clear();
    pTask->Push(AlgoOut, this);
    pTask->Push(AlgoLoop, this);
    pTask->Push(AlgoOpen, this);
    pTask->Push(AlgoIn, this);
    app_wk.wait_time = 480;
    pTask->Push(Task_WaitTime, pTask);
    nCursor = nScroll = 0;
    nController = nNextController = 0;
    for (int r = 0; r < 5; r++) pRow[r]->SetAnime(r == 0 ? 1 : 0, kLoop);
    ClubroomMenu::setMenuCameraParm_ManagerKantoku(3.5f);
    klvCamCalAng();
    const PLAYER_DEF* def = PlyDefSideList(0);
    // pLecturer is null unless the slot holds his id; the loop, popup and exit code test for that,
    // so the menu also runs without him.
    pLecturer = def != nullptr && s32(def->ply_id) == kLecturer ? pw_aloc_id(def, nullptr, kLecturer, 0, 0) : nullptr;
    if (pLecturer != nullptr) {
        pLecturer->pos[0] = -5.0f;
        pw_ini_anm(pLecturer, 17, 0);
        pLecturerTask->Clear();
        pLecturerTask->Push(AlgoHarvik1, this);
        pFace->Entry(pLecturer);
        // Equal values hold him off to the side until AlgoIn lowers fTarget to 0.
        fOffset = fTarget = 5.0f;
    }
    const int ext = wiiConGetExtension(0);
    // Extension 2 selects layout 0, extension 1 layout 2 and anything else layout 1; this replaces
    // the 0 set above.
    nController = ext == 2 ? 0 : ext == 1 ? 2 : 1;
    pComment->init(2);
}

// The popup stops typing and face, but pTask still runs because AlgoConfirmExit is the step that
// drives the popup. The face is stepped only while the comment is typing.
void CMenuTutorial::OnLoop1() {
    if (pLecturer != nullptr) pLecturerTask->Update();
    if (!bPopup) {
        pComment->exec();
        if (pLecturer != nullptr && pComment->IsTyping()) pFace->Exec();
    }
    pTask->Update();
    AllExec();
    TitleBar_Exec();
    HelpBar_Exec();
    MenuBG_Exec();
}

void CMenuTutorial::OnLoop3() {
    AllDraw();
    if (bPopup) pPopup->draw();
    TitleBar_Draw();
    HelpBar_Draw();
    MenuBG_Draw();
}

void CMenuTutorial::OnExit() {
    MenuBG_Term();
    TitleBar_Term();
    HelpBar_Term();
    if (pComment != nullptr) {
        pComment->term();
        delete pComment;
        pComment = nullptr;
    }
    delete pFace;
    pFace = nullptr;
    delete pPopup;
    pPopup = nullptr;
    if (pLecturerTask != nullptr) {
        // The entries are a separate block, so they are freed while the object still holds their
        // address.
        MEMFree(pLecturerTask->entries);
        delete pLecturerTask;
        pLecturerTask = nullptr;
    }
    if (pLecturer != nullptr) pw_free(pLecturer);
    pLecturer = nullptr;
}

void CMenuTutorial::OnExec() {
    if (pLecturer == nullptr) return;
    // Closes 12 percent of the gap per step of 32 in frame_step_f: from 5 towards 0 gives 4.4,
    // then 3.872.
    fOffset += klvwk.frame_step_f / 32.0f * 0.12f * (fTarget - fOffset);
    colli::_Vec3D anchor{};
    // the lecturer stands on the floor below layout x 200
    UtilityKit::getScreenPosTo3DMdlPosField(&anchor, f32(UtilityKit::PartTextX(200)), 500.0f);
    // the place is in the collision frame (y up), as the floor point is
    const colli::_Vec3D at{anchor.x + fOffset, 0.0f, -0.2f};
    colli::_Vec3D pos{};
    colli::CoordinateCollisionToKlv(&pos, &at);
    pw_set_pos(pLecturer, pos.x, pos.y, pos.z);
    // The angle is in radians, about 110 degrees.
    pw_set_dir(pLecturer, 1.9198622f);
}

void CMenuTutorial::OnDraw() {
    const TUTORIAL_PAGE* p = Page();
    const int k = nController;
    if (pWindow->bVisible && p != nullptr && (p->guideA[k] >= 0 || p->arg[k] > 0) && pLayout[2] != nullptr &&
        nLayoutRows[2] > 1) {
        const int x = s16(pLayout[2][1].x), y = s16(pLayout[2][1].y);
        // The page's own offsets are added to layout row 1 at each draw, so turning a page moves
        // the guides without a call of its own.
        pGuide[0]->SetOffset(x + p->ax, y + p->ay);
        pGuide[1]->SetOffset(x + p->bx, y + p->by);
    }
    if (pLayout[1] != nullptr && nLayoutRows[1] > 20) {
        const int x = s16(pLayout[1][20].x) + s16(pLayout[1][8].x), y = s16(pLayout[1][20].y) + s16(pLayout[1][8].y);
        disp_zen_ot(pComment->shown, UtilityKit::PartTextX(x), y, 75, 3897);
    }
}

// Shared by the menu and the children made with cb. lRect[0] is the kind of part and lRect[1] an
// index within the kind. Parts that only mark a place, or must not show, return 1; parts whose
// sprite is kept, some with a new page and layer, return 0.
int CMenuTutorial::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    if (ud == nullptr) return 0;
    const int a1 = ud->lRect[1];
    const int px = int(x / 16), py = int(y / 16);
    const TUTORIAL_PAGE* p = Page();
    const bool ctrl = p != nullptr && p->controller == 1;
    auto page_to = [&](int page, int layer) {
        if (prim != nullptr) {
            prim->tex = s16(page);
            prim->layer = s16(layer);
        }
    };
    switch (ud->lRect[0]) {
    case 1:
        // The rows are separate components; this makes each follow its place in the menu's
        // animation.
        if (a1 >= 0 && a1 < 5) pRow[a1]->SetOffset(px, py);
        return 1;
    case 2: {
        // Indices 0 to 4 are the row texts and 5 to 9 the box texts of the same topics: scroll 2
        // with index 6 is the box of topic 3. Places past the last topic draw nothing.
        const int t = nScroll + (a1 < 5 ? a1 : a1 - 5);
        if (t < 0 || t >= data.topicNum) return 1;
        char s[256];
        std::snprintf(s, sizeof s, "%s%s%s", Text(1), MESSGet(0, 26), Text(a1 < 5 ? data.topic[t].row : data.topic[t].box));
        if (a1 < 5) disp_zen_ot(s, UtilityKit::PartTextX(px), py, 70, 3893);
        else disp_zenRect_ot(s, UtilityKit::PartTextX(px) - 24, py, 48, 70, 3893);
        return 1;
    }
    case 3: {
        if (pLayout[0] == nullptr || nLayoutRows[0] <= 8) return 1;
        const STRUC_LAYOUT* lo = pLayout[0];
        // Whole pixels down the track: nBar 120, nLast 7 and cursor 3 give 360 / 7 = 51. A single
        // topic has nLast 0, which the test keeps out of the division.
        const int down = nLast > 0 ? nCursor * nBar / nLast : 0;
        for (int r : {8, 7, 6, 5}) {
            PRIM_SPR q{};
            const int dy = r == 8 ? down : 0;
            make_sprt_layout(&lo[r], &q, 32, px + s16(lo[r].x) - s16(lo[5].x), py + s16(lo[r].y) - s16(lo[5].y) + dy, 1.0f);
            q.tex = 165;
            q.layer = kLayerRows;
            klvSetSprt(&q);
        }
        return 1;
    }
    case 4: page_to(170, 5); return 0;
    case 5: page_to(p != nullptr ? TEXGetTPageToFlab(p->picture) : -1, 6); return p != nullptr && p->picture > 0 ? 0 : 1;
    case 6: page_to(169, 7); return 0;
    case 7: {
        const int id = a1 == 0 ? (Topic() != nullptr ? Topic()->title : 0) : (p != nullptr ? p->title : 0);
        if (id <= 0) return 1;
        char s[256];
        std::snprintf(s, sizeof s, "%s%s%s", Text(1), MESSGet(0, 26), Text(id));
        // Drawn far left of the screen just for the width it returns, which then centres the
        // visible text on px.
        const int w = disp_zen(s, -2000, py, 75);
        disp_zen_ot(s, UtilityKit::PartTextX(px) - w / 2, py - 12, 75, 7);
        return 0;
    }
    case 8:
        if (!ctrl) return 1;
        page_to(169, 7);
        return 0;
    case 9:
    case 10:
        if (!ctrl || a1 != nController) return 1;
        page_to(10, 7);
        return 0;
    case 11: pTurn->SetOffset(px, py); return 1;
    // Dropped on the first page, where there is nothing to turn back to; case 13 does the same for
    // the last page.
    case 12: return nPage == 0 ? 1 : 0;
    case 13: return nPage + 1 >= nPageNum ? 1 : 0;
    default: return 0;
    }
}

}  // namespace MENU_TUTORIAL
