// The answers of test_tree.h for the tree that compiles this file.
#include "platform/testing/test_tree.h"

#include "platform/mem/mem_poison.h"

namespace gametest {

const char* binaryDir() { return GAME_TEST_TREE_DIR; }

bool sanitized() { return MEM_POISON != 0; }

bool asserts() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

} // namespace gametest
