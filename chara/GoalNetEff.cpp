// The goal-judgement mark of the goal-net effect.
#include "chara/pchr.h"

u8 GoalFlag;

void GNEffect_GoalGudgment() { GoalFlag = 1; }
