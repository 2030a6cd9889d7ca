// The tension gauges: placeholders until they are built (nothing drawn).
#include "match/gui_tg.h"

namespace GUI_TG {
void Init() {}
void Start() {}
void Exec() {}
void Draw() {}
}  // namespace GUI_TG
