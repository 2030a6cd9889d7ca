// Comment scripts: the container check, typewriter text, jumps by label and the advance rules.
#include "ui/ClubroomComment.h"

#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/debug.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"

namespace {

// Plays comment scripts in a speech balloon. A container is loaded and checked once, then
// SetScript and JumpName choose a record, whose message is formatted with the arguments and handed
// to the typewriter string. exec waits for the balloon to be open, reveals the text step by step
// and moves to the next record by the flags or the OK button. Since the script is walked without a
// count, it relies on the end record that the check demands.
constexpr int kInterval = 2;  // frames per typewriter step
constexpr int kNextSe = 91;

// Shift-JIS lead bytes; 0xA0 to 0xDF are left out because half-width katakana take a single byte.
bool lead_byte(u8 c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }

int talk_request(s32 expression) {
    switch (expression) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    default: return 0;
    }
}

// Copies at most cap - 1 bytes of `text`, never half a two-byte character; true when all of it fit.
bool copy_cut(char* out, int cap, const char* text, int* len) {
    int n = 0;
    bool whole = true;
    for (int i = 0; text[i] != 0;) {
        // A lead byte right before the terminator counts as one byte, so the loop cannot step over
        // the end. With cap 4, two letters and a two-byte character, 2 + 2 > 3 and only the
        // letters are kept.
        const int w = lead_byte(u8(text[i])) && text[i + 1] != 0 ? 2 : 1;
        if (n + w > cap - 1) {
            whole = false;
            break;
        }
        for (int k = 0; k < w; k++) out[n++] = text[i + k];
        i += w;
    }
    out[n] = 0;
    *len = n;
    return whole;
}

}  // namespace

// ---- the container ---------------------------------------------------------------------------

COMMENT_DATA* ClubroomComment_Check(void* blk, u32 size, int n) {
    u8* base = static_cast<u8*>(blk);
    const u32 count = DCCountChecked(blk, size, n, 0);
    auto* data = reinterpret_cast<COMMENT_DATA*>(DCSectionChecked(blk, size, n, 0, sizeof(COMMENT_DATA), count));
    const u32 first = klvAddr(base);
    bool ended = false;
    for (u32 i = 0; i < count && !ended; i++) {
        const COMMENT_DATA& d = data[i];
        if (d.label != 0u) {
            const u32 at = d.label - first;
            // Labels are absolute addresses. One below the block would wrap to a huge offset, so
            // it is tested first; memchr then makes sure the terminator also lies inside the
            // block, as strcmp later reads up to it.
            if (d.label < first || at >= size || std::memchr(base + at, 0, size - at) == nullptr)
                app_err_prt("comment data broken : container=%d record %u label\n", n, i);
        }
        // Checking stops at the first end record, because playback does not go past it.
        ended = (d.flags & COMMENT_END) != 0;
    }
    if (!ended) app_err_prt("comment data broken : container=%d no end record\n", n);
    return data;
}

COMMENT_DATA* ClubroomComment_Load(int n) {
    u32 size = 0;
    void* blk = DCLoad(n, s8(-1), &size);
    return ClubroomComment_Check(blk, size, n);
}

