// Sprite-animation player, menu data, help bar and popup services the application core calls.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

struct PRIM_SPR;

class SpriteAnimationCallback {
public:
    virtual ~SpriteAnimationCallback();
    virtual int CallbackFunction(void* parts, void* user, int a, int b, f32 f, PRIM_SPR* spr);
};

class CSprAnim {
public:
    void SSA_alloc(int n);
    int SSA_load_data(int slot, u8* data, int size);
    void PlaySsa(int slot, long layer, long x, long y, u32 flags, SpriteAnimationCallback* cb);
    void EndSsa(long slot);
    void Exec(int step, int);
    void Draw();
    void SSA_SetOffset(long slot, long x, long y);
    void SSA_SetOT(long slot, int layer);
    // Texture table: pages and file labels of the textures the data refers to.
    void SSA_set_DirectUseTextureMax(int n);
    void SSA_set_texture(int page, int label);
    void SSA_set_textureIdx(int slot, int page, int label);
    int SSA_getTextureMax() const { return tex_num; }
    int SSA_getFileLabel(int slot) const { return slot >= 0 && slot < 64 ? tex_label[slot] : 0; }
    int SSA_getTexturePage(int slot) const { return slot >= 0 && slot < 64 ? tex_page[slot] : -1; }
    // Ended bit of a play slot (0x20) and whether the player has parts.
    bool HasParts() const { return false; }
    u32 SlotFlags(int) const { return 0x20; }

private:
    s32 tex_num = 0;
    s32 tex_page[64] = {};
    s32 tex_label[64] = {};
};

void SprAnim_Initialize();
int HelpBar_IsDisp();

struct MENU_TP_DATA {
    static void Initialize();
};

// A popup window: lines of menu text, some selectable; the cursor moves over the selectable lines
// with up and down, A decides, B cancels (when allowed).
class cPopup {
public:
    struct ITEM {
        s32 value;
        u16 flags;       // bit 0 selectable
        s16 message[2];  // menu messages shown (looked up when drawn), -1 none
        char text[96];   // a text of the caller's, shown after the messages
    };
    typedef void (*DRAWCB)(cPopup* popup, ITEM* item, int line, int x, int y, int a, int b);

    void alloc(int items, int layer);
    void add_item(int value, int message, u16 flags);
    void add_item(int value, const char* text, u16 flags);
    // A line made of two menu messages joined.
    void add_item(int value, int message, int message2, u16 flags);
    void set_itemtext(int index, int message);
    void set_itemtext(int index, const char* text);
    void set_drawcb(DRAWCB cb) { drawcb = cb; }
    void zoom_window_width(int num, int den);
    void open(int cursor, unsigned short options);
    int exec(int);
    void draw();
    int get_selectnum() const;
    int get_selectnum_to_helpid() const;
    int get_selectid() const { return selected; }
    int get_cursor() const { return cursor; }
    int get_itemnum() const { return count; }
    const ITEM* get_item(int i) const { return i >= 0 && i < count ? &items[i] : nullptr; }
    bool is_open() const { return opened; }

private:
    ITEM* items = nullptr;
    s32 capacity = 0;
    s32 count = 0;
    s32 layer = 0;
    s32 width = 480;
    s32 cursor = 0;      // index among the selectable lines
    s32 selected = -1;
    u16 options = 0;
    bool opened = false;
    DRAWCB drawcb = nullptr;
};
void HelpBar_Term();
void HelpBar_Start(int help_id);
void HelpBar_SetOT(int layer);
void HelpBar_Exec();
void HelpBar_Draw();

// The help bar's and the popups' calls, newest last, as "name arg arg" (the help bar is not drawn
// yet; the popups are). Only the latest calls are kept.
std::vector<std::string>& ui_call_log();
// Stops the help bar's scrolling text.
void HelpBar_Stop();
