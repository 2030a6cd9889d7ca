// Resource loading: the calls the application core makes.
#pragma once

void cleanup_data();
void MDLSyncLoadInitTask();
