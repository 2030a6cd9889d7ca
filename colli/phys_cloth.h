// Cloth of character models.
#pragma once

namespace colli {

void Cloth_InitWorks();
void Cloth_Exec();

} // namespace colli
