// The radar, score and clock: placeholders until they are built (nothing drawn).
#include "match/gui_score.h"

namespace GUI_SCORE {
PRIM_SPR* mpWork;
void Draw() {}
}  // namespace GUI_SCORE

namespace GUI_PHASE {
PRIM_SPR* mpWork;
void Draw() {}
}  // namespace GUI_PHASE

namespace GUI_MINI {
MINI_WORK* mpMini_Work;
void Init() {}
void Draw() {}
void DrawSub(_PWORK*, signed char, signed char) {}
}  // namespace GUI_MINI
