// The penalty shoot-out program: a placeholder that accepts its steps.
#include "match/Result.h"

void mpprg_pltyshootout(int) {}
