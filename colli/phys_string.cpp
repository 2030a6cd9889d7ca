// Hair and ribbon strings of character models.
#include "colli/phys_string.h"

namespace colli {

// Placeholder until the strings are built: there are no string records to free or step.
void String_InitWorks() {}
void String_Exec() {}

} // namespace colli
