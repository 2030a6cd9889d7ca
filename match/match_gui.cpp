// The match interface: placeholders until it is built. Nothing is shown; every display reports
// that it has finished.
#include "match/match_gui.h"

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/gui_parts.h"
#include "match/match.h"

// ---- The components the GUI frame runs, until they are built: nothing loaded, nothing drawn ----

namespace GK_AVATAR {
void LoadPlayer() {}
}  // namespace GK_AVATAR

