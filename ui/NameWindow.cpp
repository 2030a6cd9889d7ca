// The name entry window: key pages, the folding table, the forbidden-word list, cursor moves by
// direction, the input rules, the popups and the drawing.
#include "ui/NameWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file.h"
#include "app/debug.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"

namespace {

// Runs a name entry window: a paged key grid with a set of switch keys, a row of name cells, and
// popups that confirm the result. Call init first, then exec and draw repeatedly, and term at the
// end. exec advances modeSwitch and hands control to one handler, which asks for a change through
// lNextMode. The name is kept as two-byte Shift-JIS codes, one per cell, and is checked against a
// word list with both sides folded to common kana. Layout rows drive both drawing and cursor
// movement, so the keys shown and the keys reached stay in step.
const u16 kPage0[46] = {
    0x82A0, 0x82A2, 0x82A4, 0x82A6, 0x82A8, 0x82A9, 0x82AB, 0x82AD, 0x82AF, 0x82B1,
    0x82B3, 0x82B5, 0x82B7, 0x82B9, 0x82BB, 0x82BD, 0x82BF, 0x82C2, 0x82C4, 0x82C6,
    0x82C8, 0x82C9, 0x82CA, 0x82CB, 0x82CC, 0x82CD, 0x82D0, 0x82D3, 0x82D6, 0x82D9,
    0x82DC, 0x82DD, 0x82DE, 0x82DF, 0x82E0, 0x82E2, 0x82E4, 0x82E6, 0x82E7, 0x82E8,
    0x82E9, 0x82EA, 0x82EB, 0x82ED, 0x82F0, 0x82F1,
};  // あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん
// The 0xFFFF at index 34 is a gap that keeps the key positions level with kPage3, which has 0x8394
// there. A gap is neither drawn nor offered as a cursor target.
const u16 kPage1[37] = {
    0x82AA, 0x82AC, 0x82AE, 0x82B0, 0x82B2, 0x82B4, 0x82B6, 0x82B8, 0x82BA, 0x82BC,
    0x82BE, 0x82C0, 0x82C3, 0x82C5, 0x82C7, 0x82CE, 0x82D1, 0x82D4, 0x82D7, 0x82DA,
    0x82CF, 0x82D2, 0x82D5, 0x82D8, 0x82DB, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7,
    0x82E1, 0x82E3, 0x82E5, 0x82C1, 0xFFFF, 0x815B, 0x8160,
};  // がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉゃゅょっ_ー〜
const u16 kPage2[46] = {
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352,
    0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367,
    0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A,
    0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,
    0x838B, 0x838C, 0x838D, 0x838F, 0x8392, 0x8393,
};  // アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン
const u16 kPage3[37] = {
    0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D,
    0x835F, 0x8361, 0x8364, 0x8366, 0x8368, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B,
    0x8370, 0x8373, 0x8376, 0x8379, 0x837C, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362, 0x8394, 0x815B, 0x8160,
};  // ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォャュョッヴー〜
const u16 kPage4[28] = {
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258,
    0x818F, 0x8148, 0x8149, 0x8195, 0x8193, 0x8145, 0x815E, 0x8196, 0x817B, 0x817C,
    0x8169, 0x816A, 0x83B0, 0x83B6, 0x83A2, 0x83BF, 0x83C0, 0x83C1,
};  // ０１２３４５６７８９￥？！＆％・／＊＋−（）ΣΩΔαβγ
}  // namespace

