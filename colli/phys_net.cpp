// Goal nets.
#include "colli/phys_net.h"

namespace colli {

// Placeholder until the goal nets are built: there are no net records to free.
void GoalNet_InitWorks() {}

} // namespace colli
