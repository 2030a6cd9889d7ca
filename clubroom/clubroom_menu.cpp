// Club room menus: the special training's kind and level, and the name sorting service.
#include "clubroom/clubroom.h"

#include <cstring>

#include "app/mess.h"
#include "app/savedata.h"

int NSClubroomMenu::TokkunGetKind() { return 0; }
int NSClubroomMenu::TokkunGetLevel() { return 0; }

// ---- Name sorting ----

int NSClubroomMenu::CnvKatakanaToHiragana(const char* src, char* dst, bool* converted) {
    const u8 c0 = u8(src[0]);
    if (converted != nullptr) *converted = false;
    if (c0 < 0x80 || (c0 >= 0xA0 && c0 <= 0xDF)) {
        dst[0] = char(c0);
        return 1;
    }
    u8 a = c0, b = u8(src[1]);
    if (a == 0x83 && b >= 0x40 && b <= 0x93 && b != 0x7F) {
        b = u8(b < 0x7F ? b + 0x5F : b + 0x5E);
        a = 0x82;
        if (converted != nullptr) *converted = true;
    }
    // voiced and half-voiced kana fold onto their plain kana; the small tsu keeps its place
    if (a == 0x82 || a == 0x83) {
        if (b >= 0xA9 && b <= 0xC0) {
            if ((b & 1) == 0) b--;
        } else if (b >= 0xC1 && b <= 0xC7) {
            if (b != 0xC1 && (b & 1) != 0) b--;
        } else if (b >= 0xCD && b <= 0xDB) {
            b = u8(b - (b - 0xCD) % 3);
        }
    }
    dst[0] = char(a);
    dst[1] = char(b);
    return 2;
}

// A lead byte whose second byte is the terminator ends the string there.
void NSClubroomMenu::CnvKatakanaToHiraganaString(const char* src, char* dst, int dstSize) {
    if (dst == nullptr || dstSize <= 0) return;
    int n = 0;
    for (const char* s = src; s != nullptr && *s != 0;) {
        const u8 c0 = u8(*s);
        const int len = c0 < 0x80 || (c0 >= 0xA0 && c0 <= 0xDF) ? 1 : 2;
        if ((len == 2 && s[1] == 0) || n + len > dstSize - 1) break;
        s += CnvKatakanaToHiragana(s, dst + n, nullptr);
        n += len;
    }
    dst[n] = 0;
}

const char* NSClubroomMenu::PlayerReading(long id) {
    if (id < 1 || id > 411) return "";
    const char* s = MESSGet(1, kPlayerReadingMess + int(id));
    return s != nullptr ? s : "";
}

int NSClubroomMenu::CmpPlayer_SortID(long a, long b) {
    if (a == b) return 0;
    const char* ra = PlayerReading(a);
    const char* rb = PlayerReading(b);
    char ha[kReadingBuf], hb[kReadingBuf];
    CnvKatakanaToHiraganaString(ra, ha, kReadingBuf);
    CnvKatakanaToHiraganaString(rb, hb, kReadingBuf);
    if (const int c = std::strcmp(ha, hb)) return c;
    if (const int c = std::strcmp(ra, rb)) return c;
    return a < b ? -1 : 1;
}
