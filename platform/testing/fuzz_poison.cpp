// The harnesses' poisoning, compiled with the platform library of each build: a harness compiled
// once for both test builds poisons under the sanitizer and does nothing in the normal build.
#include "platform/mem/mem_poison.h"
#include "platform/testing/fuzz.h"

namespace fuzz {

void poison(const void* p, size_t n) { MEMPoison(p, n); }

void unpoison(const void* p, size_t n) { MEMUnpoison(p, n); }

} // namespace fuzz
