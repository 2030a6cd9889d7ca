// The library's global records.
#include "library/klv_work.h"

KLVWK klvwk;
KLVSYS klvsys;
WIIWK wiiwk;
