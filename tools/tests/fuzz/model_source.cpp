// mkmodel's text description: parsed and written as .glb files; a file the tool writes must be read
// by the game's resource reader.
#include <cstdio>
#include <exception>
#include <string>
#include "platform/nw4r/g3d/g3d.h"
#include "platform/testing/fuzz.h"
#include "tools/lib/model_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    std::vector<mdlb::File> files;
    try {
        files = mdlb::parseModelText(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {  // refused, as mkmodel refuses it
        return 0;
    }
    for (const mdlb::File& f : files) {
        std::vector<unsigned char> glb;
        try {
            glb = mdlb::writeGlb(f);
        } catch (const std::exception&) {
            continue;
        }
        std::string err;
        nw4r::g3d::ResFileData* d = nw4r::g3d::ResFile::Parse(glb.data(), (u32)glb.size(), f.name.c_str(), &err);
        if (!d) {
            std::fprintf(stderr, "mkmodel wrote what the game refuses: %s\n", err.c_str());
            std::abort();
        }
        nw4r::g3d::ResFile(d).Release();
    }
    return 0;
}
