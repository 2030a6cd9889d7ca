// Goal nets.
#pragma once

namespace colli {

void GoalNet_InitWorks();

} // namespace colli
