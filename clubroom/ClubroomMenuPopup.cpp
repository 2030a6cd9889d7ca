// The room's question and notice pop-ups: built on their first frame, run until closed, then the
// decided choice mapped to the manager's result.
#include <cstring>
#include <new>

#include "app/mess.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"

namespace {

// Questions and notices share one engine: each exec function fills a small text description on its
// own stack and hands it to runPopup with a builder and a result function. The pop-up survives
// between frames in m_pPopup, and m_popupPool records how it was allocated and so how it must be
// freed. A caller passes first as 0 on the opening frame and non-zero afterwards, because 0
// discards a pop-up that is still open. The return value is 0 while the pop-up runs and the mapped
// result on the frame it closes.
constexpr int kLayer = 3938;
constexpr int kLine = 160;

// Choice 1 gives 2 and any other id gives -1, so neither answer can be mistaken for the 0 that
// means still open.
int yes_no(int id) { return id == 1 ? 2 : -1; }
int closed(int) { return 1; }
int zukan(int id) { return id == 1 ? 1 : -1; }

// The builder reads msg during the opening call only, so it may point to an array on the caller's
// stack.
struct Lines {
    const int (*msg)[3];
    int count;
    int choiceId;
};

void add_texts(cPopup* p, void* arg) {
    const Lines* l = static_cast<const Lines*>(arg);
    for (int i = 0; i < l->count; i++) {
        char line[kLine];
        ClubroomMenu::joinMessages(line, sizeof line, l->msg[i][0], l->msg[i][1], l->msg[i][2]);
        p->add_item(0, line, 0);
    }
    p->add_item(l->choiceId, 2528, POPUP_CHOICE);
}

struct Question {
    int text, yes, no;
};
// Choice ids 1 and 2 are what the result function receives later; a negative no leaves a single
// choice.
void add_question(cPopup* p, void* arg) {
    const Question* q = static_cast<const Question*>(arg);
    p->add_item(0, q->text, 0);
    p->add_item(1, q->yes, POPUP_CHOICE);
    if (q->no >= 0) p->add_item(2, q->no, POPUP_CHOICE);
}

// Strings joined as lines: topic lines of an introduction pop-up (the last three vary by i).
void intro_lines(int (*out)[3], int a, int b, int c, int d) {
    // The unused third id is -1, which joinMessages skips. With c 4847 and d 4850 the last row
    // joins 4846, 4849 and 4852.
    out[0][0] = 4822, out[0][1] = a, out[0][2] = -1;
    out[1][0] = 4834, out[1][1] = b, out[1][2] = -1;
    for (int i = 0; i < 3; i++) out[2 + i][0] = 4846, out[2 + i][1] = c + i, out[2 + i][2] = d + i;
}

}  // namespace

// Joins up to three messages with no separator. A negative id or a missing message adds nothing,
// and out ends with a zero whenever size is positive.
void ClubroomMenu::joinMessages(char* out, int size, int a, int b, int c) {
    if (out == nullptr || size <= 0) return;
    int n = 0;
    for (int m : {a, b, c}) {
        const char* s = m >= 0 ? MESSGet(1, m) : nullptr;
        for (const u8* p = reinterpret_cast<const u8*>(s); p != nullptr && *p != 0;) {
            const bool wide = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
            // A lead byte directly before the terminator counts as one byte, so the loop cannot
            // step over the end of the string.
            const int len = wide && p[1] != 0 ? 2 : 1;
            // One byte stays reserved for the zero: with size 160 and n 158, a two-byte character
            // would need 160 bytes against 159, so the text ends at 158 and later messages are
            // dropped too.
            if (n + len > size - 1) {
                out[n] = '\0';
                return;
            }
            for (int k = 0; k < len; k++) out[n++] = char(p[k]);
            p += len;
        }
    }
    out[n] = '\0';
}

// Fills up to five rows and returns how many; size applies to each row and must not exceed 160.
// Topic 2 takes 4827, 4839 and 4862 to 4864 as its varying ids, topic 12 takes 4886, 4890 and 4901
// to 4903, and topic 21 is the single message 2845.
int ClubroomMenu::tutoLines(int topic, char (*out)[160], int size) {
    int m[5][3] = {};
    int lines = 5;
    if (topic <= 9) {
        m[0][0] = 4822, m[0][1] = 4825 + topic, m[0][2] = -1;
        m[1][0] = 4834, m[1][1] = 4837 + topic, m[1][2] = -1;
        for (int i = 0; i < 3; i++) m[2 + i][0] = 4846, m[2 + i][1] = 4847 + i, m[2 + i][2] = 4856 + 3 * topic + i;
    } else if (topic <= 19) {
        const int u = topic % 10;
        m[0][0] = 4883, m[0][1] = 4884 + u, m[0][2] = -1;
        m[1][0] = 4887, m[1][1] = 4888 + u, m[1][2] = -1;
        for (int i = 0; i < 3; i++) m[2 + i][0] = 4891, m[2 + i][1] = 4892 + i, m[2 + i][2] = 4895 + 3 * u + i;
    } else {
        lines = 1;
        m[0][0] = topic <= 29 ? 2844 + topic % 20 : 4227 + topic % 30, m[0][1] = m[0][2] = -1;
    }
    for (int i = 0; i < lines; i++) joinMessages(out[i], size, m[i][0], m[i][1], m[i][2]);
    return lines;
}

