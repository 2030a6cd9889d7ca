#include "platform/host/faults.h"
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// One line per fault name; each family adds its own.
const HostFaultName kNames[] = {
    {"dvd.status", "drive status reported by DVDGetDriveStatus (4 no disc, 5 cover open, 6 wrong disc, 11 retry, -1 fatal)"},
    {"dvd.open", "DVDOpen/DVDFastOpen fail (value ignored)"},
    {"dvd.read", "DVDReadAsyncPrio fails to queue the read (value ignored)"},
    {"wpad.read", "read status of a connected Wii Remote's KPADRead sample (-2 busy, -3 transfer error, -7 corrupted)"},
};

struct Fault {
    s32 value = 0;
    int calls = -1;      // calls left; -1 unlimited (ignored when frame based)
    int fromFrame = -1;  // -1: call based
    int frames = -1;     // frames active; -1 unlimited
};

std::mutex g_lock;
std::map<std::string, Fault> g_faults;
int g_frame = 0;

bool parse_int(const std::string& s, long* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (*end) return false;
    *out = v;
    return true;
}

} // namespace

const HostFaultName* hostFaultNames(int* count) {
    *count = int(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

bool hostFaultKnown(const std::string& name) {
    for (const auto& n : kNames)
        if (name == n.name) return true;
    return false;
}

void hostFaultsPrintHelp(FILE* out) {
    std::fprintf(out, "Faults: --fault NAME=VALUE[@frameF][xN]\n"
                      "  @frameF: from frame F for N frames; otherwise the next N calls; no xN: until the end.\n");
    for (const auto& n : kNames) std::fprintf(out, "  %-14s %s\n", n.name, n.help);
}

void hostFaultSet(const std::string& name, s32 value, int calls) {
    std::lock_guard<std::mutex> l(g_lock);
    if (calls == 0) {
        g_faults.erase(name);
        return;
    }
    Fault f;
    f.value = value;
    f.calls = calls < 0 ? -1 : calls;
    g_faults[name] = f;
}

void hostFaultSetAtFrame(const std::string& name, s32 value, int fromFrame, int frames) {
    std::lock_guard<std::mutex> l(g_lock);
    Fault f;
    f.value = value;
    f.fromFrame = fromFrame;
    f.frames = frames;
    g_faults[name] = f;
}

void hostFaultClear(const std::string& name) {
    std::lock_guard<std::mutex> l(g_lock);
    g_faults.erase(name);
}

void hostFaultsClearAll() {
    std::lock_guard<std::mutex> l(g_lock);
    g_faults.clear();
}

bool hostFaultParse(const std::string& arg, std::string* err) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        *err = "--fault " + arg + ": expected NAME=VALUE[@frameF][xN]";
        return false;
    }
    std::string name = arg.substr(0, eq), rest = arg.substr(eq + 1);
    if (!hostFaultKnown(name)) {
        *err = "--fault " + arg + ": unknown fault name (see --help-faults)";
        return false;
    }
    long count = -1, frame = -1, value = 0;
    // a hexadecimal value ("0x..") keeps its own x
    size_t from = rest.compare(0, 2, "0x") == 0 ? 2 : rest.compare(0, 3, "-0x") == 0 ? 3 : 0;
    size_t x = rest.find('x', from);
    if (x != std::string::npos) {
        if (!parse_int(rest.substr(x + 1), &count) || count < 1) {
            *err = "--fault " + arg + ": bad count after x";
            return false;
        }
        rest.resize(x);
    }
    size_t at = rest.find("@frame");
    if (at != std::string::npos) {
        if (!parse_int(rest.substr(at + 6), &frame) || frame < 0) {
            *err = "--fault " + arg + ": bad frame after @frame";
            return false;
        }
        rest.resize(at);
    }
    if (!parse_int(rest, &value)) {
        *err = "--fault " + arg + ": bad value";
        return false;
    }
    if (frame >= 0) hostFaultSetAtFrame(name, s32(value), int(frame), int(count));
    else hostFaultSet(name, s32(value), int(count));
    return true;
}

void hostFaultsSetFrame(int frame) {
    std::lock_guard<std::mutex> l(g_lock);
    g_frame = frame;
}

namespace {
bool take(const char* name, s32* value, bool use) {
    std::lock_guard<std::mutex> l(g_lock);
    auto it = g_faults.find(name);
    if (it == g_faults.end()) return false;
    Fault& f = it->second;
    if (f.fromFrame >= 0) {
        if (g_frame < f.fromFrame) return false;
        if (f.frames >= 0 && g_frame >= f.fromFrame + f.frames) return false;
        *value = f.value;
        return true;
    }
    *value = f.value;
    if (use && f.calls > 0 && --f.calls == 0) g_faults.erase(it);
    return true;
}
} // namespace

bool hostFaultTake(const char* name, s32* value) { return take(name, value, true); }
bool hostFaultPeek(const char* name, s32* value) { return take(name, value, false); }
