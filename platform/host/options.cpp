// The command line of `game`: one table, one line per option.
#include "platform/host/options.h"
#include "platform/host/draw_log_frames.h"
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/host/faults.h"
#include "platform/host/present.h"
#include "platform/host/input.h"
#include "platform/os/os_host.h"

namespace {
// hostParseOptions fills this one object in place and hostOptions hands out a reference to it, so
// a change made through that reference is seen by each later reader.
HostOptions options;

// A handler reads the option's argument (null when it takes none) and returns an error text,
// or null when it is fine.
typedef const char* (*OptionFn)(HostOptions& o, const char* arg);

// One row drives both the parser and --help. The parser tells rows apart by address, so a row has
// to stay where it is while the command line is read.
struct OptionDef {
    const char* name;
    // Null or not also decides whether the parser takes the next word as the value. A space in
    // this text lets the value come as two words.
    const char* arg;   // argument shown by --help; null: the option takes none
    const char* help;
    OptionFn fn;
    bool repeatable = false;  // else a second one is a bad command line
};

// Takes the whole string as one decimal number in lo..hi: "12x" fails because end stops at the x,
// and a string without digits fails because end stays at its start. `out` is left untouched on
// failure, so callers read it only after true.
bool parseInt(const char* s, long long lo, long long hi, long long* out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    // A number too large for long long comes back from strtoll as the type's limit, which lies
    // outside the ranges the callers here pass, so errno need not be looked at.
    if (*end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// 0 is a valid count. A negative value of `frames` stands for no limit (see hostCheckShotFrames),
// so the range starts at 0.
const char* optFrames(HostOptions& o, const char* a) {
    long long v;
    if (!parseInt(a, 0, 0x7FFFFFFF, &v)) return "--frames needs a count of frames";
    o.frames = static_cast<int>(v);
    return nullptr;
}

// `mo` has to be 1 to 12, since it indexes the table; optClock tests the month before it calls
// this. February 2000 has 29 days by the 400-year rule, 2023 falls through to the table's 28.
int daysInMonth(int y, int mo) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return mo == 2 && leap ? 29 : days[mo - 1];
}

const char* optClock(HostOptions& o, const char* a) {
    int y, mo, d, h, mi, s;
    char tail;
    // `tail` catches anything after the seconds: a full match gives 6, and one more character,
    // even a space, gives 7 and is refused. With fewer than 6 some of the variables are unset, so
    // the count has to be tested first; the || chain then stops before reading them.
    if (std::sscanf(a, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6 || y < 2000 ||
        y > 2099 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 59 ||
        h < 0 || mi < 0 || s < 0)
        return "--clock needs a real date and time, \"YYYY-MM-DD hh:mm:ss\" (2000 to 2099)";
    o.clock = a;
    return nullptr;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Something of that name is there (a file where a folder is wanted cannot be made a folder).
bool folderExists(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a link to nothing counts as present. isFolder follows links
    // and says no for it, yet a folder of that name could not be made.
    return lstat(path.c_str(), &st) == 0;
}

// A folder's path without its trailing slashes ("shots/" is the folder shots; "/" stays).
std::string folderPath(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // An empty path comes back empty; the loop leaves one character standing, which keeps "/"
    // whole.
    return dir;
}

// The folder a file or folder path lies in.
std::string folderOf(const std::string& path) {
    // The slashes at the end go first, or "out/shots/" would give "out/shots" instead of "out".
    const std::string p = folderPath(path);
    size_t slash = p.rfind('/');
    // "a.png" lies in ".", "/a.png" in "/", and "out/a.png" in "out". An empty path also gives
    // ".", so callers refuse an empty name themselves.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

// Making an entry in a folder takes both write and search permission on it, hence the two bits.
bool writableFolder(const std::string& dir) { return isFolder(dir) && access(dir.c_str(), W_OK | X_OK) == 0; }

// An output folder made when the run starts: one that can be written, or one that can be made.
bool outputFolderUsable(const std::string& dir) {
    // Just the last part of the path may be absent: for "a/b/c" the folder a/b has to exist
    // already and be writable.
    return isFolder(dir) ? writableFolder(dir) : !folderExists(dir) && writableFolder(folderOf(dir));
}

// An output file: not a folder, in a folder that can be written. Checked when the command line is
// read; whether its bytes can be written is seen only as the run writes them.
const char* outputFile(const char* option, const std::string& file, std::string* target) {
    // Static because the returned pointer is printed after this function has returned. The next
    // failing call overwrites it, which does no harm as the parser stops at the first error.
    static std::string err;
    // Without this test an empty name would get through: it is no folder, and folderOf gives "."
    // for it, which is usually writable.
    if (file.empty()) {
        err = std::string(option) + " needs a file";
        return err.c_str();
    }
    if (isFolder(file) || !writableFolder(folderOf(file))) {
        err = std::string(option) + " " + file + ": cannot write this file";
        return err.c_str();
    }
    *target = file;
    return nullptr;
}

// Controllers given to --match-pad by this command line.
unsigned padsGiven;

// The draw log's frames; those of --draw-log-after join once their line is printed, from any thread.
std::mutex drawLogLock;
// A frame may stand here twice, since hostDrawLogWanted asks just whether it is present.
std::vector<int> drawLogFrames;
// `heard` turns true at the first console line that holds `text` and stays so, so an entry adds
// one frame at most. It changes under drawLogLock.
struct DrawLogAfter {
    int frames;
    std::string text;
    bool heard;
};
// What is fixed is the number of entries, which lets hostDrawLogOn and hostDrawLogHeard test for
// empty without the lock; the `heard` flags still change.
std::vector<DrawLogAfter> drawLogAfter;  // fixed once the options are read

const char* optDrawLog(HostOptions&, const char* a) {
    long long f;
    if (!parseInt(a, 0, 0x7FFFFFFF, &f)) return "--draw-log needs a frame number";
    drawLogFrames.push_back(int(f));
    return nullptr;
}

const char* optDrawLogAfter(HostOptions&, const char* a) {
    const char* colon = std::strchr(a, ':');
    long long n;
    // The first colon splits, so the text may hold colons: "5:goal: A" gives 5 and "goal: A". An
    // empty text is refused because strstr would find it in any line.
    if (colon == nullptr || colon[1] == '\0' || !parseInt(std::string(a, colon).c_str(), 0, 0x7FFFFFFF, &n))
        return "--draw-log-after needs N:TEXT";
    drawLogAfter.push_back({int(n), colon + 1, false});
    return nullptr;
}

// Splits at the first colon, so "120:out/a.png" is frame 120 and file out/a.png. Whether the run
// reaches that frame is left to hostCheckShotFrames, as --frames may come later on the command
// line.
const char* optShot(HostOptions& o, const char* a) {
    const char* colon = std::strchr(a, ':');
    long long f;
    if (!colon || !parseInt(std::string(a, colon).c_str(), 0, 0x7FFFFFFF, &f) || !colon[1])
        return "--shot needs FRAME:FILE.png";
    std::string file = colon + 1;
    // Found out now rather than after the run has played up to the frame.
    std::string dir = folderOf(file);
    static std::string err;
    if (isFolder(file)) {
        err = "--shot " + std::string(a) + ": " + file + " is a folder, not a file";
        return err.c_str();
    }
    if (!writableFolder(dir)) {
        err = "--shot " + std::string(a) + ": cannot write into the folder " + dir;
        return err.c_str();
    }
    o.shots.push_back({static_cast<int>(f), file});
    return nullptr;
}

// Tests just that the path exists and is no folder, so a pipe passes too. The script's lines are
// read and judged later, by hostInputInit.
const char* optInput(HostOptions& o, const char* a) {
    static std::string err;
    struct stat st;
    if (stat(a, &st) != 0) {
        err = std::string("--input ") + a + ": no such file";
        return err.c_str();
    }
    if (S_ISDIR(st.st_mode)) {
        err = std::string("--input ") + a + ": is a folder, not an input script";
        return err.c_str();
    }
    o.input = a;
    return nullptr;
}

const char* optDisc(HostOptions& o, const char* a) {
    static std::string err;
    if (!isFolder(a)) {
        err = std::string("--disc ") + a + ": no such folder";
        return err.c_str();
    }
    o.disc = a;
    return nullptr;
}

// The comparison is exact and case counts: "EN" is refused.
const char* optLang(HostOptions& o, const char* a) {
    for (const char* code : hostLangCodes)
        if (!std::strcmp(a, code)) {
            o.lang = a;
            return nullptr;
        }
    // HOST_LANG_LIST is joined to the message as a literal, so it is separate from hostLangCodes:
    // a code added to one has to be added to the other, or the message and --help would not show
    // it.
    return "--lang needs one of " HOST_LANG_LIST;
}

const char* optShotsEvery(HostOptions& o, const char* a) {
    // "N DIR" as one argument, or N with the directory given by the next word (see the parser).
    long long n;
    std::string s(a);
    size_t sp = s.find(' ');
    // N starts at 1, as 0 in shotsEvery means no such screenshots. Only the first space splits, so
    // "30 my shots" is every 30 frames into the folder "my shots".
    if (sp == std::string::npos || !parseInt(s.substr(0, sp).c_str(), 1, 0x7FFFFFFF, &n) || sp + 1 >= s.size())
        return "--shots-every needs N DIR";
    // The folder is made when the run starts: it must be one that can be written, or be makeable.
    static std::string err;
    const std::string dir = folderPath(s.substr(sp + 1));
    if (!outputFolderUsable(dir)) {
        err = "--shots-every " + s + ": cannot write into the folder " + dir;
        return err.c_str();
    }
    o.shotsEvery = static_cast<int>(n);
    o.shotsDir = dir;
    return nullptr;
}

const char* optTv(HostOptions& o, const char* a) {
    if (!std::strcmp(a, "ntsc")) o.tv = HOST_TV_NTSC;
    else if (!std::strcmp(a, "pal")) o.tv = HOST_TV_PAL;
    else if (!std::strcmp(a, "eurgb60")) o.tv = HOST_TV_EURGB60;
    else return "--tv needs ntsc, pal or eurgb60";
    return nullptr;
}

// Channels given to --remote by this command line.
unsigned remotesGiven;

const char* optRemote(HostOptions& o, const char* a) {
    static std::string err;
    const char* colon = std::strchr(a, ':');
    long long ch;
    if (!colon || !parseInt(std::string(a, colon).c_str(), 0, 3, &ch)) return "--remote needs N:core|nunchuk|classic (N 0 to 3)";
    // Bit `ch` stands for channel `ch`: channel 2 sets the value 4, and a second --remote 2:...
    // finds it set. The table's row is repeatable, so the parser does not catch this itself.
    if (remotesGiven & (1u << ch)) {
        err = "--remote: channel " + std::to_string(ch) + " is given twice";
        return err.c_str();
    }
    remotesGiven |= 1u << ch;
    const std::string kind = colon + 1;  // the whole rest: no trailing words
    if (kind == "core") o.remote[ch] = HOST_REMOTE_CORE;
    else if (kind == "nunchuk") o.remote[ch] = HOST_REMOTE_NUNCHUK;
    else if (kind == "classic") o.remote[ch] = HOST_REMOTE_CLASSIC;
    else return "--remote needs N:core|nunchuk|classic (N 0 to 3)";
    return nullptr;
}

// --record-load-cache: a folder made when the run starts, as --shots-every's.
const char* optRecordLoadCache(HostOptions& o, const char* a) {
    static std::string err;
    const std::string dir = folderPath(a);
    // An empty path has to be refused here: outputFolderUsable would take it as a folder still to
    // be made in ".".
    if (dir.empty()) return "--record-load-cache needs a folder";
    if (!outputFolderUsable(dir)) {
        err = std::string("--record-load-cache ") + a + ": cannot write into the folder " + dir;
        return err.c_str();
    }
    o.recordLoadCache = dir;
    return nullptr;
}

const char* optDvdLatency(HostOptions& o, const char* a) {
    long long v;
    // The upper limit is 60 seconds, in microseconds of the virtual clock.
    if (!parseInt(a, 0, 60000000, &v)) return "--dvd-latency needs microseconds";
    o.dvdLatencyUs = v;
    return nullptr;
}

const char* optGxThreads(HostOptions& o, const char* a) {
    long long v;
    // 0 is refused because hostParseOptions uses it as the mark for an option not given.
    if (!parseInt(a, 1, 8, &v)) return "--gx-threads needs a count from 1 to 8";
    o.gxThreads = static_cast<int>(v);
    return nullptr;
}

// Splits "3,17" into teams 3 and 17. Team 0 is a valid id, so the rest of the code tells a run
// with --match by matchTeam[0] not being negative.
const char* optMatch(HostOptions& o, const char* a) {
    const char* comma = std::strchr(a, ',');
    long long t0, t1;
    if (!comma || !parseInt(std::string(a, comma).c_str(), 0, 127, &t0) || !parseInt(comma + 1, 0, 127, &t1))
        return "--match needs two team ids A,B (0 to 127)";
    o.matchTeam[0] = static_cast<int>(t0);
    o.matchTeam[1] = static_cast<int>(t1);
    return nullptr;
}

const char* optOnlineMatch(HostOptions& o, const char* a) {
    long long t;
    // Unlike --match, team 0 is refused here, though hostParseOptions still tests for given with
    // >= 0.
    if (!parseInt(a, 1, 127, &t)) return "--online-match needs a team id A (1 to 127)";
    o.onlineMatch = static_cast<int>(t);
    return nullptr;
}

#ifdef GAME_DEBUG
// Exists with its table row only when GAME_DEBUG is defined; otherwise --program is refused as an
// unknown option.
const char* optProgram(HostOptions& o, const char* a) {
    const char* comma = std::strchr(a, ',');
    long long c, e;
    if (!comma || !parseInt(std::string(a, comma).c_str(), 0, 0x7FFF, &c) || !parseInt(comma + 1, 0, 0x7FFF, &e))
        return "--program needs a program class and an entry C,E (0 to 32767)";
    o.program[0] = static_cast<int>(c);
    o.program[1] = static_cast<int>(e);
    return nullptr;
}
#endif

const char* optMatchPad(HostOptions& o, const char* a) {
    // The codes are not the positions in this list (coach0 is third and has 4), so it is `code`
    // that gets stored, not the index.
    static const struct {
        const char* name;
        int code;
    } roles[] = {{"side0", 0}, {"side1", 1}, {"coach0", 4}, {"manager0", 5}, {"coach1", 6}, {"manager1", 7}};
    static std::string err;
    const char* colon = std::strchr(a, ':');
    long long n;
    if (!colon || !parseInt(std::string(a, colon).c_str(), 0, 3, &n)) {
        err = std::string("--match-pad ") + a + ": the controller must be 0 to 3 (N:ROLE)";
        return err.c_str();
    }
    // One bit per controller, as optRemote does for channels. The mask is needed because the row
    // is repeatable, and a second role would otherwise silently replace the first.
    if (padsGiven & (1u << n)) {
        err = std::string("--match-pad ") + a + ": controller " + std::to_string(n) + " is given twice";
        return err.c_str();
    }
    padsGiven |= 1u << n;
    for (const auto& r : roles)
        if (!std::strcmp(colon + 1, r.name)) {
            o.matchPad[n] = r.code;
            return nullptr;
        }
    err = std::string("--match-pad ") + a + ": the role must be side0, side1, coach0, manager0, coach1 or manager1";
    return err.c_str();
}

const char* optPostEffect(HostOptions& o, const char* a) {
    const std::string e = a;
    if (e != "blur" && e != "crossfade" && e != "defocus" && e != "bloom" && e != "dof")
        return "--post-effect takes blur, crossfade, defocus, bloom or dof";
    o.postEffect = e;
    return nullptr;
}

const char* optSeed(HostOptions& o, const char* a) {
    long long v;
    if (!parseInt(a, 0, 0xFFFFFFFFll, &v)) return "--seed needs a number from 0 to 4294967295";
    // 0 is a valid seed, so the value alone cannot tell whether --seed was given; this flag does.
    o.seedGiven = true;
    o.seed = static_cast<u32>(v);
    return nullptr;
}

// HOST:PORT, HOST a name or an address ([v6] in brackets), PORT 1 to 65535.
const char* optOnline(HostOptions& o, const char* a) {
    static std::string err;
    const std::string v = a;
    // The last colon is the one before the port, since an IPv6 address holds colons itself:
    // "[::1]:28910" splits into "[::1]" and "28910".
    const size_t colon = v.rfind(':');
    long long port = 0;
    std::string host = colon == std::string::npos ? "" : v.substr(0, colon);
    // An address in brackets is whole, closed just before the port's colon.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    // The brackets come off for the tests below: a host with a colon passes only if it had them,
    // so "::1:28910" is refused, where the port's start would be unclear. "[]" is too short to
    // count as bracketed and fails on its brackets.
    if (bracketed) host = host.substr(1, host.size() - 2);
    const bool hostOk = !host.empty() && host.find_first_of(" \t/[]") == std::string::npos &&
                        (host.find(':') == std::string::npos || bracketed);
    // The colon is tested before substr uses its position. Without a colon `host` is empty, so
    // hostOk is already false.
    if (!hostOk || colon == std::string::npos || !parseInt(v.substr(colon + 1).c_str(), 1, 65535, &port)) {
        err = std::string("--online ") + a + ": expected HOST:PORT";
        return err.c_str();
    }
    // Stored as typed, brackets included, so whoever uses it has to split off the port again.
    o.online = v;
    return nullptr;
}

const char* optStateHash(HostOptions& o, const char* a) { return outputFile("--state-hash", a, &o.stateHash); }

const char* optAudioOut(HostOptions& o, const char* a) { return outputFile("--audio-out", a, &o.audioOut); }

const char* optSoundLog(HostOptions& o, const char* a) { return outputFile("--sound-log", a, &o.soundLog); }

// Declared ahead because the two need each other: a handler in the table calls printHelp, and
// printHelp walks the table.
void printHelp();

// The end of a listing (--help and friends): 0, or 74 when standard output could not take it.
[[noreturn]] void listed() {
    // Output to a file or pipe is buffered, so a full disk may show only at the flush; ferror adds
    // a failure from an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "game: standard output cannot be written (%s)\n", std::strerror(errno));
        std::exit(OS_EXIT_OUTPUT);
    }
    std::exit(0);
}

// The order here is the order of --help. The handlers of --help, --help-keys and --help-faults end
// the process through listed(), so words before them have been checked and words after them are
// not read.
const OptionDef table[] = {
    {"--headless", nullptr, "run without a window", [](HostOptions& o, const char*) -> const char* { o.headless = true; return nullptr; }},
    {"--frames", "N", "request power-off after N frames", optFrames},
    {"--disc", "DIR", "disc root (default: the sample disc of the build tree)", optDisc},
    {"--save", "DIR", "flash memory root", [](HostOptions& o, const char* a) -> const char* { o.save = a; return nullptr; }},
    {"--input", "FILE", "input script", optInput},
    {"--shot", "FRAME:FILE.png", "screenshot of a frame before --frames (repeatable)", optShot, true},
    {"--shots-every", "N DIR", "a screenshot every N frames into DIR", optShotsEvery},
    {"--tv", "ntsc|pal|eurgb60", "TV format", optTv},
    {"--wide", nullptr, "16:9 screen", [](HostOptions& o, const char*) -> const char* { o.wide = true; return nullptr; }},
    {"--progressive", nullptr, "progressive scan", [](HostOptions& o, const char*) -> const char* { o.progressive = true; return nullptr; }},
    {"--lang", HOST_LANG_LIST, "console language (default ja)", optLang},
    {"--clock", "\"YYYY-MM-DD hh:mm:ss\"", "start of the calendar (default 2012-01-01 10:00:00)", optClock},
    {"--fast", nullptr, "virtual clock in a window, as fast as possible", [](HostOptions& o, const char*) -> const char* { o.fast = true; return nullptr; }},
    {"--fault", "NAME=VALUE[@frameF][xN]", "inject a platform fault (repeatable)", [](HostOptions& o, const char* a) -> const char* { static std::string e; if (!hostFaultParse(a, &e)) return e.c_str(); o.faults.push_back(a); return nullptr; }, true},
    {"--help-faults", nullptr, "the fault names of every family", [](HostOptions&, const char*) -> const char* { hostFaultsPrintHelp(stdout); listed(); }},
    {"--trace", nullptr, "print the debug lines of a debug build", [](HostOptions& o, const char*) -> const char* { o.trace = true; return nullptr; }},
    {"--remote", "N:core|nunchuk|classic", "controller kind of channel N (repeatable, a channel once)", optRemote, true},
    {"--record-load-cache", "DIR", "record the load cache into DIR (made if missing)", optRecordLoadCache},
    {"--dvd-latency", "US", "disc read latency in virtual microseconds", optDvdLatency},
    {"--online", "HOST:PORT", "the online service (game-service; default 127.0.0.1:28910)", optOnline},
#ifdef GAME_DEBUG
    {"--program", "C,E", "debug build: start in program class C, entry E through the program scheduler", optProgram},
#endif
    {"--model-view", nullptr, "boot into the model viewer: the humanoid running on the pitch", [](HostOptions& o, const char*) -> const char* { o.modelView = true; return nullptr; }},
    {"--audio-out", "FILE.wav", "write what the mixer played to a WAV file (32 kHz stereo)", optAudioOut},
    {"--sound-log", "FILE", "write each sound's start, stop and end (\"FRAME S|T|E LABEL\", FRAME the output's 32 kHz sample frame) to FILE", optSoundLog},
    {"--gx-threads", "N", "rasteriser threads, 1 to 8 (default: the host's cores, up to 4); the picture is the same", optGxThreads},
    {"--match", "A,B", "play one match of teams A and B (the computer plays both unless --match-pad), print the result and power off", optMatch},
    {"--online-match", "A", "log in to the --online service, find an opponent by an open search, play one online match with team A, print the result (home side first) and power off", optOnlineMatch},
    {"--match-pad", "N:side0|side1|coach0|manager0|coach1|manager1", "with --match: controller N (0-3) joins as a player of a side, or as a side's coach or manager (repeatable; channel N of --input plays it)", optMatchPad, true},
    {"--match-shootout", nullptr, "with --match: a draw at full time goes to the penalty shoot-out, whose score the result line adds", [](HostOptions& o, const char*) -> const char* { o.matchShootout = true; return nullptr; }},
    {"--seed", "N", "with --match: seed of the library's random numbers just before the match (default: the start-up seed)", optSeed},
    {"--state-hash", "FILE", "with --match: write a hash of the match state per match frame (\"F HASH\") to FILE; with --online-match, per executed lock-step frame (\"RELATIVE-FRAME HASH\")", optStateHash},
    {"--no-render", nullptr, "the graphics processor draws nothing and nothing is presented (world matrices still move; hair, capes and the nets' strips, only seen, are left)", [](HostOptions& o, const char*) -> const char* { o.noRender = true; return nullptr; }},
    {"--draw-shots-only", nullptr, "with --shot: draw only the few frames before each screenshot, the others as --no-render (a cheap run with its pictures)", [](HostOptions& o, const char*) -> const char* { o.drawShotsOnly = true; return nullptr; }},
    {"--draw-log-after", "N:TEXT", "as --draw-log for the frame N frames after the one following the first console line that holds TEXT (repeatable)", optDrawLogAfter, true},
    {"--draw-log", "FRAME", "print each sprite and text queued for FRAME (\"draw FRAME S|T LAYER PAGE X0 X1 Y0 Y1 ALPHA PART MESSAGE TEXT\"), drawn or not (repeatable)", optDrawLog, true},
    {"--post-effect", "blur|crossfade|defocus|bloom|dof", "keep one full-screen post-effect installed over the run (debug)", optPostEffect},
    {"--trace-pads", nullptr, "print the pad words of every frame", [](HostOptions& o, const char*) -> const char* { o.tracePads = true; return nullptr; }},
    {"--help-keys", nullptr, "the key map of live input", [](HostOptions&, const char*) -> const char* { std::fputs(hostInputKeyHelp().c_str(), stdout); listed(); }},
    {"--help", nullptr, "this list and the exit codes", [](HostOptions&, const char*) -> const char* { printHelp(); listed(); }},
};

void printHelp() {
    // An option too long for the column has its text on the next line, in the column.
    constexpr int kColumn = 32;
    std::printf("usage: game [options]\n\noptions:\n");
    for (const OptionDef& d : table) {
        std::string left = d.name;
        if (d.arg) left += std::string(" ") + d.arg;
        // "--frames N" has 10 characters and is padded to 32, its help on the same line. From 32
        // characters on the name gets a line of its own and the empty string pads the second line
        // to the same column.
        if (int(left.size()) < kColumn) std::printf("  %-*s %s\n", kColumn, left.c_str(), d.help);
        else std::printf("  %s\n  %-*s %s\n", left.c_str(), kColumn, "", d.help);
    }
    std::printf("\nplaying online (two games meet through the service):\n"
                "  game-service --dir DIR              start the service once (beside game in the build folder;\n"
                "                                      DIR keeps its players; 127.0.0.1:28910, --listen ADDR --port N)\n"
                "  game --online HOST:PORT             each player's game names it (default 127.0.0.1:28910), then\n"
                "                                      chooses online play in the main menu\n"
                "  game --online HOST:PORT --online-match A\n"
                "                                      in two games at once: one match without the menus, team A\n");
    // The numbers come from the constants, so the arguments at the end have to keep the order of
    // the seven lines.
    std::printf("\nexit codes:\n"
                "  %-3d power off (also the end of --frames)\n"
                "  %-3d bad command line or input script, or the save folder in use by another game\n"
                "  %-3d restart\n"
                "  %-3d return to the Wii Menu\n"
                "  %-3d go to the data manager\n"
                "  %-3d fatal error\n"
                "  %-3d an output asked for (--shot, --shots-every, --state-hash, --audio-out, --sound-log,\n"
                "      --record-load-cache, standard output) could not be written or taken (one found\n"
                "      unwritable before the first frame is a bad command line), or the result of\n"
                "      --online-match could not be given (an online error, no opponent, the frames ran out first)\n",
                OS_EXIT_POWER_OFF, OS_EXIT_BAD_COMMAND_LINE, OS_EXIT_RESTART, OS_EXIT_MENU,
                OS_EXIT_DATA_MANAGER, OS_EXIT_FATAL, OS_EXIT_OUTPUT);
}

// A variable that is set but empty counts as not set.
bool hostEnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0;
}

// Does not return, which the callers rely on: hostParseOptions uses `def` right after its null
// test. The text may quote the user's words, so control bytes are shown as escapes rather than
// sent to the terminal; parts already escaped are printable and pass unchanged.
[[noreturn]] void badCommandLine(const char* text) {
    std::fprintf(stderr, "game: %s (see --help)\n", hostShownWord(text, std::string::npos).c_str());
    OSHostExitEarly(OS_EXIT_BAD_COMMAND_LINE);
}

// What to type for a word that is no option: -h, or --opt=value.
std::string unknownOption(const char* a) {
    std::string text = "unknown option " + hostShownWord(a);
    if (!std::strcmp(a, "-h") || !std::strcmp(a, "-help") || !std::strcmp(a, "-?")) return text + ": type game --help for the options";
    const char* eq = std::strchr(a, '=');
    if (!std::strncmp(a, "--", 2) && eq != nullptr) {
        // For "--tv=pal" the name is "--tv", whose row takes a value, so the message suggests
        // "--tv pal". "--wide=1" gets the plain message, as --wide takes none.
        const std::string name(a, eq);
        for (const OptionDef& d : table)
            if (name == d.name && d.arg != nullptr)
                return text + ": give the value as the next word, " + name + " " + hostShownWord(eq + 1);
    }
    return text;
}
} // namespace

// Bytes outside printable ASCII become \xNN, so a two-byte UTF-8 letter shows as two escapes.
// `max` counts bytes of the word, not characters of the result.
std::string hostShownWord(const std::string& word, size_t max) {
    std::string out;
    for (size_t n = 0; n < word.size(); n++) {
        // Reached only while bytes remain, so the dots mean that something was cut: with max 3
        // "abcdef" gives "abc..." and "abc" stays whole.
        if (n == max) return out + "...";
        // A plain char may be negative, which as an int would print as \xFFFFFFC3 instead of \xC3.
        const unsigned char c = static_cast<unsigned char>(word[n]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

const char* const hostLangCodes[10] = {"ja", "en", "de", "fr", "es", "it", "nl", "zh-hans", "zh-hant", "ko"};

HostOptions& hostOptions() { return options; }

// Needs no lock: with an entry in drawLogAfter the second test is not reached, and without one
// hostDrawLogHeard adds nothing, so drawLogFrames no longer changes after the options are read.
bool hostDrawLogOn() { return !drawLogAfter.empty() || !drawLogFrames.empty(); }

bool hostDrawLogWanted(int frame) {
    // hostDrawLogHeard may be adding a frame from another thread, which can move the vector's
    // storage during the search.
    const std::lock_guard<std::mutex> l(drawLogLock);
    return std::find(drawLogFrames.begin(), drawLogFrames.end(), frame) != drawLogFrames.end();
}

void hostDrawLogHeard(const char* text) {
    // Leaves a run without --draw-log-after free of the lock on each console line.
    if (drawLogAfter.empty()) return;
    const std::lock_guard<std::mutex> l(drawLogLock);
    for (DrawLogAfter& a : drawLogAfter)
        if (!a.heard && std::strstr(text, a.text.c_str()) != nullptr) {
            a.heard = true;
            // Text heard in frame 100 with N 5 asks for frame 106; N 0 asks for 101. One line can
            // satisfy several entries.
            drawLogFrames.push_back(hostFrame() + 1 + a.frames);
        }
}

// noRender is asked first and wins. With drawShotsOnly the shots may stand in any order and their
// ranges may overlap.
bool hostDrawsFrame(int frame) {
    const HostOptions& o = hostOptions();
    if (o.noRender) return false;
    if (!o.drawShotsOnly) return true;
    // A shot of frame 100 has frames 96 to 100 drawn. For a shot before frame 4 the lower bound is
    // negative and does no harm.
    constexpr int kSettle = 4;
    for (const HostShot& s : o.shots)
        if (frame <= s.frame && frame >= s.frame - kSettle) return true;
    return false;
}

// Frames count from 0, so with --frames 100 the last one is 99 and a shot of frame 100 would not
// be taken. A negative count means no limit, and any shot passes.
void hostCheckShotFrames() {
    const HostOptions& o = options;
    if (o.frames < 0) return;
    for (const HostShot& s : o.shots)
        if (s.frame >= o.frames) {
            std::string text = "--shot " + std::to_string(s.frame) + ":" + s.file + ": the run plays frames 0 to " +
                               std::to_string(o.frames - 1) + " (--frames " + std::to_string(o.frames) + ")";
            badCommandLine(text.c_str());
        }
}

// Works in two stages: each word goes through its table row's handler, then rules between options
// are tested once all are known, so the order on the command line does not matter. Values derived
// from several options are set last.
void hostParseOptions(int argc, char** argv) {
    HostOptions& o = options;
    // 0 marks that --gx-threads was not given; the default is worked out below.
    o.gxThreads = 0;
    padsGiven = 0;
    remotesGiven = 0;
    // Holds the rows seen so far that may come once; repeatable rows are left out and do their own
    // counting where they need it.
    std::vector<const OptionDef*> given;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        const OptionDef* def = nullptr;
        for (const OptionDef& d : table)
            if (!std::strcmp(d.name, a)) def = &d;
        if (!def) badCommandLine(unknownOption(a).c_str());
        if (!def->repeatable) {
            for (const OptionDef* g : given)
                if (g == def) badCommandLine((std::string(def->name) + " is given twice").c_str());
            given.push_back(def);
        }
        const char* err;
        if (!def->arg) {
            err = def->fn(o, nullptr);
        } else {
            if (i + 1 >= argc) badCommandLine((std::string(a) + " needs an argument: " + a + " " + def->arg).c_str());
            // Joining gives the handler one form: "--shots-every 30 shots" and "--shots-every \"30
            // shots\"" both arrive as "30 shots". A next word that starts with "--" is taken as an
            // option instead, and the handler then refuses the half value.
            std::string arg = argv[++i];
            // Options whose argument has two words may take them as two command-line words.
            if (std::strchr(def->arg, ' ') && arg.find(' ') == std::string::npos && i + 1 < argc &&
                std::strncmp(argv[i + 1], "--", 2) != 0)
                arg += std::string(" ") + argv[++i];
            // `arg` is gone by the time the error is printed, so a handler has to return a literal
            // or its own static string, not a pointer into its argument.
            err = def->fn(o, arg.c_str());
        }
        if (err) badCommandLine(err);
    }
    // Has to wait for the whole command line, since --frames may follow --shot.
    hostCheckShotFrames();
    // Options that only a match uses, and screenshots of a run that draws nothing.
    if (o.matchTeam[0] < 0) {
        // A controller without a role has a negative code here, since 0 is the role side0.
        for (int n : o.matchPad)
            if (n >= 0) badCommandLine("--match-pad needs --match");
        if (o.seedGiven) badCommandLine("--seed needs --match (it seeds the match)");
        if (!o.stateHash.empty() && o.onlineMatch < 0)
            badCommandLine("--state-hash needs --match or --online-match (it hashes the match's frames)");
        if (o.matchShootout) badCommandLine("--match-shootout needs --match (it is a rule of the match)");
    }
    if (o.onlineMatch >= 0 && o.matchTeam[0] >= 0) badCommandLine("--online-match cannot be taken with --match (each is a whole run)");
    if (o.modelView && o.matchTeam[0] >= 0) badCommandLine("--model-view cannot be taken with --match (each is a whole run)");
    // The save folder's default lies below the home folder: without one, nothing is written elsewhere.
    if (o.save.empty() && !hostEnvSet("XDG_DATA_HOME") && !hostEnvSet("HOME"))
        badCommandLine("neither HOME nor XDG_DATA_HOME is set: give the save folder with --save DIR");
    if (o.noRender && !o.shots.empty()) badCommandLine("--shot cannot be taken with --no-render (nothing is drawn)");
    if (o.noRender && o.shotsEvery > 0) badCommandLine("--shots-every cannot be taken with --no-render (nothing is drawn)");
    // hostDrawsFrame looks only at `shots`, so without any it would draw nothing, and the pictures
    // of --shots-every would fall on frames left undrawn.
    if (o.drawShotsOnly && (o.noRender || o.shots.empty() || o.shotsEvery > 0))
        badCommandLine("--draw-shots-only needs --shot, and neither --no-render nor --shots-every");
    // Four rasteriser threads unless asked (fewer on a smaller host): the drawn match measures
    // fastest on four on an idle machine; more wait longer at the copies' drains.
    if (o.gxThreads == 0) {
        // The library returns 0 when it cannot tell the number, which becomes 1 thread; 2 cores
        // give 2 threads, 16 give 4. A count given with --gx-threads is not capped here.
        const unsigned cores = std::thread::hardware_concurrency();
        o.gxThreads = cores < 1 ? 1 : (cores > 4 ? 4 : static_cast<int>(cores));
    }
    // Without a display there is no window.
    o.noDisplay = !o.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    // noDisplay is worked out before headless is forced on, so it still tells a run that found no
    // display from one that asked for --headless.
    if (o.noDisplay) o.headless = true;
    // Comes last so that a run turned headless for want of a display also gets the virtual clock.
    o.virtualClock = o.headless || o.fast;
}