// In a row the first seven codes are the spellings to match, padded with 0, and the eighth is what
// they fold to; 0x82AA, for example, becomes 0x834A. The eighth also stands among the first seven,
// so folding a folded text changes nothing.
const u16 pNgTbl[46][8] = {
    {0x82A0, 0x8341, 0x8340, 0x829F, 0x0000, 0x0000, 0x0000, 0x8341},  // あアァぁ
    {0x82A2, 0x8343, 0x8342, 0x82A1, 0x0000, 0x0000, 0x0000, 0x8343},  // いイィぃ
    {0x82A4, 0x8345, 0x8344, 0x82A3, 0x8394, 0x0000, 0x0000, 0x8345},  // うウゥぅヴ
    {0x82A6, 0x8347, 0x8346, 0x82A5, 0x0000, 0x0000, 0x0000, 0x8347},  // えエェぇ
    {0x82A8, 0x8349, 0x8348, 0x82A7, 0x82F0, 0x8392, 0x0000, 0x8349},  // おオォぉをヲ
    {0x82A9, 0x834A, 0x8395, 0x834B, 0x82AA, 0x0000, 0x0000, 0x834A},  // かカヵガが
    {0x82AB, 0x834C, 0x834D, 0x82AC, 0x0000, 0x0000, 0x0000, 0x834C},  // きキギぎ
    {0x82AD, 0x834E, 0x834F, 0x82AE, 0x0000, 0x0000, 0x0000, 0x834E},  // くクグぐ
    {0x82AF, 0x8350, 0x8396, 0x8351, 0x82B0, 0x0000, 0x0000, 0x8350},  // けケヶゲげ
    {0x82B1, 0x8352, 0x8353, 0x82B2, 0x0000, 0x0000, 0x0000, 0x8352},  // こコゴご
    {0x82B3, 0x8354, 0x8355, 0x82B4, 0x0000, 0x0000, 0x0000, 0x8354},  // さサザざ
    {0x82B5, 0x8356, 0x8357, 0x82B6, 0x0000, 0x0000, 0x0000, 0x8356},  // しシジじ
    {0x82B7, 0x8358, 0x8359, 0x82B8, 0x0000, 0x0000, 0x0000, 0x8358},  // すスズず
    {0x82B9, 0x835A, 0x835B, 0x82BA, 0x0000, 0x0000, 0x0000, 0x835A},  // せセゼぜ
    {0x82BB, 0x835C, 0x835D, 0x82BC, 0x0000, 0x0000, 0x0000, 0x835C},  // そソゾぞ
    {0x82BD, 0x835E, 0x835F, 0x82BE, 0x0000, 0x0000, 0x0000, 0x835E},  // たタダだ
    {0x82BF, 0x8360, 0x8361, 0x82C0, 0x0000, 0x0000, 0x0000, 0x8360},  // ちチヂぢ
    {0x82C2, 0x8363, 0x8362, 0x82C1, 0x8364, 0x82C3, 0x0000, 0x8363},  // つツッっヅづ
    {0x82C4, 0x8365, 0x8366, 0x82C5, 0x0000, 0x0000, 0x0000, 0x8365},  // てテデで
    {0x82C6, 0x8367, 0x8368, 0x82C7, 0x0000, 0x0000, 0x0000, 0x8367},  // とトドど
    {0x82C8, 0x8369, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8369},  // なナ
    {0x82C9, 0x836A, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x836A},  // にニ
    {0x82CA, 0x836B, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x836B},  // ぬヌ
    {0x82CB, 0x836C, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x836C},  // ねネ
    {0x82CC, 0x836D, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x836D},  // のノ
    {0x82CD, 0x836E, 0x836F, 0x82CE, 0x8370, 0x82CF, 0x0000, 0x836E},  // はハバばパぱ
    {0x82D0, 0x8371, 0x8372, 0x82D1, 0x8373, 0x82D2, 0x0000, 0x8371},  // ひヒビびピぴ
    {0x82D3, 0x8374, 0x8375, 0x82D4, 0x8376, 0x82D5, 0x0000, 0x8374},  // ふフブぶプぷ
    {0x82D6, 0x8377, 0x8378, 0x82D7, 0x8379, 0x82D8, 0x0000, 0x8377},  // へヘベべペぺ
    {0x82D9, 0x837A, 0x837B, 0x82DA, 0x837C, 0x82DB, 0x0000, 0x837A},  // ほホボぼポぽ
    {0x82DC, 0x837D, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x837D},  // まマ
    {0x82DD, 0x837E, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x837E},  // みミ
    {0x82DE, 0x8380, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8380},  // むム
    {0x82DF, 0x8381, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8381},  // めメ
    {0x82E0, 0x8382, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8382},  // もモ
    {0x82E2, 0x8384, 0x8383, 0x82E1, 0x0000, 0x0000, 0x0000, 0x8384},  // やヤャゃ
    {0x82E4, 0x8386, 0x8385, 0x82E3, 0x0000, 0x0000, 0x0000, 0x8386},  // ゆユュゅ
    {0x82E6, 0x8388, 0x8387, 0x82E5, 0x0000, 0x0000, 0x0000, 0x8388},  // よヨョょ
    {0x82E7, 0x8389, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8389},  // らラ
    {0x82E8, 0x838A, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x838A},  // りリ
    {0x82E9, 0x838B, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x838B},  // るル
    {0x82EA, 0x838C, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x838C},  // れレ
    {0x82EB, 0x838D, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x838D},  // ろロ
    {0x82ED, 0x838F, 0x838E, 0x82EC, 0x0000, 0x0000, 0x0000, 0x838F},  // わワヮゎ
    {0x82F1, 0x8393, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8393},  // んン
    {0x815B, 0x817C, 0x8160, 0x0000, 0x0000, 0x0000, 0x0000, 0x817C},  // ー−〜
};

