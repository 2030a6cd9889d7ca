/*
 * Holds the injected faults by name and tells a platform function that asks whether this call
 * should fail, and with which value. Windows enter through hostFaultParse from the command line or
 * through the setters, and wait in g_faults until hostFaultTake or hostFaultPeek looks them up by
 * way of take(). A frame window is compared with g_frame, so hostFaultsSetFrame has to keep that
 * number current for the window to open and close. A call window is instead used up by the takes
 * themselves. One mutex guards both the map and the frame number.
 */
#include "platform/host/faults.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

// One line per fault name; each family adds its own.
const HostFaultName kNames[] = {
    {"dvd.status", "drive status reported by DVDGetDriveStatus (4 no disc, 5 cover open, 6 wrong disc, 11 retry, -1 fatal)"},
    {"dvd.open", "DVDOpen/DVDFastOpen fail (value ignored)"},
    {"dvd.read", "DVDReadAsyncPrio fails to queue the read (value ignored)"},
    {"dwc.login", "the online login fails with the value as its error code (error type 3)"},
    {"dwc.match", "a match search cannot start (error code the value, type 2)"},
    {"dwc.profanity", "the online name check cannot start (error code the value)"},
    {"dwc.rnk", "a ranking request is refused with the value as its result (0 counts as 1)"},
    {"dwc.rnk.wait", "each ranking download waits this many milliseconds of real time before it is asked for"},
    {"dwc.sendable", "DWC_IsSendableReliable answers false (value ignored)"},
    {"net.loss", "percent of the peer link's datagrams this process sends that are lost"},
    {"net.dup", "percent of them sent twice"},
    {"net.reorder", "percent of them held back behind later ones"},
    {"net.delay", "milliseconds each of them is held"},
    {"net.jitter", "up to this many milliseconds more, at random"},
    {"net.seed", "seed of the datagram faults' random numbers"},
    {"match.poke", "with --online-match: on the AID 1 console one byte of the ball's position flips at the value's lock-step frame"},
    {"match.leave", "with --online-match: the AID 1 console leaves the match at the value's lock-step frame, as its pause menu's leave does"},
    {"match.clock", "every match's clock runs at the value (clock units per step unit; the half lengths give 6, 10 and 30), for short full matches in tests; the two consoles of an online match take the same"},
    {"match.rogue", "with --online-match: the AID 1 console sends one packet of each kind a peer must refuse at the value's lock-step frame, then powers off"},
    {"nand.init", "NANDInit fails with the result"},
    {"nand.open", "NANDOpenAsync completes with the result"},
    {"nand.close", "NANDCloseAsync completes with the result"},
    {"nand.length", "NANDGetLengthAsync completes with the result"},
    {"nand.read", "NANDReadAsync completes with the result (nothing read)"},
    {"nand.write", "NANDWriteAsync completes with the result (nothing written), e.g. -5 ECC_CRIT"},
    {"nand.safeopen", "NANDSimpleSafeOpenAsync completes with the result"},
    {"nand.safeclose", "NANDSimpleSafeCloseAsync completes with the result (the new data is discarded)"},
    {"nand.safecancel", "NANDSimpleSafeCancelAsync completes with the result"},
    {"nand.create", "NANDCreateAsync completes with the result"},
    {"nand.delete", "NANDDeleteAsync completes with the result"},
    {"nand.check", "NANDCheckAsync/NANDCheck complete with the result"},
    {"nand.answer", "answer bits of NANDCheck (1/4 blocks short, 2/8 files short)"},
    {"nand.readdir", "NANDReadDir fails with the result"},
    {"nand.gettype", "NANDGetType fails with the result"},
    {"wpad.gamedata.read", "WPADReadGameData completes with the result (-1 none, -2/-3 transient, -5, -6)"},
    {"wpad.gamedata.write", "WPADWriteGameData completes with the result (nothing written)"},
    {"sc.msgrestrict", "SCCheckPCMessageRestriction answers true (parental controls restrict online messaging) when the value is not 0"},
    {"so.init", "SOInit returns the value"},
    {"so.startup", "SOStartup returns the value"},
    {"os.createthread", "OSCreateThread fails (value ignored): the thread is not created"},
    {"wpad.read", "read status of a connected Wii Remote's KPADRead sample (-2 busy, -3 transfer error, -7 corrupted)"},
};

// A window is of one of two kinds, told apart by fromFrame: below 0 it counts down calls,
// otherwise it covers frames. take() never looks at the fields of the other kind.
struct Fault {
    s32 value = 0;
    int calls = -1;      // calls left; -1 unlimited (ignored when frame based)
    int fromFrame = -1;  // -1: call based
    int frames = -1;     // frames active; -1 unlimited
};

// Guards g_faults and g_frame. It is not recursive, so a function holding it must not call add(),
// take() or one of the public setters.
std::mutex g_lock;
// Every window of a name, in the order given; the first active one answers.
std::map<std::string, std::vector<Fault>> g_faults;
int g_frame = 0;

// A number in [lo, hi]; one that does not fit is refused, never narrowed.
bool parse_int(const std::string& s, long long lo, long long hi, long long* out) {
    // strtoll reads an empty string as 0 without an error, so the check has to come first.
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    // Base 0 accepts hexadecimal and octal as well: "0x10" is 16 and "010" is 8.
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end || errno == ERANGE || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Appends, which keeps the order that decides which window answers first. Takes the lock itself,
// so callers must not hold it.
void add(const std::string& name, const Fault& f) {
    std::lock_guard<std::mutex> l(g_lock);
    g_faults[name].push_back(f);
}

} // namespace

