// Cloth of character models.
#include "colli/phys_cloth.h"

namespace colli {

// Placeholder until the cloth is built: there are no cloth records to free or step.
void Cloth_InitWorks() {}
void Cloth_Exec() {}

} // namespace colli