namespace {

constexpr int kLayout = 30522;
constexpr int kCuts = 32525;
constexpr int kNgContainer = 40117;
constexpr int kFrameSet = 1306;
// The position in this list is the texture index a layout row stores in f1, so the order must
// match the layout data.
constexpr int kTexLabels[stNameWindow::kTextures] = {30525, 30526, 30527, 30528, 30529, 32522, 30116, 30117, 30524, 30523};
constexpr u16 kSpace = 0x8140;

// Layout rows.
enum {
    // Pages 0 to 3 share the key rows from ROW_KEYS, up to 46 of them (rows 10 to 55), while page
    // 4 has its own 28 rows from ROW_KEYS4. ROW_COUNT is the smallest row count init accepts
    // without an error.
    ROW_EMBLEM = 3, ROW_KEY = 6, ROW_KEY_CURSOR = 7, ROW_KEY_GLOW = 8, ROW_KEYS = 10, ROW_KEYS4 = 60,
    ROW_CURSOR = 164, ROW_FRAME_FIRST = 165, ROW_FRAME_LAST = 169, ROW_FINISH_OFF = 175, ROW_CELLS = 178,
    ROW_UNDERLINE = 186, ROW_COUNT = 187,
};
// The rows of a switch key lie in runs of kSwitchParts: plain art, cursor art, glow, then one text
// box row. Keys 4 to 6 add the art for the page in use. Key 4 has base 149 and one part, so its
// rows are 149, 150, 151, 152 and 153; key 0 has three parts and its box is row 118.
constexpr int kSwitchBase[stNameWindow::kSwitchKeys] = {109, 129, 119, 139, 149, 154, 159, 56};
constexpr int kSwitchParts[stNameWindow::kSwitchKeys] = {3, 3, 3, 3, 1, 1, 1, 1};
constexpr int kSwitchLabel = 2541;
constexpr int kHelpKeys = 2558, kHelpDigits = 2559, kHelpNg = 2530;

const u16* const kPageTbl[stNameWindow::kPages] = {kPage0, kPage1, kPage2, kPage3, kPage4};
constexpr int kPageKeys[stNameWindow::kPages] = {46, 37, 46, 37, 28};

struct NAME_TEXTS {
    int decide, quit;
};
constexpr NAME_TEXTS kTexts[6] = {{2548, 2549}, {2548, 2550}, {2553, 2552}, {2548, 2550}, {2555, 2557}, {7388, 2551}};

enum { DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT };
// Indexed by the DIR values, as are kOpposite and the strip table in getMoveKeyIdx, so the orders
// must agree.
constexpr u32 kDirBits[4] = {0x800, 0x400, 0x100, 0x200};
constexpr u32 kDirAll = 0xF00;
constexpr int kOpposite[4] = {DIR_DOWN, DIR_UP, DIR_RIGHT, DIR_LEFT};

// The casts stop a byte above 0x7F from sign-extending where char is signed; 0x82 and 0xA0 must
// give 0x82A0.
u16 code_at(const char* s) { return u16((u8(s[0]) << 8) | u8(s[1])); }
void put_code(char* s, u16 c) {
    s[0] = char(c >> 8);
    s[1] = char(c & 0xFF);
}

// The factor 4 makes one pulse last 45 steps. The result runs from 12.8 at angle 0 up to 128, and
// the added 0.1 keeps the glow from vanishing.
f32 blink_alpha(int angle) {
    const f32 s = std::fabs(std::sin(f32(4 * angle) * 3.14159265f / 180.0f)) + 0.1f;
    return 128.0f * (s < 1.0f ? s : 1.0f);
}

// The window animation's position part: where the content goes.
class CFrameCallback : public UtilityKit::CCallBackSpriteAnim {
public:
    explicit CFrameCallback(stNameWindow* w) : win(w) {}
    // Takes the position from a part whose user data has 0 in lRect[0] and converts it from
    // sixteenths, so x 160 gives animX 10. Parts without user data are passed over with 0.
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) override {
        if (ud == nullptr || ud->lRect[0] != 0) return 0;
        win->animX = s32(x / 16);
        win->animY = s32(y / 16);
        return 1;
    }
    stNameWindow* win;
};

}  // namespace

// ---- tables ----------------------------------------------------------------------------------

int stNameWindow::pageKeys(int page) { return page >= 0 && page < kPages ? kPageKeys[page] : 0; }

u16 stNameWindow::pageKey(int page, int key) {
    if (key < 0 || key >= pageKeys(page)) return 0xFFFF;
    return kPageTbl[page][key];
}

u16 stNameWindow::foldChar(u16 code) {
    for (const auto& r : pNgTbl)
        for (int i = 0; i < 7; i++)
            if (r[i] != 0 && r[i] == code) return r[7];
    return code;
}

// Works in place, since a two-byte code folds to another two-byte code and the length stays. A
// lead byte right before the terminator is stepped over as one byte, so the zero isn't swallowed.
void stNameWindow::foldWord(char* w) {
    for (int i = 0; w[i] != 0;) {
        if (isZenkaku(u8(w[i])) && w[i + 1] != 0) {
            put_code(w + i, foldChar(code_at(w + i)));
            i += 2;
        } else {
            i++;
        }
    }
}

// The returned array points into blk, whose words are folded in place, so the block must outlive
// the list. An empty list gives null with count 0.
char** stNameWindow::loadNgWords(void* blk, u32 size, int n, s32* count) {
    u8* base = static_cast<u8*>(blk);
    const u32 num = DCCountChecked(blk, size, n, 0);
    auto* list = reinterpret_cast<be<u32>*>(DCSectionChecked(blk, size, n, 0, 4, num));
    const u32 first = klvAddr(base);
    // An address has to lie inside the block and find a zero before the block ends, because the
    // folding and later strlen run up to that zero. In a block of 0x200 bytes a word at offset
    // 0x1F0 has 16 bytes left for it.
    for (u32 i = 0; i < num; i++) {
        const u32 a = list[i];
        if (a < first || a - first >= size || std::memchr(base + (a - first), 0, size - (a - first)) == nullptr)
            app_err_prt("ng word list broken : container=%d word %u\n", n, i);
    }
    // the list is read as host pointers from here on: rewrite it in place into a pool array
    char** words = num > 0 ? static_cast<char**>(MEMAlloc(num * sizeof(char*), 8, MEMAREA_GWORK, 30)) : nullptr;
    if (num > 0 && words == nullptr) app_err_prt("ng word list : no memory (%u words)\n", num);
    for (u32 i = 0; i < num; i++) {
        words[i] = klvPtr<char>(list[i]);
        foldWord(words[i]);
    }
    *count = s32(num);
    return words;
}

// ---- set-up ----------------------------------------------------------------------------------

