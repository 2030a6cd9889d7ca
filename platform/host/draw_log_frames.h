// The frames --draw-log names (the game prints what each of them queues to be drawn).
#pragma once
#include <vector>

const std::vector<int>& hostDrawLogFrames();
