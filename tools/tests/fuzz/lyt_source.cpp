// mklayout's description: a refused one names its line; an accepted one is an archive the layout
// library attaches, whose layouts build and whose animations bind.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/nw4r/lyt/lyt.h"
#include "tools/lib/lyt_build.h"

using namespace nw4r::lyt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<u8> arc;
    std::string err;
    if (!lytbuild::build(std::string(reinterpret_cast<const char*>(data), size), &arc, &err)) {
        if (err.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    // The writer's first directive is the root; every file it wrote must read back.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ArcResourceAccessor acc;
    if (!acc.Attach(arc.data(), u32(arc.size()), "")) std::abort();
    const auto* h = reinterpret_cast<const ArchiveHeader*>(arc.data());
    const auto* e = reinterpret_cast<const ArchiveEntry*>(arc.data() + h->entryOffset.get());
    std::vector<void*> anims;
    std::vector<u32> animSizes;
    Layout* last = nullptr;
    std::vector<Layout*> layouts;
    for (u32 i = 0; i < h->count.get(); i++) {
        const u8* res = arc.data() + e[i].offset.get();
        const u32 len = e[i].size.get();
        const u32 magic = get_be32(res);
        if (magic == KLYT_MAGIC) {
            last = new Layout;
            if (!last->Build(res, len, &acc)) std::abort();
            layouts.push_back(last);
        } else if (magic == KLAN_MAGIC) {
            anims.push_back(const_cast<u8*>(res));
            animSizes.push_back(len);
        } else if (magic != KLTX_MAGIC) {
            std::abort();
        }
    }
    for (size_t i = 0; i < anims.size(); i++)
        for (Layout* l : layouts)
            if (l->CreateAnimTransform(anims[i], animSizes[i], &acc) == nullptr) std::abort();
    for (Layout* l : layouts) delete l;
    return 0;
}
