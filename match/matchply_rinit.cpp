// Restart placement: placeholders until they are built (nobody is moved).
#include "match/matchply.h"

void rinit_kickoff() {}
void rinit_throwin() {}
void rinit_goalkick() {}
void rinit_collision() {}
void rinit_cornerkick() {}
void rinit_freekick() {}
void rinit_penaltykick() {}
void setplay_data_ck(int, int, float* out) { out[0] = out[1] = 0.0f; }
void setplay_data_pk(int, int, float* out) { out[0] = out[1] = 0.0f; }
