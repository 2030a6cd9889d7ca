// Interface-kit services the application core calls that are not built yet.
#include "ui/SprAnim.h"

void MENU_TP_DATA::Initialize() {}  // stub: the team tables are not built yet
