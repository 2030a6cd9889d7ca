// The command line as a GAME_DEBUG build parses it: prints the program the run would start in.
#include <cstdio>

#include "platform/host/options.h"

int main(int argc, char** argv) {
    hostParseOptions(argc, argv);
    std::printf("program %d %d\n", hostOptions().program[0], hostOptions().program[1]);
    return 0;
}