const HostFaultName* hostFaultNames(int* count) {
    *count = int(sizeof kNames / sizeof kNames[0]);
    return kNames;
}

// Used to refuse misspelt names on the command line. The setters do not check, so a fault set
// under an unlisted name is stored and answers to that name.
bool hostFaultKnown(const std::string& name) {
    for (const auto& n : kNames)
        if (name == n.name) return true;
    return false;
}

void hostFaultsPrintHelp(FILE* out) {
    std::fprintf(out, "Faults: --fault NAME=VALUE[@frameF][xN]\n"
                      "  @frameF: from frame F for N frames; otherwise the next N calls; no xN: until the end.\n");
    for (const auto& n : kNames) std::fprintf(out, "  %-20s %s\n", n.name, n.help);
}

// Replaces the windows of the name, unlike hostFaultSetAtFrame, which adds one. A count of 0
// leaves the name without a fault, and any negative count is stored as -1, unlimited.
void hostFaultSet(const std::string& name, s32 value, int calls) {
    std::lock_guard<std::mutex> l(g_lock);
    if (calls == 0) {
        g_faults.erase(name);
        return;
    }
    Fault f;
    f.value = value;
    f.calls = calls < 0 ? -1 : calls;
    g_faults[name] = {f};
}

void hostFaultSetAtFrame(const std::string& name, s32 value, int fromFrame, int frames) {
    Fault f;
    f.value = value;
    // A negative start must become 0, since a negative fromFrame would turn this into a window
    // counted in calls.
    f.fromFrame = fromFrame < 0 ? 0 : fromFrame;
    f.frames = frames;
    add(name, f);
}

void hostFaultClear(const std::string& name) {
    std::lock_guard<std::mutex> l(g_lock);
    g_faults.erase(name);
}

void hostFaultsClearAll() {
    std::lock_guard<std::mutex> l(g_lock);
    g_faults.clear();
}

// Takes the argument apart from its end: first the count, then the frame, and what remains must be
// the value. "nand.write=-5@frame100x3" gives count 3, frame 100 and value -5, a window over
// frames 100 to 102.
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
    // -1 stands for "not given". Both parts are refused below 0 when they are given, so it cannot
    // be mistaken for input.
    long long count = -1, frame = -1, value = 0;
    // a hexadecimal value ("0x..") keeps its own x
    size_t from = rest.compare(0, 2, "0x") == 0 ? 2 : rest.compare(0, 3, "-0x") == 0 ? 3 : 0;
    // The search starts behind a hexadecimal prefix: in "0x10x2" it finds the second x, which
    // gives count 2 and leaves "0x10", that is 16.
    size_t x = rest.find('x', from);
    if (x != std::string::npos) {
        if (!parse_int(rest.substr(x + 1), 1, INT_MAX, &count)) {
            *err = "--fault " + arg + ": the count after x must be 1 to " + std::to_string(INT_MAX);
            return false;
        }
        rest.resize(x);
    }
    size_t at = rest.find("@frame");
    if (at != std::string::npos) {
        if (!parse_int(rest.substr(at + 6), 0, INT_MAX, &frame)) {
            *err = "--fault " + arg + ": the frame after @frame must be 0 to " + std::to_string(INT_MAX);
            return false;
        }
        rest.resize(at);
    }
    // Also refuses an empty value, so even a fault that ignores its value needs a number after the
    // equals sign.
    if (!parse_int(rest, INT32_MIN, INT32_MAX, &value)) {
        *err = "--fault " + arg + ": the value must be a 32-bit signed number";
        return false;
    }
    Fault f;
    f.value = s32(value);
    // The same count means frames when a frame was given and calls otherwise. A missing count
    // stays -1 and gives a window without an end in both cases.
    if (frame >= 0) {
        f.fromFrame = int(frame);
        f.frames = int(count);
    } else {
        f.calls = int(count);
    }
    // Reached only when every part was accepted, so a refused argument leaves the table as it was.
    add(name, f);
    return true;
}

void hostFaultsSetFrame(int frame) {
    std::lock_guard<std::mutex> l(g_lock);
    g_frame = frame;
}

namespace {
// Finds the first active window of the name and puts its value in *value, which is left untouched
// when the answer is false. Only `use` separates taking from peeking.
bool take(const char* name, s32* value, bool use) {
    std::lock_guard<std::mutex> l(g_lock);
    auto it = g_faults.find(name);
    if (it == g_faults.end()) return false;
    std::vector<Fault>& windows = it->second;
    for (size_t i = 0; i < windows.size(); i++) {
        Fault& f = windows[i];
        if (f.fromFrame >= 0) {
            // frames since the start, so that a window reaching past INT_MAX does not wrap
            if (g_frame < f.fromFrame) continue;
            // With fromFrame 100 and frames 3 the window answers at 100, 101 and 102; at 103 the
            // difference is 3 and the next window is tried. Expired frame windows stay in the
            // list.
            if (f.frames >= 0 && g_frame - f.fromFrame >= f.frames) continue;
            *value = f.value;
            return true;
        }
        *value = f.value;
        // A call window is active whenever it is reached, so it hides the windows behind it until
        // it is used up. An unlimited one, -1, is never counted down.
        if (use && f.calls > 0 && --f.calls == 0) {
            // f and, after the next step, windows refer to erased data, so the value is copied
            // before this and the function returns right after.
            windows.erase(windows.begin() + long(i));
            if (windows.empty()) g_faults.erase(it);
        }
        return true;
    }
    return false;
}
} // namespace

bool hostFaultTake(const char* name, s32* value) { return take(name, value, true); }
bool hostFaultPeek(const char* name, s32* value) { return take(name, value, false); }
