// Interface kit: the head-turn callback (placeholder until it is built: the head does not turn).
#include "ui/UtilityKit.h"

void UtilityKit::stKubifuriWork::callBack(void*, uintptr_t) {}