const STRUC_LAYOUT* stNameWindow::row(int r) const {
    // Gives null while no layout is loaded or when r is outside it; put_row takes a null row as
    // nothing to draw.
    return layout != nullptr && r >= 0 && u32(r) < layoutRows ? &layout[r] : nullptr;
}

// Builds a fresh window without releasing an earlier one, so term must run before init is called
// again. Input stays off until inputOn is set, and the running mode starts at -1 with M_INPUT
// requested.
void stNameWindow::init(MODE mode, const char* nm, int async) {
    modeSwitch = UtilityKit::CModeSwitch{};
    modeSwitch.lNextMode = M_INPUT;
    modeSwitch.lMode = modeSwitch.lPrevMode = -1;
    layout = nullptr;
    cuts = nullptr;
    for (s32& p : texPage) p = -1;
    user = 0;
    popup = nullptr;
    nameMode = mode;
    ot = 0;
    offsetX = offsetY = 0;
    inputOn = 0;
    helpId = kHelpDigits;
    asyncLoad = async ? 1 : 0;
    cells = kCells;
    winAnm = -1;
    animX = animY = 0;
    blinkAngle = 0;
    layoutRows = 0;
    frameCtrl = new UtilityKit::CSpriteAnimCtrl;
    CSprAnim* spr = new CSprAnim;
    spr->SSA_alloc(1);
    SSALoadSet2(spr, 0, kFrameSet);
    frameCtrl->setSppAddr(spr);
    frameCb = new CFrameCallback(this);
    frameCtrl->setCallBackClass(frameCb);
    frameCtrl->setPos(0, 0);
    setName(nm);
    u32 size = 0;
    void* blk = DCLoad(kNgContainer, s8(255), &size);
    ngWords = loadNgWords(blk, size, kNgContainer, &ngCount);
    layout = LOLoad(kLayout, &layoutRows);
    if (layoutRows < u32(ROW_COUNT)) app_err_prt("name window layout %d has %u rows\n", kLayout, layoutRows);
    TCLoad(kCuts, &cuts, nullptr);
    // With async set the pages stay at -1 until asyncRegistLoad fills the same slots.
    if (!async)
        for (int i = 0; i < kTextures; i++) texPage[i] = MenuTEXLoad_Alloc(kTexLabels[i]);
}

void stNameWindow::asyncRegistLoad() {
    for (int i = 0; i < kTextures; i++) texPage[i] = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(kTexLabels[i], -1);
}

// Fills the cells with two-byte characters, drops one-byte ones and pads with full-width spaces,
// so every cell holds a code. Null acts as an empty name. A one-byte letter followed by two
// full-width characters uses two cells and leaves the cursor on cell 2. The keyboard returns to
// page 0 with the cursor on switch key 4.
void stNameWindow::setName(const char* nm) {
    int n = 0;
    for (int i = 0; nm != nullptr && nm[i] != 0 && n < kCells;) {
        if (isZenkaku(u8(nm[i])) && nm[i + 1] != 0) {
            name[2 * n] = nm[i];
            name[2 * n + 1] = nm[i + 1];
            n++;
            i += 2;
        } else {
            i++;  // a one-byte character has no cell
        }
    }
    const int len = n;
    for (; n < kCells; n++) put_code(name + 2 * n, kSpace);
    name[2 * kCells] = 0;
    cursorPos = len > 7 ? 7 : len;
    switchCursor = 4;
    keyboard = 0;
    keyCursor = -1;
}

void stNameWindow::reset() {
    modeSwitch = UtilityKit::CModeSwitch{};
    modeSwitch.lNextMode = M_INPUT;
    modeSwitch.lMode = modeSwitch.lPrevMode = -1;
    inputOn = 0;
}

// Value -1 means no window animation: exec stops updating the frame and draw places the content by
// offsetX and offsetY. Otherwise 0 plays animation 0 forwards and 2 plays it backwards.
void stNameWindow::setWindowAnm(int anm) {
    winAnm = anm;
    if (anm == -1) return;
    // the frame has one animation: the decided close runs it backwards as the cancelled one does
    const CSprAnim* spr = frameCtrl->getSppAddr();
    if (anm == 2 || (anm == 1 && (spr == nullptr || spr->sSlotNum < 2)))
        frameCtrl->setAnm(0, false, true);
    else
        frameCtrl->setAnm(anm, false, false);
}

bool stNameWindow::isWindowAnmEnd() const { return winAnm == -1 || frameCtrl->isAnmEnd(); }

// The controller is deleted before the callback it was given, so it doesn't outlive it. Clearing
// the pointers lets a second call do nothing.
void stNameWindow::term() {
    delete popup;
    popup = nullptr;
    if (frameCtrl != nullptr) {
        frameCtrl->rel();
        delete frameCtrl;
        frameCtrl = nullptr;
    }
    delete frameCb;
    frameCb = nullptr;
}

// Cuts the trailing spaces off name itself by writing a zero, so the result is the window's own
// buffer and lasts as long as the window. Three characters give end 6, a zero at name[6] and the
// cursor on cell 3. Null is returned when getResult reports no result.
const char* stNameWindow::getResultString() {
    if (!getResult()) return nullptr;
    int end = int(std::strlen(name));
    while (end >= 2 && code_at(name + end - 2) == kSpace) end -= 2;
    name[end] = 0;
    cursorPos = end > 15 ? 7 : end / 2;
    return name;
}

