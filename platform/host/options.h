// The command line of `game`: one record that every stand-in module reads.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

enum HostTvFormat { HOST_TV_NTSC, HOST_TV_PAL, HOST_TV_EURGB60 };
enum HostRemoteKind { HOST_REMOTE_CORE, HOST_REMOTE_NUNCHUK, HOST_REMOTE_CLASSIC };

struct HostShot {
    int frame;
    std::string file;
};

struct HostOptions {
    bool headless = false;          // no window (also when there is no display)
    bool noDisplay = false;         // a window was wanted, but neither DISPLAY nor WAYLAND_DISPLAY is set
    int frames = -1;                // power-off request after N frames; -1: none
    std::string disc;               // disc root; empty: the sample disc of the build tree
    std::string save;               // flash root; empty: $XDG_DATA_HOME/game/nand
    std::string input;              // input script
    std::vector<HostShot> shots;    // --shot FRAME:FILE.png
    int shotsEvery = 0;             // --shots-every N DIR
    std::string shotsDir;
    HostTvFormat tv = HOST_TV_NTSC;
    bool wide = false;
    bool progressive = false;
    std::string lang = "ja";
    std::string clock = "2012-01-01 10:00:00";  // start of the virtual calendar
    bool virtualClock = true;       // headless default; a window uses the real clock unless --fast
    bool fast = false;
    std::vector<std::string> faults;  // --fault NAME=VALUE[@frameF][xN]
    bool trace = false;
    bool tracePads = false;         // --trace-pads: the pad words of every frame on stdout
    HostRemoteKind remote[4] = {HOST_REMOTE_NUNCHUK, HOST_REMOTE_NUNCHUK, HOST_REMOTE_NUNCHUK,
                                HOST_REMOTE_NUNCHUK};
    std::string recordLoadCache;    // --record-load-cache DIR
    s64 dvdLatencyUs = 0;           // --dvd-latency US (virtual microseconds)
    std::string online;             // --online HOST:PORT: the online service; empty: the default
    bool modelView = false;         // --model-view: boot into the model viewer
    std::string audioOut;           // --audio-out FILE.wav: what the mixer played (headless)
    std::string soundLog;           // --sound-log FILE: the sounds started, stopped and ended, by output frame
    int gxThreads = 1;              // --gx-threads N; a parsed command line without it: the host's cores, up to 4
    int onlineMatch = -1;           // --online-match A: the sample team of an online match; -1: none
    int matchTeam[2] = {-1, -1};    // --match A,B: the team ids of sides 0 and 1; -1: no match
    bool seedGiven = false;         // --seed N: the library generator's seed just before the match
    u32 seed = 0;
    std::string stateHash;          // --state-hash FILE: "F HASH" per match frame
    bool noRender = false;          // --no-render: the graphics processor draws nothing, nothing is presented
    bool drawShotsOnly = false;     // --draw-shots-only: only the frames just before a --shot are drawn
    // --match-pad N:ROLE: the side code controller N joins the match with (0, 1 play a side; 4, 5
    // coach and manager of side 0; 6, 7 of side 1); -1: not given (the controller does not join).
    int matchPad[4] = {-1, -1, -1, -1};
    bool matchShootout = false;     // --match-shootout: a draw at full time goes to the penalty shoot-out
    std::string postEffect;         // --post-effect blur|crossfade|defocus|bloom|dof: kept installed over the run
    // --program C,E (builds with GAME_DEBUG only): start in program class C, entry E; -1: none.
    int program[2] = {-1, -1};
};

// The console languages of --lang, indexed by the system setting's language number.
#define HOST_LANG_LIST "ja|en|de|fr|es|it|nl|zh-hans|zh-hant|ko"
extern const char* const hostLangCodes[10];

// The options of this run (defaults until hostParseOptions runs).
HostOptions& hostOptions();

// Parses argv into hostOptions(). --help and friends print and exit 0; a bad command line prints
// the reason and exits with code 2.
void hostParseOptions(int argc, char** argv);

// A word from outside (a command line, an input script) as it may be printed: control bytes and
// bytes past ASCII as \xNN, cut after `max` characters.
std::string hostShownWord(const std::string& word, size_t max = 64);

// Whether the graphics processor draws FRAME: not under --no-render, and under --draw-shots-only
// only the few frames up to each --shot (the picture settles: copies and effects of the frame
// before are drawn).
bool hostDrawsFrame(int frame);

// A --shot at or past the run's last frame is a bad command line (exit 2); checked again once a
// headless run has its default frame count.
void hostCheckShotFrames();
