// mkdisc: assembles the sample disc: the five archives and the load cache files. Each archive's
// files are named, one per line in label order, in SRC/<ARCHIVE>.list (paths relative to SRC;
// a line ending in " raw" is stored as it is, one ending in " stored" is packed as literal runs only
// (data that does not shrink, unpacked at copying speed), every other file packed; "gen:NAME" is a file made at
// build time in the --gen DIR; "@N" leaves the labels before N empty, so the next file is file N;
// "NAME A..B" is the files NAME with A, A + 1, ..., B put in by printf, one label each).
// SRC/fixed_ids.txt lists the ids the game names itself; the disc's own ranges (tools/lib/disc_ids.h)
// must stay clear of them and of each other, or nothing is built.
// The load cache gets an entry for every block id the game's loaders open; those blocks hold only
// the end record, so their reads go to the disc until a recording replaces them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "platform/endian.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/disc_ids.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"

static void usage(FILE* f) {
    std::fprintf(f, "usage: mkdisc OUTDIR [--src DIR] [--gen DIR]   build the sample disc in OUTDIR\n");
}

int main(int argc, char** argv) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    std::string out = argc >= 2 ? argv[1] : "", src, gen;
    bool ok = argc >= 2 && argc % 2 == 0;
    for (int i = 2; ok && i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--src")) src = argv[i + 1];
        else if (!std::strcmp(argv[i], "--gen")) gen = argv[i + 1];
        else ok = false;
    }
    if (!ok) {
        usage(stderr);
        return 2;
    }
    if (!src.empty()) {
        const std::string table = src + "/fixed_ids.txt";
        std::vector<u8> text;
        DiscFixedIds fixed;
        std::string err;
        if (!toolReadFile(table, text)) {
            std::fprintf(stderr, "mkdisc: cannot read %s\n", table.c_str());
            return 1;
        }
        if (!discFixedIdsParse(std::string(text.begin(), text.end()), fixed, &err) ||
            !discIdsCheck(discOwnIds(), fixed, &err)) {
            std::fprintf(stderr, "mkdisc: %s: %s\n", table.c_str(), err.c_str());
            return 1;
        }
    }
    mkdir(out.c_str(), 0755);
    for (int a = 0; a < KLV_DISC_ARC_COUNT; a++) {
        std::vector<std::vector<u8>> files;
        std::string list = src + "/" + klv_disc_arc_name[a] + ".list";
        std::ifstream in(list);
        for (std::string line; !src.empty() && in && std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '@') {
                long n = std::strtol(line.c_str() + 1, nullptr, 10);
                if (n < 1 || n > long(KLV_ARC_INDEX_MAX) || size_t(n) <= files.size()) {
                    std::fprintf(stderr, "mkdisc: %s: \"%s\" is not a later label\n", list.c_str(), line.c_str());
                    return 1;
                }
                files.resize(size_t(n) - 1);
                continue;
            }
            bool raw = line.size() > 4 && line.compare(line.size() - 4, 4, " raw") == 0;
            const bool stored = line.size() > 7 && line.compare(line.size() - 7, 7, " stored") == 0;
            if (raw) line.resize(line.size() - 4);
            if (stored) line.resize(line.size() - 7);
            // A numbered run: "NAME A..B" with one printf number in NAME.
            long first = 0, last = 0;
            size_t sp = line.rfind(' ');
            bool run = false;
            if (sp != std::string::npos && std::sscanf(line.c_str() + sp + 1, "%ld..%ld", &first, &last) == 2) {
                const std::string pat = line.substr(0, sp);
                size_t pc = pat.find('%');
                if (first < 0 || last < first || last - first > long(KLV_ARC_INDEX_MAX) || pc == std::string::npos ||
                    pat.find('%', pc + 1) != std::string::npos || pat.find_first_of("dxu", pc) == std::string::npos) {
                    std::fprintf(stderr, "mkdisc: %s: \"%s\" is not a numbered run\n", list.c_str(), line.c_str());
                    return 1;
                }
                line = pat;
                run = true;
            }
            for (long n = first; n <= last; n++) {
                std::string name = line;
                if (run) {
                    char buf[512];
                    std::snprintf(buf, sizeof buf, line.c_str(), int(n));
                    name = buf;
                }
                std::vector<u8> data;
                bool made = name.compare(0, 4, "gen:") == 0 && !gen.empty();
                std::string path = made ? gen + "/" + name.substr(4) : src + "/" + name;
                if (!toolReadFile(path, data)) {
                    std::fprintf(stderr, "mkdisc: cannot read %s (listed in %s)\n", name.c_str(), list.c_str());
                    return 1;
                }
                files.push_back(raw ? data : stored ? klvPackStored(data.data(), data.size()) : klvPack(data.data(), data.size()));
            }
        }
        std::vector<u8> arc;
        std::string err;
        if (!arcBuild(files, arc, &err)) {
            std::fprintf(stderr, "mkdisc: %s: %s\n", klv_disc_arc_name[a], err.c_str());
            return 1;
        }
        if (!toolWriteFile(out + "/" + klv_disc_arc_name[a], arc)) {
            std::fprintf(stderr, "mkdisc: cannot write %s\n", klv_disc_arc_name[a]);
            return 1;
        }
    }
    // Load cache: every id points at one block holding only the end record.
    const int E = KLV_DISC_MCB_ENTRIES;
    std::vector<u8> table(size_t(klvMcbCalTblSz(E)), 0);
    std::vector<u8> blocks(12, 0);
    put_le32(blocks.data(), KLV_MCB_END);
    int i = 0;
    for (u32 id : klv_disc_mcb_ids) {
        put_le32(&table[12 * i], id);
        put_le32(&table[12 * i + 4], 0);
        put_le32(&table[12 * i + 8], u32(blocks.size()));
        i++;
    }
    for (int k = 0; k < KLV_DISC_ARC_COUNT; k++) put_le32(&table[12 * E - 4 - 4 * k], klv_disc_arc_stamp[k]);
    if (!toolWriteFile(out + "/mcb0.bln", table) || !toolWriteFile(out + "/mcb1.bln", blocks)) {
        std::fprintf(stderr, "mkdisc: cannot write the load cache files\n");
        return 1;
    }
    return 0;
}