int stNameWindow::getHelpStrID() {
    const int m = modeSwitch.lMode;
    if (m == M_FINISHED) return helpId;
    if (popup != nullptr) return helpId = (m == M_NGWORD ? kHelpNg : kHelpDigits);
    return helpId = (keyboard == 4 ? kHelpDigits : kHelpKeys);
}

// ---- name cells ------------------------------------------------------------------------------

bool stNameWindow::cellBlank(int c) const {
    return name[2 * c] == 0 || code_at(name + 2 * c) == kSpace;
}

bool stNameWindow::nameBlank() const {
    if (name[0] == 0) return true;
    for (int c = 0; c < kCells && name[2 * c] != 0; c++)
        if (!cellBlank(c)) return false;
    return true;
}

// The name may end early after getResultString. Writing over its zero would join the text to stale
// bytes, so the zero moves one cell on: for cell 3 from name[6] to name[8]. For the last cell that
// is the closing byte at name[2 * kCells].
void stNameWindow::setCell(int c, u16 code) {
    const bool terminator = name[2 * c] == 0;
    put_code(name + 2 * c, code);
    if (terminator) name[2 * c + 2] = 0;
}

void stNameWindow::advanceCell() {
    if (cursorPos >= kCells - 1) return;
    cursorPos++;
    // A cell past the end becomes a space, so the text stays unbroken up to the cursor.
    if (name[2 * cursorPos] == 0) setCell(cursorPos, kSpace);
}

// Tests a copy, so the name keeps its spelling. At a character start it copies as many bytes as
// the listed word has, folds them and compares, so a typed 0x82AA matches a word that holds
// 0x834A.
bool stNameWindow::isNgWord(const char* nm) {
    static char buf[256];
    if (nm != buf) std::snprintf(buf, sizeof buf, "%s", nm != nullptr ? nm : "");
    int len = int(std::strlen(buf));
    while (len >= 2 && code_at(buf + len - 2) == kSpace) len -= 2;
    buf[len] = 0;
    char piece[256];
    // a word is looked for at character starts only, never across two characters
    for (int i = 0; i < len; i += isZenkaku(u8(buf[i])) && i + 1 < len ? 2 : 1) {
        for (int k = 0; k < ngCount; k++) {
            const char* w = ngWords[k];
            const int wl = int(std::strlen(w));
            // An empty word would match anywhere, and the length test keeps memcpy inside the text
            // that is left.
            if (wl == 0 || wl > len - i) continue;
            std::memcpy(piece, buf + i, wl);
            piece[wl] = 0;
            foldWord(piece);
            if (std::memcmp(piece, w, wl) == 0) {
                cprintf("ng %s\n", w);
                return true;
            }
        }
    }
    return false;
}

// ---- cursor moves ----------------------------------------------------------------------------

bool stNameWindow::getMoveKeyIdx(int sw, int key, int page, int dir, int* outKey, int* outSwitch, bool wrap) const {
    // Looks along a strip 30 wide and 600 long from the centre of the current key and picks the
    // candidate nearest by centre. From centre (200, 100), DIR_RIGHT tests x 200, y 85, width 600,
    // height 30. With wrap set the farthest wins instead. One output gets an index and the other
    // -1; when nothing is found both are left as they were.
    const int keyRow0 = page == 4 ? ROW_KEYS4 : ROW_KEYS;
    const STRUC_LAYOUT* cur = sw >= 0 ? row(kSwitchBase[sw] + 3 * kSwitchParts[sw]) : row(keyRow0 + key);
    if (cur == nullptr) return false;
    const int cx = cur->x + cur->dw / 2, cy = cur->y + cur->dh / 2;
    static const int strip[4][4] = {{-15, -600, 15, 0}, {-15, 0, 15, 600}, {-600, -15, 0, 15}, {0, -15, 600, 15}};
    const int* s = strip[dir];
    const int sx = cx + s[0], sy = cy + s[1], sw2 = s[2] - s[0], sh = s[3] - s[1];
    const bool vertical = dir == DIR_UP || dir == DIR_DOWN;
    auto dist = [&](const STRUC_LAYOUT* r) {
        const int d = vertical ? (r->y + r->dh / 2 - cy) : (r->x + r->dw / 2 - cx);
        return s64(d) * d;
    };
    auto better = [&](s64 d, s64 best) { return wrap ? d > best : d < best; };
    int bestKey = -1, bestSw = -1;
    s64 dKey = 0, dSw = 0;
    for (int k = 0; k < pageKeys(page); k++) {
        if ((sw < 0 && k == key) || pageKey(page, k) == 0xFFFF) continue;
        const STRUC_LAYOUT* r = row(keyRow0 + k);
        if (r == nullptr || !UtilityKit::isRectTest(sx, sy, sw2, sh, r->x, r->y, r->dw, r->dh)) continue;
        const s64 d = dist(r);
        if (bestKey < 0 || better(d, dKey)) bestKey = k, dKey = d;
    }
    for (int i = 0; i < kSwitchKeys; i++) {
        // Switch key 7 isn't drawn on page 4, so it must not be a target there either.
        if (i == sw || (i == 7 && page == 4)) continue;
        const STRUC_LAYOUT* r = row(kSwitchBase[i] + 3 * kSwitchParts[i]);
        if (r == nullptr || !UtilityKit::isRectTest(sx, sy, sw2, sh, r->x, r->y, r->dw, r->dh)) continue;
        const s64 d = dist(r);
        if (bestSw < 0 || better(d, dSw)) bestSw = i, dSw = d;
    }
    if (bestSw >= 0 && (bestKey < 0 || better(dSw, dKey))) {
        *outSwitch = bestSw;
        *outKey = -1;
        return true;
    }
    if (bestKey >= 0) {
        *outKey = bestKey;
        *outSwitch = -1;
        return true;
    }
    return false;
}

