// The texts the online screens build: numbers put into a message by a formatter that reads only
// what it is given, and names from friends and the service made plain before they are drawn.
#include <cstring>

#include "app/mess.h"
#include "wifi/MenuWiFi.h"

namespace {

bool lead_byte(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Appends within `size`, never splitting a two-byte character.
struct Out {
    char* out;
    u32 size;
    u32 n = 0;
    bool full = false;
    void put(const char* s, u32 len) {
        if (full) return;
        if (n + len + 1 > size) {
            full = true;
            return;
        }
        std::memcpy(out + n, s, len);
        n += len;
    }
    void end() { out[n] = 0; }
};

}  // namespace

void MenuWiFi_FormatValues(char* out, u32 size, const char* format, const s32* values, int count) {
    if (size == 0) return;
    Out o{out, size};
    int next = 0;
    for (const char* p = format ? format : ""; *p && !o.full;) {
        const u8 c = u8(*p);
        if (lead_byte(c)) {
            if (p[1] == 0) break;  // a character cut at the end is left out
            o.put(p, 2);
            p += 2;
            continue;
        }
        if (c != '%') {
            o.put(p, 1);
            p++;
            continue;
        }
        if (p[1] == '%') {
            o.put("%", 1);
            p += 2;
            continue;
        }
        // %d, %Nd, %0Nd with N of one or two digits
        const char* q = p + 1;
        const bool zero = *q == '0';
        if (zero) q++;
        int width = 0, digits = 0;
        while (digits < 2 && *q >= '0' && *q <= '9') width = width * 10 + (*q - '0'), q++, digits++;
        if (*q != 'd') {
            o.put(p, 1);
            p++;
            continue;
        }
        const s64 v = next < count && values ? values[next] : 0;
        next++;
        char num[24];
        int len = 0;
        u64 m = v < 0 ? u64(-v) : u64(v);
        do num[len++] = char('0' + m % 10), m /= 10;
        while (m != 0);
        char field[128];  // a width of 99 at most, a sign and 20 digits
        int f = 0;
        const int pad = width > len + (v < 0 ? 1 : 0) ? width - len - (v < 0 ? 1 : 0) : 0;
        if (!zero)
            for (int i = 0; i < pad; i++) field[f++] = ' ';
        if (v < 0) field[f++] = '-';
        if (zero)
            for (int i = 0; i < pad; i++) field[f++] = '0';
        while (len > 0) field[f++] = num[--len];
        o.put(field, u32(f));
        p = q + 1;
    }
    o.end();
}

void MenuWiFi_NameText(char* out, u32 size, const char* prefix, const char* name, u32 length) {
    if (size == 0) return;
    Out o{out, size};
    if (prefix) o.put(prefix, u32(std::strlen(prefix)));
    for (u32 i = 0; name && i < length && name[i] && !o.full;) {
        const u8 c = u8(name[i]);
        if (lead_byte(c)) {
            if (i + 1 >= length || name[i + 1] == 0) break;
            o.put(name + i, 2);
            i += 2;
            continue;
        }
        const char plain = c == '#' || c < 0x20 ? ' ' : char(c);
        o.put(&plain, 1);
        i++;
    }
    o.end();
}

void MenuWiFi_ValueText(char* out, u32 size, const char* prefix, int message, const s32* values, int count) {
    if (size == 0) return;
    const u32 at = prefix ? u32(std::strlen(prefix)) : 0;
    if (at + 1 >= size) {
        out[0] = 0;
        return;
    }
    if (at) std::memcpy(out, prefix, at);
    MenuWiFi_FormatValues(out + at, size - at, MESSGet(1, message), values, count);
}
