// Assist system: placeholders until it is built (inactive).
#include "match/assist_system.h"

void AS_Init(int, bool) {}
void AS_GoScene() {}
void AS_ComeScene() {}
void AS_Disp(bool) {}
