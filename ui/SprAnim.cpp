// Interface-kit services the application core calls: placeholders until the menu kit is built.
#include "ui/SprAnim.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include <initializer_list>

std::vector<std::string>& ui_call_log() {
    static std::vector<std::string> log;
    return log;
}

namespace {
constexpr size_t UI_LOG_KEEP = 256;

void ui_record(const char* name, std::initializer_list<long> args = {}) {
    std::vector<std::string>& log = ui_call_log();
    if (log.size() >= UI_LOG_KEEP) log.erase(log.begin(), log.begin() + UI_LOG_KEEP / 2);
    std::string line = name;
    for (long a : args) line += " " + std::to_string(a);
    log.push_back(line);
}
}  // namespace


int HelpBar_IsDisp() { return 0; }  // placeholder: no help bar shown
void MENU_TP_DATA::Initialize() {}

// ---- popup windows ---------------------------------------------------------------------------

void cPopup::alloc(int n, int ot) {
    ui_record("cPopup::alloc", {n, ot});
    capacity = n > 0 ? n : 0;
    items = capacity ? static_cast<ITEM*>(gwork_alloc(u32(capacity * sizeof(ITEM)), 4)) : nullptr;
    if (!items) capacity = 0;
    count = 0;
    layer = ot;
}

void cPopup::add_item(int value, int message, int message2, u16 flags) {
    ui_record("cPopup::add_item", {value, message, flags});
    if (count >= capacity) return;
    ITEM& it = items[count++];
    it.value = value;
    it.flags = flags;
    it.message[0] = s16(message);
    it.message[1] = s16(message2);
    it.text[0] = 0;
}

void cPopup::add_item(int value, const char* text, u16 flags) {
    add_item(value, -1, -1, flags);
    if (count > 0 && items[count - 1].value == value) set_itemtext(count - 1, text);
}

void cPopup::add_item(int value, int message, u16 flags) { add_item(value, message, -1, flags); }

void cPopup::set_itemtext(int index, const char* text) {
    ui_record("cPopup::set_itemtext", {index});
    if (index < 0 || index >= count) return;
    items[index].message[0] = items[index].message[1] = -1;
    std::snprintf(items[index].text, sizeof items[index].text, "%s", text ? text : "");
}

void cPopup::set_itemtext(int index, int message) {
    ui_record("cPopup::set_itemtext", {index, message});
    if (index < 0 || index >= count) return;
    items[index].message[0] = s16(message);
    items[index].message[1] = -1;
    items[index].text[0] = 0;
}

void cPopup::zoom_window_width(int num, int den) {
    if (den != 0) width = width * num / den;
}

int cPopup::get_selectnum() const {
    int n = 0;
    for (int i = 0; i < count; i++) n += items[i].flags & 1;
    return n;
}

int cPopup::get_selectnum_to_helpid() const { return get_selectnum() > 1 ? 9 : 2; }

void cPopup::open(int cur, unsigned short opts) {
    ui_record("cPopup::open", {cur, opts});
    int n = get_selectnum();
    cursor = n ? (cur < 0 ? 0 : cur >= n ? n - 1 : cur) : 0;
    options = opts;
    selected = -1;
    opened = true;
}

int cPopup::exec(int) {
    ui_record("cPopup::exec");
    if (count == 0) {  // nothing to show and nothing to choose: done at once
        opened = false;
        return 1;
    }
    if (!opened) return 0;
    int n = get_selectnum();
    if (n == 0) return 0;  // a message without a choice stays until its owner closes it
    u32 rep = klvwk.pad[0].repeat | klvwk.pad[0].stick_repeat, push = klvwk.pad[0].pressed;
    if (rep & PAD_UP) cursor = (cursor + n - 1) % n;
    if (rep & PAD_DOWN) cursor = (cursor + 1) % n;
    if (push & PAD_A) {
        for (int i = 0, k = 0; i < count; i++)
            if (items[i].flags & 1) {
                if (k++ == cursor) selected = items[i].value;
            }
        opened = false;
        return 1;
    }
    if ((push & PAD_B) && n > 1 && !(options & 0x10)) {
        selected = -1000;
        opened = false;
        return -1;
    }
    return 0;
}

void cPopup::draw() {
    ui_record("cPopup::draw");
    if (!items || count == 0) return;
    constexpr int kLine = 28, kBreak = 24, kMargin = 32;  // item pitch, a text's own line pitch, text inset
    // Each item's text: the style prefix of the common table (22 selectable, 20 otherwise), then
    // its messages and its own text. A text of several lines makes its item taller, and the box
    // grows to hold the widest line (up to the screen).
    std::vector<std::string> line(static_cast<size_t>(count));
    std::vector<int> tops(static_cast<size_t>(count));
    int h = 0, w = width;
    for (int i = 0; i < count; i++) {
        const ITEM& it = items[i];
        char text[256];
        std::snprintf(text, sizeof text, "%s%s%s%s", MESSGet(0, (it.flags & 1) ? 22 : 20),
                      it.message[0] >= 0 ? MESSGet(1, it.message[0]) : "",
                      it.message[1] >= 0 ? MESSGet(1, it.message[1]) : "", it.text);
        line[i] = text;
        int breaks = 0;
        for (const char* c = text; *c; c++) breaks += *c == '\n';
        tops[i] = h;
        h += kLine + breaks * kBreak;
        const int need = disp_zenf(text, ZEN_MEASURE_X, 0, 1000) / 16 + 2 * kMargin;
        if (need > w) w = need;
    }
    h += 32;
    if (w > 640 - 16) w = 640 - 16;
    int x = (640 - w) / 2, y = (456 - h) / 2;
    PRIM_SPR box{};
    box.attr = SPR_SEMI1;
    box.tex = -1;
    box.layer = s16(layer);
    // within a layer the later request is drawn first: the cursor bar goes in before the frame
    if (opened && get_selectnum() > 0) {
        for (int i = 0, k = 0; i < count; i++) {
            if (!(items[i].flags & 1)) continue;
            if (k++ != cursor) continue;
            PRIM_SPR bar = box;
            bar.col = 0xA0E08020;
            bar.pos[0][0] = s16(x + 16);
            bar.pos[0][1] = s16(y + 16 + tops[i] - 2);
            bar.pos[1][0] = s16(w - 32);
            bar.pos[1][1] = s16(kLine - 2);
            klvSetSprt(&bar);
        }
    }
    box.col = 0xD0102040;
    box.pos[0][0] = s16(x);
    box.pos[0][1] = s16(y);
    box.pos[1][0] = s16(w);
    box.pos[1][1] = s16(h);
    klvSetSprt(&box);
    for (int i = 0; i < count; i++) {
        int ly = y + 16 + tops[i];
        disp_zen_ot(line[i].c_str(), x + kMargin, ly, 100, layer + 1);
        if (drawcb) drawcb(this, &items[i], i, x + kMargin, ly, 0, 0);
    }
}
// The help bar is not drawn yet: its calls are recorded.
void HelpBar_Term() { ui_record("HelpBar_Term"); }
void HelpBar_Start(int help_id) { ui_record("HelpBar_Start", {help_id}); }
void HelpBar_SetOT(int layer) { ui_record("HelpBar_SetOT", {layer}); }
int HelpBar_SetTextID(int id) {
    ui_record("HelpBar_SetTextID", {id});
    return 0;
}
void HelpBar_Exec() { ui_record("HelpBar_Exec"); }
void HelpBar_Draw() { ui_record("HelpBar_Draw"); }
void HelpBar_Stop() { ui_record("HelpBar_Stop"); }
