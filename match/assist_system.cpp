// Assist system: placeholders until it is built (inactive).
#include "match/assist_system.h"

void AS_Init(int, bool) {}
void AS_GoScene() {}
void AS_ComeScene() {}
void AS_Disp(bool) {}
void AS_Restart() {}
void AS_Ctrl(bool) {}
int as_stub_tactics[2];
int AS_getTactics(unsigned char t, bool) { return as_stub_tactics[t & 1]; }  // no tactic unless set
void AS_playVoice(int, int, bool, bool) {}
bool AS_chkPoint(unsigned char, float*) { return false; }  // placeholder: no move order is ever given