// One pop-up's life: built and opened on the first call, run each call, released when closed.
int ClubroomMenu::runPopup(int first, bool pool, int count, int layer, int cursor, u16 flags, int help,
                           void (*build)(cPopup*, void*), void* arg, int (*result)(int)) {
    const auto release = [this]() {
        if (m_popupPool) {
            // Pool memory did not come from new, so the destructor is called by hand, and before
            // the pop because the object lives in that memory.
            m_pPopup->~cPopup();
            gwork_pop();
        } else {
            delete m_pPopup;
        }
        m_pPopup = nullptr;
        m_popupPool = 0;
    };
    if (first == 0 && m_pPopup != nullptr) release();
    if (m_pPopup == nullptr) {
        cPopup* p = nullptr;
        if (pool) {
            gwork_push();
            p = new (MEMAlloc(sizeof(cPopup), 4, MEMAREA_GWORK, 26)) cPopup;
        } else {
            p = new cPopup;
        }
        // The count must cover what build adds: six for five text lines and one choice.
        p->alloc(count, layer);
        build(p, arg);
        p->open(cursor, flags);
        // Help -2 asks the opened pop-up for its help id, 0 or more is used directly, and -1
        // leaves the help bar as it is.
        if (help == -2) HelpBar_Start(p->get_selectnum_to_helpid());
        else if (help >= 0) HelpBar_Start(help);
        m_pPopup = p;
        m_popupPool = pool ? 1 : 0;
    }
    if (m_pPopup->exec(0) == 0) return 0;
    // The id is copied out first because release destroys the pop-up that holds it.
    const int id = m_pPopup->nDecideId;
    release();
    return result(id);
}

int ClubroomMenu::execReturnPopUp(int first) {
    Question q{266, 2528, 2529};
    return runPopup(first, false, 4, kLayer, 1, 0, 2531, add_question, &q, yes_no);
}

int ClubroomMenu::execAskSave(int first) {
    Question q{737, 2528, 2529};
    return runPopup(first, false, 4, kLayer, 0, 0, -2, add_question, &q, yes_no);
}

int ClubroomMenu::execBraskStartPopUp(int first) {
    static const int kText[5][3] = {{496, -1, -1}, {497, -1, -1}, {498, -1, -1}, {499, -1, -1}, {500, -1, -1}};
    Lines l{kText, 5, 5};
    return runPopup(first, false, 6, kLayer, 0, POPUP_ALT_BG, -1, add_texts, &l, closed);
}

int ClubroomMenu::execIBoxStartPopUp(int first) {
    int m[5][3];
    intro_lines(m, 4823, 4835, 4847, 4850);
    Lines l{m, 5, 5};
    return runPopup(first, true, 6, kLayer, 0, POPUP_ALT_BG, -1, add_texts, &l, closed);
}

int ClubroomMenu::execSignboardStartPopUp(int first) {
    int m[5][3];
    intro_lines(m, 4824, 4836, 4847, 4853);
    Lines l{m, 5, 5};
    return runPopup(first, true, 6, kLayer, 0, POPUP_ALT_BG, -1, add_texts, &l, closed);
}

int ClubroomMenu::execTutoPopup(int first, int topic) {
    struct Arg {
        int topic;
    } a{topic};
    // A lambda without captures converts to the plain function pointer runPopup takes, so the
    // topic has to travel through arg.
    const auto build = [](cPopup* p, void* arg) {
        char lines[5][160];
        const int n = tutoLines(static_cast<Arg*>(arg)->topic, lines, 160);
        for (int i = 0; i < n; i++) p->add_item(0, lines[i], 0);
        p->add_item(1, 2528, POPUP_CHOICE);
    };
    return runPopup(first, true, 6, kLayer, 0, POPUP_ALT_BG, -1, build, &a, closed);
}

int ClubroomMenu::execSyugyoEndPopUp(int first) {
    // With no at -1 there is one choice, hence a count of 2, and closed returns 1 whatever was
    // decided.
    Question q{4518, 2528, -1};
    return runPopup(first, false, 2, kLayer, 0, 0, 2530, add_question, &q, closed);
}

int ClubroomMenu::execZukanPopUp(int first) {
    Question q{7318, 2528, 2529};
    return runPopup(first, false, 3, kLayer, 0, 0, 2531, add_question, &q, zukan);
}
