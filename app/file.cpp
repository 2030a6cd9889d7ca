// Resource loading: placeholders until the resource loader and registries are built.
#include "app/file.h"

void cleanup_data() {}
void MDLSyncLoadInitTask() {}