void ClubroomComment_Format(char* out, const char* fmt, const COMMENT_ARG* args, int nargs) {
    constexpr int cap = COMMENT_TEXT_SIZE;
    int n = 0, used = 0;
    bool cut = false;
    auto put = [&](const char* s) {
        int len = 0;
        if (!copy_cut(out + n, cap - n, s, &len)) cut = true;
        n += len;
    };
    char one[3] = {};
    for (int i = 0; fmt != nullptr && fmt[i] != 0 && !cut;) {
        const u8 c = u8(fmt[i]);
        if (c == '%' && (fmt[i + 1] == 'd' || fmt[i + 1] == 's')) {
            // %d and %s draw from one running index: "%d %s" takes args[0].num and then
            // args[1].text. Past nargs, or for a null text, 0 or an empty text is written.
            const COMMENT_ARG* a = used < nargs ? &args[used] : nullptr;
            used++;
            char num[16];
            if (fmt[i + 1] == 'd') {
                std::snprintf(num, sizeof num, "%d", a != nullptr ? a->num : 0);
                put(num);
            } else {
                put(a != nullptr && a->text != nullptr ? a->text : "");
            }
            i += 2;
        } else if (c == '%' && fmt[i + 1] == '%') {
            put("%");
            i += 2;
        } else {
            // A two-byte character goes to put whole, so copy_cut can refuse it as a unit. A %
            // with no known letter after it also lands here and is copied as it stands.
            const int w = lead_byte(c) && fmt[i + 1] != 0 ? 2 : 1;
            std::memcpy(one, fmt + i, w);
            one[w] = 0;
            put(one);
            i += w;
        }
    }
    out[n] = 0;
    if (cut) cprintf("comment line cut at %d bytes\n", n);
}

// ---- typewriter text -------------------------------------------------------------------------

void stClubroomCommentString::init(short frames) {
    source[0] = shown[0] = 0;
    length = shownCount = 0;
    timer = 0;
    // The timer adds klvwk.frame_step, counted here as 32 to a frame, so 2 frames give 64. Zero or
    // less makes SetString show the text at once.
    interval = frames < 0 ? 0 : frames * 32;
}

void stClubroomCommentString::SetString(const char* text, bool instant) {
    int len = 0;
    if (text == nullptr) {
        source[0] = 0;
    } else if (!copy_cut(source, COMMENT_TEXT_SIZE, text, &len)) {
        cprintf("comment text cut at %d bytes\n", len);
    }
    length = s16(len);
    shownCount = (instant || interval <= 0) ? length : 0;
    timer = 0;
    std::memcpy(shown, source, shownCount);
    shown[shownCount] = 0;
}

// Reveals up to and including the next two-byte character. Single-byte characters do not end a
// step, nor do a # with the byte after it or a bracketed run, so control codes are never shown in
// part. "#Rab" followed by a two-byte character appears as 6 bytes in one step.
void stClubroomCommentString::_Increment() {
    int n = shownCount;
    while (n < length) {
        const u8 c = u8(source[n++]);
        if (c == 0) break;
        if (lead_byte(c)) {
            if (n < length) n++;
            break;
        }
        if (c == '#') {
            if (n < length) n++;
        } else if (c == '(') {
            while (n < length) {
                const u8 d = u8(source[n++]);
                if (d == ')') break;
                if (lead_byte(d) && n < length) n++;
            }
        }
    }
    shownCount = s16(n);
    std::memcpy(shown, source, n);
    shown[n] = 0;
}

void stClubroomCommentString::exec() {
    if (shownCount >= length) return;
    timer += klvwk.frame_step;
    if (timer >= interval) {
        // Any excess over the interval is dropped, so at most one step is made per call.
        timer = 0;
        _Increment();
    }
}

const char* stClubroomCommentString::Inst() {
    shownCount = length;
    std::memcpy(shown, source, length);
    shown[length] = 0;
    return shown;
}

// ---- comment window --------------------------------------------------------------------------

void stClubroomComment::init(short o) {
    ot = o;
    mode = UtilityKit::CModeSwitch{};
    speaker = 0;
    prefix = nullptr;
    for (COMMENT_ARG& a : arg) a = COMMENT_ARG{0, nullptr};
    string.init(kInterval);
    balloon.init(o);
    script = current = nullptr;
    actor = nullptr;
    pendingExpression = -1;
}

void stClubroomComment::SetScript(COMMENT_DATA* data) { script = current = data; }

void stClubroomComment::SetActor(ClubroomActor* a) {
    actor = a;
    const int idx = a != nullptr ? GetPlyIDToSupporterDataIdx(a->playerId) : -1;
    // speaker indexes message[9], so an actor without an entry from 0 to 8 falls back to the first
    // message.
    speaker = idx >= 0 && idx < 9 ? idx : 0;
}

