// Sprite components: a sprite-animation player that is also a node of a tree, so that a screen runs
// and draws its windows, icons and plates with one call each per frame; and the base of a whole
// menu screen built that way, which also takes its own parts' callbacks and owns its task stack.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;

namespace KIT_UTILITY {

class CSSComponent : public CSprAnim {
public:
    CSSComponent(CSSComponent* parent, long animNum);
    virtual void OnExec() {}
    virtual void OnDraw() {}
    // Destroys the node's subtree (and, on a node of a ring, its siblings' subtrees) and unlinks it.
    virtual ~CSSComponent();
    CSSComponent(const CSSComponent&) = delete;
    CSSComponent& operator=(const CSSComponent&) = delete;

    // Links a node that is alone in its ring behind this one (called on the parent's last child).
    void Insert(CSSComponent* node);
    void SetOT(unsigned long ot);
    void SetCallback(SpriteAnimationCallback* cb) { pCallback = cb; }
    void SetAnime(long anim, unsigned long flags);
    void SetAnimeStop(bool stop);
    void SetVisible(bool visible) { bVisible = visible ? 1 : 0; }
    void SetOffset(long x, long y);
    void SetAlpha(f32 a);
    bool IsExec(long anim) const;
    void AllExec();
    void AllDraw();

    CSSComponent* pParent;
    CSSComponent* pChild;
    CSSComponent* pPrev;
    CSSComponent* pNext;
    s32 lAnime;
    s32 lOffsetX, lOffsetY;
    f32 fAlpha;
    u8 bVisible;
    u8 bStop;
    SpriteAnimationCallback* pCallback;
    s32 lOT;
    s32 lAnimeNum;

private:
    void unlink();
};

class CSSMenuComponent : public CSSComponent, public SpriteAnimationCallback {
public:
    CSSMenuComponent(CSSComponent* parent, long animNum);
    ~CSSMenuComponent() override;
    virtual void Load() = 0;
    virtual void Init() = 0;
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override { return 0; }

    cTASK* pTask;
};

}  // namespace KIT_UTILITY