void stNameWindow::moveCursor(int key, int sw) {
    keyCursor = key;
    switchCursor = sw;
}

// ---- input -----------------------------------------------------------------------------------

void stNameWindow::finishKey() {
    // A name of blanks is refused with the error sound and the mode stays. The word check is
    // skipped for MODE_OPTION.
    if (nameBlank()) {
        SNDSeSysBAD(-1);
        return;
    }
    SNDSeSysOK(-1);
    modeSwitch.lNextMode = (nameMode != MODE_OPTION && isNgWord(name)) ? M_NGWORD : M_DECIDE;
}

void stNameWindow::execNameInput() {
    if (!inputOn) return;
    blinkAngle++;
    // Angle 22 makes blink_alpha use 88 degrees, close to full brightness, so the cursor stays lit
    // while a direction is held.
    if (UtilityKit::isPad(0, kDirAll, UtilityKit::PADSTATE_HOLD)) blinkAngle = 22;
    if (blinkAngle >= 360) blinkAngle -= 360;
    // One direction is handled per call, the first repeating one in DIR order. If nothing lies
    // that way, the opposite strip is searched for its farthest key, which wraps the cursor: right
    // from the end of a line goes back towards its start.
    for (int d = 0; d < 4; d++) {
        if (!UtilityKit::isPad(0, int(kDirBits[d]), UtilityKit::PADSTATE_REP)) continue;
        int k = -1, s = -1;
        if (getMoveKeyIdx(switchCursor, keyCursor, keyboard, d, &k, &s, false) ||
            getMoveKeyIdx(switchCursor, keyCursor, keyboard, kOpposite[d], &k, &s, true)) {
            moveCursor(k, s);
            SNDSeSysCLICK(-1);
        }
        break;
    }
    if (UtilityKit::isPad(0, 0x2000, UtilityKit::PADSTATE_TRG)) {
        finishKey();
        return;
    }
    if (UtilityKit::isPad(0, 0x1000, UtilityKit::PADSTATE_TRG)) {
        modeSwitch.lNextMode = M_QUIT;
        SNDSeSysCANCEL(-1);
    } else if (IsButtonPushed_Setting(0) && keyboard != 4) {
        keyboard ^= 1;
        SNDSePlay(255, 128, 128);
        // The paired page can be shorter or have a gap at this index: key 40 of page 0 has no
        // match in the 37 keys of page 1, so the cursor goes to 36.
        if (keyCursor >= 0 && pageKey(keyboard, keyCursor) == 0xFFFF) keyCursor = pageKeys(keyboard) - 1;
    } else if (IsButtonPushed_Cancel(user)) {
        // Cancel acts as a backspace: with the cursor on cell 2 it steps to cell 1 and blanks it.
        // A filled last cell is blanked in place, because typing there leaves the cursor on it. On
        // an empty first cell it asks to quit.
        if (cursorPos == 0 && cellBlank(0)) {
            modeSwitch.lNextMode = M_QUIT;
        } else if (cursorPos == kCells - 1 && !cellBlank(cursorPos)) {
            setCell(cursorPos, kSpace);
        } else {
            if (cursorPos > 0) cursorPos--;
            setCell(cursorPos, kSpace);
        }
        SNDSeSysCANCEL(-1);
    } else if (IsButtonPushed_OK(user) && switchCursor >= 0) {
        switch (switchCursor) {
        case 0:
            if (cursorPos > 0) {
                cursorPos--;
                SNDSePlay(257, 128, 128);
            } else {
                SNDSeSysBAD(-1);
            }
            break;
        case 1:
            if (cursorPos < kCells - 1) {
                advanceCell();
                SNDSePlay(257, 128, 128);
            } else {
                SNDSeSysBAD(-1);
            }
            break;
        case 2:
            SNDSeSysOK(-1);
            modeSwitch.lNextMode = M_QUIT;
            break;
        case 3: finishKey(); break;
        case 4:
        case 5:
        case 6: {
            // Switch keys 4, 5 and 6 give pages 0, 2 and 4, so from page 1 key 4 leads back to
            // page 0.
            const int page = 2 * (switchCursor - 4);
            if (keyboard == page) {
                SNDSeSysBAD(-1);
            } else {
                keyboard = page;
                SNDSeSysOK(-1);
            }
            break;
        }
        case 7:
            if (keyboard != 4) keyboard ^= 1;
            SNDSePlay(255, 128, 128);
            break;
        default: break;
        }
    } else if (keyCursor >= 0 && pageKey(keyboard, keyCursor) != 0xFFFF && IsButtonPushed_OK(user)) {
        setCell(cursorPos, pageKey(keyboard, keyCursor));
        // This test must come before advanceCell: afterwards, filling the last cell but one would
        // also look like a full row and send the cursor to the finish key.
        if (!nameBlank() && cursorPos == kCells - 1) moveCursor(-1, 3);
        advanceCell();
        SNDSeSysOK(-1);
    }
}