void stClubroomComment::Open(long shape, bool instant) {
    mode.lNextMode = 1;
    balloon.Open(shape, instant);
}

void stClubroomComment::Close(bool instant) {
    mode.lNextMode = 0;
    string.ClearString();
    balloon.Close(instant);
}

void stClubroomComment::start_line(bool instant) {
    char line[COMMENT_TEXT_SIZE];
    // The arguments are read here only; changing arg later does not alter a line already started.
    ClubroomComment_Format(line, MESSGet(1, current->message[speaker]), arg, 3);
    string.SetString(line, instant);
}

// Finds the label, then counts labelled records from it, with the match itself as 0. For records
// labelled A, none, B, C, a jump to A with n = 2 lands on C. If the end record comes first,
// current stays as it was.
bool stClubroomComment::_JumpComment(const char* label, long n) {
    if (label == nullptr || script == nullptr) return false;
    COMMENT_DATA* found = nullptr;
    long count = 0;
    for (COMMENT_DATA* d = script;; d++) {
        if (d->label != 0u) {
            const char* l = klvPtr<const char>(d->label);
            if (found == nullptr && std::strcmp(l, label) == 0) found = d;
            if (found != nullptr) {
                if (count == n) {
                    current = d;
                    return true;
                }
                count++;
            }
        }
        if (d->flags & COMMENT_END) break;
    }
    return false;
}

bool stClubroomComment::JumpName(const char* label, long n) {
    if (!_JumpComment(label, n)) return false;
    // Landing on a stop or end record still succeeds but starts no line, so the previous text
    // stays.
    if (!(current->flags & (COMMENT_END | COMMENT_STOP))) {
        pendingExpression = current->expression;
        start_line((current->flags & COMMENT_INSTANT) != 0);
    }
    return true;
}

void stClubroomComment::hand_expression() {
    if (pendingExpression < 0) return;
    if (actor != nullptr) actor->talkRequest = talk_request(pendingExpression);
    pendingExpression = -1;
}

void stClubroomComment::exec() {
    mode.update();
    balloon.exec();
    // Cleared on every call and set again below only while a finished line waits for the button.
    balloon.showNext = 0;
    if (!balloon.IsOpened() || script == nullptr || current == nullptr) return;
    if (current->flags & (COMMENT_END | COMMENT_STOP)) return;
    if (string.IsTyping()) {
        hand_expression();
        // This press only completes the text; moving on takes another press in a later call.
        if (IsButtonPushed_OK(0)) string.Inst();
    } else {
        if (actor != nullptr && (actor->talkState == 2 || actor->talkState == 3)) actor->talkRequest = 1;
        const u32 f = current->flags;
        bool advance = false;
        // A held line goes no further by itself; only JumpName or SetScript moves current away.
        if (f & COMMENT_HOLD) {
        } else if (!(f & COMMENT_INSTANT)) {
            balloon.showNext = 1;
            if (IsButtonPushed_OK(0)) {
                SNDSePlay(kNextSe, 128, 128);
                advance = true;
            }
        } else {
            advance = true;
        }
        if (advance) {
            // There is always a record to step to, since the end record returned above.
            current++;
            if (!(current->flags & (COMMENT_END | COMMENT_STOP))) {
                pendingExpression = current->expression;
                start_line((current->flags & COMMENT_INSTANT) != 0);
            }
        }
    }
    string.exec();
}

void stClubroomComment::draw() {
    if (balloon.IsClosed()) return;
    if (balloon.IsOpened()) {
        if (prefix != nullptr) {
            char buf[COMMENT_TEXT_SIZE * 2 + 4];
            // Text is drawn only in the open balloon, while the balloon itself is also drawn as it
            // opens and closes.
            std::snprintf(buf, sizeof buf, "%s#=%s", prefix, string.shown);
            balloon.DrawComment(buf);
        } else {
            balloon.DrawComment(string.shown);
        }
    }
    balloon.draw();
}
