// mkmovie OUT SCENE WIDTH HEIGHT FRAMES FPS CHANNELS: a generated movie (scene "logo" or "title")
// in the movie container, with a tone chord when CHANNELS is 2.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lib/movie_build.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: mkmovie OUT SCENE WIDTH HEIGHT FRAMES FPS CHANNELS\n");
        return 2;
    }
    const std::string scene = argv[2];
    const long w = std::atol(argv[3]), h = std::atol(argv[4]), n = std::atol(argv[5]);
    const double fps = std::atof(argv[6]);
    const long ch = std::atol(argv[7]);
    if ((scene != "logo" && scene != "title") || w <= 0 || h <= 0 || w > 1024 || h > 1024 || n <= 0 || n > 100000 ||
        !(fps > 0 && fps <= 120) || ch < 0 || ch > 2) {
        std::fprintf(stderr, "mkmovie: bad arguments\n");
        return 2;
    }
    moviebuild::Movie m = moviebuild::generate(scene, u16(w), u16(h), u32(n), u32(fps * 256 + 0.5), u16(ch));
    std::string err;
    const std::vector<u8> f = moviebuild::encode(m, &err);
    if (f.empty()) {
        std::fprintf(stderr, "mkmovie: %s\n", err.c_str());
        return 1;
    }
    if (!toolWriteFile(argv[1], f)) {
        std::fprintf(stderr, "mkmovie: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
