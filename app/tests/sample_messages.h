// The sample disc's message tables as the tools read them from their source (UTF-8 text).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/mess_build.h"
#include "tools/lib/tool_io.h"

namespace disctest {

// Fills `mess` from data/disc/text/mess.txt; a failed read or parse is a test failure.
inline void sampleMessages(MessTables& mess) {
    std::vector<u8> b;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/text/mess.txt", b));
    std::string err;
    ASSERT_TRUE(messParse(std::string(b.begin(), b.end()), mess, &err)) << err;
    ASSERT_GE(mess.size(), 2u);
}

}  // namespace disctest
