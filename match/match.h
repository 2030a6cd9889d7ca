// The match program.
#pragma once

void mpprg_match(int step);
// The landing smoke at a library-frame position.
void match_create_smoke(const float* pos);