// ---- popups ----------------------------------------------------------------------------------

void stNameWindow::openPopup(int text, int cursor) {
    // Item 0 carries the message, and ids 1 and 2 are the choices; the callers take id 1 as
    // consent and other non-zero ids as a return to input.
    popup = new cPopup;
    popup->alloc(4, ot + 7);
    popup->add_item(0, text, 0);
    popup->add_item(1, 2528, POPUP_CHOICE);
    popup->add_item(2, 2529, POPUP_CHOICE);
    popup->open(cursor, 0);
}

// The decided id once the popup has closed (0 while open), the popup deleted.
int stNameWindow::runPopup() {
    const int r = popup->exec(user);
    if (r == 0) return 0;
    const int id = r > 0 ? popup->nDecideId : -1000;
    delete popup;
    popup = nullptr;
    return id;
}

void stNameWindow::execPopUp() {
    // Testing lCount for 0 limits opening to the start of the mode; a popup found gone later sends
    // the window back to input instead of being opened again.
    if (modeSwitch.lCount == 0 && popup == nullptr) openPopup(kTexts[nameMode].decide, 0);
    if (app_wk.flag & APPF_MCHG) {
        // the window is about to go with its program
        delete popup;
        popup = nullptr;
        return;
    }
    if (popup == nullptr) {
        modeSwitch.lNextMode = M_INPUT;
        return;
    }
    const int id = runPopup();
    if (id == 1) modeSwitch.lNextMode = M_FINISHED;
    else if (id != 0) modeSwitch.lNextMode = M_INPUT;
}

// Consent ends in M_FINISHED just as in execPopUp, so that mode alone doesn't tell a decided name
// from a quit one. The popup opens with cursor 1 where execPopUp passes 0.
void stNameWindow::execCancelPopUp() {
    if (modeSwitch.lCount == 0 && popup == nullptr) openPopup(kTexts[nameMode].quit, 1);
    if (popup == nullptr) {
        modeSwitch.lNextMode = M_INPUT;
        return;
    }
    const int id = runPopup();
    if (id == 1) modeSwitch.lNextMode = M_FINISHED;
    else if (id != 0) modeSwitch.lNextMode = M_INPUT;
}

void stNameWindow::execNgPopUp() {
    if (modeSwitch.lCount == 0 && popup == nullptr) {
        // Besides clearing the refused name, this resets the keyboard page and both cursors, so
        // input starts over once the single choice closes the popup.
        setName("");
        popup = new cPopup;
        popup->alloc(4, ot + 7);
        popup->add_item(0, 2554, 0);
        popup->add_item(1, 2528, POPUP_CHOICE);
        popup->open(0, POPUP_NO_CANCEL);
    }
    if (popup == nullptr || runPopup() != 0) modeSwitch.lNextMode = M_INPUT;
}

// A handler asks for a new mode after the switch has already read lMode, so the request can't
// alter this call's result. The value 1 is returned while the mode is M_FINISHED.
int stNameWindow::exec() {
    if (winAnm != -1) frameCtrl->update(false);
    modeSwitch.update();
    switch (modeSwitch.lMode) {
    case M_INPUT: execNameInput(); break;
    case M_DECIDE: execPopUp(); break;
    case M_QUIT: execCancelPopUp(); break;
    case M_NGWORD: execNgPopUp(); break;
    case M_FINISHED: return 1;
    default: break;
    }
    return 0;
}

// ---- drawing ---------------------------------------------------------------------------------

namespace {

// The picture of `img` at (x, y).
void put_row(const STRUC_LAYOUT* img, const s32* pages, int x, int y, int layer, int alpha = -1, u32 semi = 0) {
    // f1 selects the texture page, and a row with an index outside the list is skipped. A negative
    // alpha keeps the layout's colour; otherwise alpha replaces the top byte.
    if (img == nullptr) return;
    const int page = img->f1;
    if (page < 0 || page >= stNameWindow::kTextures) return;
    PRIM_SPR p{};
    make_sprt_layout(img, &p, 32, x, y, 1.0f);
    p.tex = s16(pages[page]);
    p.layer = s16(layer);
    if (alpha >= 0) p.col = (p.col & 0x00FFFFFFu) | (u32(alpha) << 24);
    if (semi) p.attr = (p.attr & ~u32(SPR_SEMI1 | SPR_SEMI2 | SPR_SEMI3 | SPR_SEMI6)) | semi;
    klvSetSprt(&p);
}

}  // namespace

void stNameWindow::drawOther(int x, int y) {
    for (int r = ROW_FRAME_LAST; r >= ROW_FRAME_FIRST; r--) put_row(row(r), texPage, row(r)->x + x, row(r)->y + y, ot + 1);
    if ((nameMode == MODE_TEAM || nameMode == MODE_TUTORIAL) && cuts != nullptr) {
        const int emblem = s16(g_Savedata_Usr.emblem);
        const STRUC_LAYOUT* r = row(ROW_EMBLEM);
        // Emblem numbers start at 1, so emblem 5 uses cuts[4], and 0 draws none.
        if (emblem > 0 && r != nullptr && r->f1 >= 0 && r->f1 < kTextures) {
            PRIM_SPR p{};
            make_sprt_layout(r, &p, 32, r->x + x, r->y + y, 1.0f);
            set_tcut_to_uv(&cuts[emblem - 1], &p, 0);
            p.tex = s16(texPage[r->f1]);
            p.layer = s16(ot + 2);
            klvSetSprt(&p);
        }
    }
    // Queued after the emblem in the same layer, so these rows lie beneath it.
    for (int r = 0; r < 3; r++) put_row(row(r), texPage, row(r)->x + x, row(r)->y + y, ot + 2);
}

