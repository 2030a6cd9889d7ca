// Special-move triggers and performance: placeholders until they are built (no move starts).
#include "match/matchwaza.h"

void waza_start_check() {}
