// mkssa: builds a sprite-animation file from its readable source, or dumps a file as source.
//   mkssa SOURCE OUT [SOURCE OUT...]
//                         refuses a source the game's player cannot show as meant (errors name
//                         the file, the line or the part); warnings go to the error stream
//   mkssa --dump FILE     prints FILE as source
#include <cstdio>
#include <cstring>
#include <string>
#include "tools/lib/ssa_build.h"
#include "tools/lib/tool_io.h"

namespace {

// One source to one file; false after saying why.
bool build(const char* path, const char* outPath) {
    std::vector<u8> in;
    if (!toolReadFile(path, in)) {
        std::fprintf(stderr, "mkssa: cannot read %s\n", path);
        return false;
    }
    SsaAnim a;
    std::string err;
    if (!ssaParseSource(std::string(in.begin(), in.end()), path, &a, &err)) {
        std::fprintf(stderr, "mkssa: %s\n", err.c_str());
        return false;
    }
    std::vector<std::string> warnings;
    const std::vector<u8> out = ssaWrite(a, path, &err, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "mkssa: warning: %s\n", w.c_str());
    if (out.empty()) {
        std::fprintf(stderr, "mkssa: %s\n", err.c_str());
        return false;
    }
    if (!toolWriteFile(outPath, out)) {
        std::fprintf(stderr, "mkssa: cannot write %s\n", outPath);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: mkssa SOURCE OUT [SOURCE OUT...] | mkssa --dump FILE\n";
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "--dump")) {
        std::vector<u8> in;
        if (!toolReadFile(argv[2], in)) {
            std::fprintf(stderr, "mkssa: cannot read %s\n", argv[2]);
            return 1;
        }
        SsaAnim a;
        std::string err;
        if (!ssaRead(in, &a, &err)) {
            std::fprintf(stderr, "mkssa: %s: %s\n", argv[2], err.c_str());
            return 1;
        }
        std::fputs(ssaSourceText(a).c_str(), stdout);
        return 0;
    }
    if (argc < 3 || argc % 2 == 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    // The disc's build hands over every sprite at once: one process, not one per file.
    int failed = 0;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!build(argv[i], argv[i + 1])) failed++;
    return failed ? 1 : 0;
}