void stNameWindow::drawKeyBord(int x, int y) {
    const int r0 = keyboard == 4 ? ROW_KEYS4 : ROW_KEYS;
    const int alpha = int(blink_alpha(blinkAngle));
    for (int k = 0; k < pageKeys(keyboard); k++) {
        const u16 code = pageKey(keyboard, k);
        if (code == 0xFFFF) continue;
        const STRUC_LAYOUT* r = row(r0 + k);
        if (r == nullptr) continue;
        char text[32];
        std::snprintf(text, sizeof text, "#Q10#I1#x24#z100%c%c", char(code >> 8), char(code & 0xFF));
        disp_zenRect_ot(text, UtilityKit::PartTextX(r->x + x) + 1, r->y + y, r->dw, 100, ot + 4);
        // within a layer the sprite queued first lies on top: the cursor's key before the plain one
        if (k == keyCursor) {
            put_row(row(ROW_KEY_CURSOR), texPage, r->x + x, r->y + y, ot + 3);
            if (popup == nullptr) put_row(row(ROW_KEY_GLOW), texPage, r->x + x, r->y + y, ot + 2, alpha, SPR_SEMI2);
        }
        put_row(row(ROW_KEY), texPage, r->x + x, r->y + y, ot + 3);
    }
}

void stNameWindow::drawSwitchKey(int x, int y) {
    const int alpha = int(blink_alpha(blinkAngle));
    for (int i = 0; i < kSwitchKeys; i++) {
        if (i == 7 && keyboard == 4) continue;
        const int base = kSwitchBase[i], parts = kSwitchParts[i];
        int art = base;
        if (i == switchCursor) art = base + parts;
        // Set after the cursor art, so the page in use keeps its mark even under the cursor.
        // Halving maps pages 0 and 1 to key 4, 2 and 3 to key 5, and 4 to key 6.
        if (i >= 4 && i <= 6 && keyboard / 2 == i - 4) art = base + 4 * parts;
        for (int p = 0; p < parts; p++) {
            int r = art + p;
            if (i == 3 && nameBlank()) r = ROW_FINISH_OFF;
            // The art row changes with the state but the place comes from the plain rows, so a key
            // doesn't shift.
            put_row(row(r), texPage, row(base + p)->x + x, row(base + p)->y + y, ot + 3);
        }
        const STRUC_LAYOUT* box = row(base + 3 * parts);
        if (i < 7 && box != nullptr) {
            char text[300];
            std::snprintf(text, sizeof text, "#Q10#I1%s", MESSGet(1, kSwitchLabel + i));
            disp_zenRect_ot(text, UtilityKit::PartTextX(box->x + x), box->y + y + 6, box->dw, 100, ot + 4);
        }
        if (i == switchCursor && popup == nullptr) {
            const int hi = i == 7 ? base + parts : base + 2 * parts;
            const int n = i == 7 ? 1 : parts;
            for (int p = 0; p < n; p++)
                put_row(row(hi + p), texPage, row(base + p)->x + x, row(base + p)->y + y, ot + 2, alpha, SPR_SEMI2);
        }
    }
}

void stNameWindow::drawName(int x, int y) {
    const STRUC_LAYOUT* first = row(ROW_CELLS);
    for (int c = 0; c < kCells; c++) {
        const STRUC_LAYOUT* r = row(ROW_CELLS + c);
        if (r == nullptr || first == nullptr) continue;
        if (name[2 * c] != 0 && !cellBlank(c)) {
            char text[32];
            std::snprintf(text, sizeof text, "#z133#Q10#I1%c%c", name[2 * c], name[2 * c + 1]);
            disp_zenRect_ot(text, UtilityKit::PartTextX(r->x + x), r->y + y + 3, r->dw, 100, ot + 5);
        }
        const STRUC_LAYOUT* u = row(ROW_UNDERLINE);
        // One underline row and one cursor row serve all cells, shifted by the cell's distance
        // from the first: with the first cell at 100, a cell at 148 moves a row at 98 to 146.
        put_row(u, texPage, u->x + (r->x - first->x) + x, u->y + y, ot + 4);
        if (c == cursorPos) {
            const STRUC_LAYOUT* k = row(ROW_CURSOR);
            put_row(k, texPage, k->x + (r->x - first->x) + x, k->y + y, ot + 4, int(blink_alpha(blinkAngle)));
        }
    }
}

void stNameWindow::draw() {
    if (layout == nullptr) return;
    int x = offsetX, y = offsetY;
    if (winAnm != -1) {
        frameCtrl->setOt(ot);
        frameCtrl->draw();
        // Read after the frame is drawn, so a position that CFrameCallback writes during that draw
        // counts in the same frame.
        x = animX;
        y = animY;
    }
    drawOther(x, y);
    drawKeyBord(x, y);
    drawSwitchKey(x, y);
    drawName(x, y);
    if (popup != nullptr) popup->draw();
}
