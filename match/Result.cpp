// Result screen work: placeholders until the results are built.
#include "match/Result.h"

void Result_Init() {}
void Result_ReInit() {}
