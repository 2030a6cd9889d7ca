// Hair and ribbon strings of character models.
#pragma once

namespace colli {

void String_InitWorks();
void String_Exec();

} // namespace colli
