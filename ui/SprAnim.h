// Sprite-animation player, menu data, help bar and popup services the application core calls.
#pragma once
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
    // Ended bit of a play slot (0x20) and whether the player has parts.
    bool HasParts() const { return false; }
    u32 SlotFlags(int) const { return 0x20; }
};

void SprAnim_Initialize();
int HelpBar_IsDisp();

struct MENU_TP_DATA {
    static void Initialize();
};

class cPopup {
public:
    void open(int cursor, unsigned short options);
    int exec(int);
};
