// Sprite components: the tree links, the per-slot setters and the walks over a tree.
#include "ui/SSComponent.h"

#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"

namespace KIT_UTILITY {

namespace {

// Keeps the sprites of a screen in a tree whose siblings form a ring: the first child's pPrev is
// the last child, so appending needs no search. The setters push a value to all of a node's
// animation slots and also store it, so that SetAnime can start a slot later at the same place and
// layer. AllExec and AllDraw walk the visible nodes, parent first, and deleting a node deletes its
// children before it unlinks itself.
constexpr s32 kDefaultOT = 3891;

// A visible node runs, then its children; invisible ones are skipped with their subtree.
template <class F> void walk(CSSComponent* first, F&& visit) {
    if (first == nullptr) return;
    // The ring has no null end, so the tail is noted before any visit runs and the loop stops
    // after it.
    CSSComponent* last = first->pPrev;
    for (CSSComponent* n = first;; n = n->pNext) {
        if (n->bVisible) {
            visit(n);
            walk(n->pChild, visit);
        }
        if (n == last) break;
    }
}

}  // namespace

// A new node is a ring of one; inserting it behind the first child's pPrev makes it the last
// sibling. A negative animNum allocates no slots, and the setters' loops then do nothing.
CSSComponent::CSSComponent(CSSComponent* parent, long animNum)
    : pParent(parent), pChild(nullptr), pPrev(this), pNext(this), lAnime(0), lOffsetX(0), lOffsetY(0),
      fAlpha(1.0f), bVisible(1), bStop(0), pCallback(nullptr), lOT(kDefaultOT), lAnimeNum(s32(animNum)) {
    if (parent != nullptr) {
        if (parent->pChild != nullptr)
            parent->pChild->pPrev->Insert(this);
        else
            parent->pChild = this;
    }
    if (animNum >= 0) SSA_alloc(int(animNum));
}

void CSSComponent::Insert(CSSComponent* node) {
    CSSComponent* after = pNext;
    node->pPrev = this;
    node->pNext = after;
    after->pPrev = node;
    pNext = node;
}

void CSSComponent::unlink() {
    if (pNext == this) {
        if (pParent != nullptr && pParent->pChild == this) pParent->pChild = nullptr;
    } else {
        // The parent must not keep pointing at a leaving node, so the next sibling becomes its
        // first child.
        if (pParent != nullptr && pParent->pChild == this) pParent->pChild = pNext;
        pPrev->pNext = pNext;
        pNext->pPrev = pPrev;
    }
    pPrev = pNext = nullptr;
}

CSSComponent::~CSSComponent() {
    // Only this node's own subtree: its siblings' children belong to them (and their screen still
    // points at them). A root, alone in its ring, takes the whole tree either way.
    while (pChild != nullptr) delete pChild;
    unlink();
}

void CSSComponent::SetOT(unsigned long ot) {
    for (int i = 0; i < lAnimeNum; i++) SSA_SetOT(i, int(ot));
    lOT = s32(ot);
}

// The other slots are ended, so an index outside the slots ends them all.
void CSSComponent::SetAnime(long anim, unsigned long flags) {
    for (int i = 0; i < lAnimeNum; i++) {
        if (i == anim)
            PlaySsa(i, lOT, lOffsetX, lOffsetY, flags, pCallback);
        else
            EndSsa(i);
    }
    lAnime = s32(anim);
}

void CSSComponent::SetAnimeStop(bool stop) {
    for (int i = 0; i < lAnimeNum; i++) {
        if (stop)
            PauseSsa(i, false);
        else
            CancelPauseSsa(i);
    }
    bStop = stop ? 1 : 0;
}

void CSSComponent::SetOffset(long x, long y) {
    for (int i = 0; i < lAnimeNum; i++) SSA_SetOffset(i, x, y);
    lOffsetX = s32(x);
    lOffsetY = s32(y);
}

void CSSComponent::SetAlpha(f32 a) {
    for (int i = 0; i < lAnimeNum; i++) SSA_SetAlpha(i, a);
    fAlpha = a;
}

bool CSSComponent::IsExec(long anim) const {
    if (anim < 0) anim = lAnime;
    return sPlayNum > 0 && (SlotFlags(int(anim)) & SSA_END) == 0;
}

void CSSComponent::AllExec() {
    walk(this, [](CSSComponent* n) {
        n->Exec(klvwk.frame_step, 0);
        n->OnExec();
    });
}

void CSSComponent::AllDraw() {
    walk(this, [](CSSComponent* n) {
        n->Draw();
        n->OnDraw();
    });
}

CSSMenuComponent::CSSMenuComponent(CSSComponent* parent, long animNum) : CSSComponent(parent, animNum) {
    pTask = new cTASK;
}

// Runs before the base destructor, so the task stack is gone by the time the child nodes are
// deleted.
CSSMenuComponent::~CSSMenuComponent() {
    if (pTask != nullptr) {
        MEMFree(pTask->entries);
        delete pTask;
        pTask = nullptr;
    }
}

}  // namespace KIT_UTILITY
