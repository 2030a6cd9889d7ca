// Club-room comment scripts: arrays of COMMENT_DATA records (labels, flags, the speaking actor's
// expression, a message per speaker) played in a speech balloon with typewriter text.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"
#include "ui/ClubroomUI.h"
#include "ui/UtilityKit.h"

class ClubroomActor;

struct COMMENT_DATA {
    be<u32> label;       // address of a zero-terminated label (relocated), or 0
    be<u32> flags;
    be<s32> expression;  // talk request: 2 -> 2, 3 -> 1, 4 -> 3, other -> 0
    be<s32> message[9];  // message id per speaker
};
static_assert(sizeof(COMMENT_DATA) == 48);

enum : u32 {
    COMMENT_END = 0x1,
    COMMENT_STOP = 0x2,
    COMMENT_INSTANT = 0x4,  // shown at once, passes on by itself
    COMMENT_HOLD = 0x8,     // holds once shown
};

constexpr int COMMENT_TEXT_SIZE = 512;

// The array of comment container n, loaded into the work pool; fatal when the array, a label or
// the end record lies outside the container.
COMMENT_DATA* ClubroomComment_Load(int n);
// The same check over a relocated block of `size` bytes.
COMMENT_DATA* ClubroomComment_Check(void* blk, u32 size, int n);

// Writes `fmt` with up to three arguments (%d takes a number, %s a text) into out[512]; a longer
// line is cut before the character that does not fit, with a console line.
struct COMMENT_ARG {
    s32 num;
    const char* text;
};
void ClubroomComment_Format(char* out, const char* fmt, const COMMENT_ARG* args, int nargs);

struct stClubroomCommentString {
    char source[COMMENT_TEXT_SIZE];
    char shown[COMMENT_TEXT_SIZE];
    s16 length;
    s16 shownCount;
    s32 timer;
    s32 interval;

    void init(short frames);
    void SetString(const char* text, bool instant);
    void ClearString() { SetString(nullptr, false); }
    void exec();
    const char* Inst();
    void term() {}
    bool IsTyping() const { return shownCount < length; }
    void _Increment();
};

struct stClubroomComment {
    s16 ot;
    UtilityKit::CModeSwitch mode;
    s32 speaker;
    char* prefix;
    COMMENT_ARG arg[3];
    stClubroomCommentString string;
    stClubroomBalloon balloon;
    COMMENT_DATA* script;
    COMMENT_DATA* current;
    ClubroomActor* actor;
    s32 pendingExpression;

    void init(short ot);
    void regist() { balloon.regist(); }
    void registAsync() { balloon.registAsync(); }
    void term() { balloon.term(); }
    void SetScript(COMMENT_DATA* data);
    void SetActor(ClubroomActor* a);
    ClubroomActor* GetActor() const { return actor; }
    void Open(long shape, bool instant);
    void Close(bool instant);
    bool IsOpened() const { return balloon.IsOpened(); }
    bool IsClosed() const { return balloon.IsClosed(); }
    bool JumpName(const char* label, long n);
    COMMENT_DATA* getActiveCommentData() const { return current; }
    void exec();
    void draw();

private:
    bool _JumpComment(const char* label, long n);
    void start_line(bool instant);
    void hand_expression();
};
