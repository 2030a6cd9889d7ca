// Host input: input scripts, live keyboard/mouse/SDL controllers, and the power request of a closed
// window or a termination signal.
#include "platform/host/input.h"
#include "platform/host/draw_log_frames.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/host/options.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad_host.h"

namespace {

// ---- Script ---------------------------------------------------------------------------------

struct ScriptLine {
    // Counted from g_base, which is 0 at first and becomes the current frame when an `after` text
    // has been heard.
    int frame;
    int chan;
    WPADHostState state;  // the channel's whole state from this frame on
    // False keeps the extension the channel has when the line is applied; state.ext is then not
    // used.
    bool has_ext;
    bool disconnect;
};

struct ButtonName {
    const char* name;
    u32 core;     // WPAD_BUTTON_* when the remote (with or without Nunchuk) is held
    u32 classic;  // WPAD_CL_* when a Classic Controller is held
};

// A 0 means that the device has no such button: "X" with a Nunchuk attached is accepted by the
// parser but presses nothing. The names are compared with their case.
const ButtonName kButtons[] = {
    {"A", WPAD_BUTTON_A, WPAD_CL_BUTTON_A},
    {"B", WPAD_BUTTON_B, WPAD_CL_BUTTON_B},
    {"1", WPAD_BUTTON_1, 0},
    {"2", WPAD_BUTTON_2, 0},
    {"MINUS", WPAD_BUTTON_MINUS, WPAD_CL_BUTTON_MINUS},
    {"PLUS", WPAD_BUTTON_PLUS, WPAD_CL_BUTTON_PLUS},
    {"HOME", WPAD_BUTTON_HOME, WPAD_CL_BUTTON_HOME},
    {"UP", WPAD_BUTTON_UP, WPAD_CL_BUTTON_UP},
    {"DOWN", WPAD_BUTTON_DOWN, WPAD_CL_BUTTON_DOWN},
    {"LEFT", WPAD_BUTTON_LEFT, WPAD_CL_BUTTON_LEFT},
    {"RIGHT", WPAD_BUTTON_RIGHT, WPAD_CL_BUTTON_RIGHT},
    {"C", WPAD_BUTTON_C, 0},
    {"Z", WPAD_BUTTON_Z, 0},
    {"X", 0, WPAD_CL_BUTTON_X},
    {"Y", 0, WPAD_CL_BUTTON_Y},
    {"L", 0, WPAD_CL_TRIGGER_L},
    {"R", 0, WPAD_CL_TRIGGER_R},
    {"ZL", 0, WPAD_CL_TRIGGER_ZL},
    {"ZR", 0, WPAD_CL_TRIGGER_ZR},
};

// strtod also accepts "nan" and "inf", and a NaN would pass both range comparisons, so finiteness
// is tested as well. Trailing characters are refused.
bool parseNumber(const std::string& s, double lo, double hi, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Digits only, so signs, spaces and hexadecimal are refused. Ten digits may exceed a 32-bit long,
// but strtol then returns the largest long, which is above the limits used here and is refused
// too.
bool parseInt(const std::string& s, long lo, long hi, long* out) {
    if (s.empty() || s.size() > 10) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    long v = std::strtol(s.c_str(), nullptr, 10);
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parseExt(const std::string& s, u32* ext) {
    if (s == "core") *ext = WPAD_DEV_CORE;
    else if (s == "nunchuk") *ext = WPAD_DEV_FREESTYLE;
    else if (s == "classic") *ext = WPAD_DEV_CLASSIC;
    else return false;
    return true;
}

// Buttons are kept by name; which device word they land in depends on the extension at the time.
struct Parsed {
    // The button words in line.state stay unset while parsing; applyLine fills them from core and
    // classic once it knows the extension.
    ScriptLine line;
    u32 core;
    u32 classic;
    std::string after;  // not empty: the line `after TEXT`, which waits for the program to report TEXT
};

// Turns one line of FRAME CHANNEL BUTTONS and options into *p. On failure it returns false with
// the reason in *why, and *p may be partly filled.
bool parseLine(const std::string& raw, int prev_frame, Parsed* p, std::string* why) {
    std::istringstream in(raw);
    std::vector<std::string> tok;
    for (std::string t; in >> t;) tok.push_back(t);
    long frame = 0, chan = 0;
    // The comma operator stores the reason and then yields false; the error returns below use the
    // same form.
    if (tok.size() < 3) return *why = "expected FRAME CHANNEL BUTTONS", false;
    if (!parseInt(tok[0], 0, 100000000, &frame)) return *why = "bad frame '" + hostShownWord(tok[0]) + "'", false;
    // An equal frame is allowed, so several channels can change in the same frame. Applying the
    // script depends on this order, since it stops at the first line that is not due.
    if (frame < prev_frame) return *why = "frame " + tok[0] + " is before the previous line's", false;
    if (!parseInt(tok[1], 0, 3, &chan)) return *why = "bad channel '" + hostShownWord(tok[1]) + "' (0-3)", false;
    *p = Parsed{};
    p->line.frame = (int)frame;
    p->line.chan = (int)chan;
    p->line.state.connected = true;
    if (tok[2] != "-") {
        std::string names = tok[2];
        size_t pos = 0;
        while (true) {
            size_t plus = names.find('+', pos);
            // "A+B" gives "A" from position 0 and "B" from position 2. A leading, trailing or
            // doubled plus gives an empty name, which is refused as an unknown button.
            std::string n = names.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
            const ButtonName* b = std::find_if(std::begin(kButtons), std::end(kButtons),
                                               [&](const ButtonName& k) { return n == k.name; });
            if (b == std::end(kButtons)) return *why = "unknown button '" + hostShownWord(n) + "'", false;
            p->core |= b->core;
            p->classic |= b->classic;
            if (plus == std::string::npos) break;
            pos = plus + 1;
        }
    }
    bool seen_stick = false, seen_cstick = false, seen_pointer = false, seen_conn = false,
         seen_lowbat = false, seen_accel = false;
    for (size_t i = 3; i < tok.size(); i++) {
        const std::string& w = tok[i];
        // True when at least n more words follow word i; it has to be asked before tok[i + n] is
        // read.
        auto need = [&](size_t n) { return i + n < tok.size(); };
        if (w == "stick" || w == "cstick") {
            bool& seen = w == "stick" ? seen_stick : seen_cstick;
            if (seen) return *why = "repeated '" + w + "'", false;
            seen = true;
            double x, y;
            if (!need(2) || !parseNumber(tok[i + 1], -1, 1, &x) || !parseNumber(tok[i + 2], -1, 1, &y))
                return *why = "'" + w + "' needs X Y between -1 and 1", false;
            f32* dst = w == "stick" ? p->line.state.stick : p->line.state.cstick;
            dst[0] = (f32)x;
            dst[1] = (f32)y;
            // Skips the two arguments; the loop's own step then moves past the keyword.
            i += 2;
        } else if (w == "pointer") {
            if (seen_pointer) return *why = "repeated 'pointer'", false;
            seen_pointer = true;
            double x, y;
            // "off" leaves the pointer as the fresh state has it, but counts as the line's one
            // 'pointer' option.
            if (need(1) && tok[i + 1] == "off") {
                i += 1;
                continue;
            }
            if (!need(2) || !parseNumber(tok[i + 1], -10000, 10000, &x) ||
                !parseNumber(tok[i + 2], -10000, 10000, &y))
                return *why = "'pointer' needs X Y in pixels or 'off'", false;
            p->line.state.pointer = true;
            p->line.state.px = (f32)x;
            p->line.state.py = (f32)y;
            i += 2;
        } else if (w == "accel") {
            if (seen_accel) return *why = "repeated 'accel'", false;
            seen_accel = true;
            double a[3];
            for (int k = 0; k < 3; k++)
                if (!need(size_t(k) + 1) || !parseNumber(tok[i + 1 + size_t(k)], -8, 8, &a[k]))
                    return *why = "'accel' needs X Y Z between -8 and 8 g", false;
            for (int k = 0; k < 3; k++) p->line.state.acc[k] = (f32)a[k];
            i += 3;
        } else if (w == "ext") {
            if (p->line.has_ext) return *why = "repeated 'ext'", false;
            if (!need(1) || !parseExt(tok[i + 1], &p->line.state.ext))
                return *why = "'ext' needs core, nunchuk or classic", false;
            p->line.has_ext = true;
            i += 1;
        } else if (w == "connect" || w == "disconnect") {
            // One flag serves both words, so a line can hold only one of them. A line with neither
            // connects the channel, just as "connect" does.
            if (seen_conn) return *why = "repeated connect/disconnect", false;
            seen_conn = true;
            p->line.disconnect = w == "disconnect";
        } else if (w == "lowbat") {
            if (seen_lowbat) return *why = "repeated 'lowbat'", false;
            seen_lowbat = true;
            p->line.state.lowbat = true;
        } else {
            return *why = "unexpected '" + hostShownWord(w) + "'", false;
        }
    }
    return true;
}

std::vector<Parsed> g_script;
// Index of the first line not yet applied. It never moves past an `after` line until that line's
// text has been heard.
size_t g_next = 0;
// Stays true when the script has run out, and is true for an empty script as well, so live input
// does not take over.
bool g_scripted = false;
// An `after` line: the lines before it are pressed until the program reports its text (a console
// line, from any thread); then the ones not reached are dropped and the lines after it count their
// frames from the frame that follows the report.
std::mutex g_after_lock;
std::string g_after;  // the text waited for now ("" none)
// Set by hostInputHeard on whichever thread prints, and read at the start of the next frame;
// guarded by g_after_lock.
bool g_heard = false;
int g_base = 0;       // the frame the lines of the current part count from

// The `after` line at or behind the next line, which is the one listened for.
void listen_next_after() {
    // The script is searched before the lock is taken, because hostInputHeard touches only g_after
    // and g_heard.
    std::string text;
    for (size_t i = g_next; i < g_script.size(); i++)
        if (!g_script[i].after.empty()) {
            text = g_script[i].after;
            break;
        }
    // The text and the flag change together under the lock, so a report that matched the previous
    // text cannot count for the new one. With no `after` line left the text is empty and nothing
    // is listened for.
    const std::lock_guard<std::mutex> l(g_after_lock);
    g_after = text;
    g_heard = false;
}
// Lets hostInputBeginFrame set the starting state itself when hostInputInit was not called, or
// after a reset.
bool g_started = false;

// ---- Live -----------------------------------------------------------------------------------

struct KeyMap {
    SDL_Keycode key;
    const char* key_name;
    u32 core;
    u32 classic;
    int axis;  // 0 none; 1/2 stick -x/+x, 3/4 stick -y/+y; 5-8 the same for the right stick; 9 swing
    const char* what;
};

const KeyMap kKeys[] = {
    {SDLK_UP, "Up", WPAD_BUTTON_UP, WPAD_CL_BUTTON_UP, 0, "+Control Pad up"},
    {SDLK_DOWN, "Down", WPAD_BUTTON_DOWN, WPAD_CL_BUTTON_DOWN, 0, "+Control Pad down"},
    {SDLK_LEFT, "Left", WPAD_BUTTON_LEFT, WPAD_CL_BUTTON_LEFT, 0, "+Control Pad left"},
    {SDLK_RIGHT, "Right", WPAD_BUTTON_RIGHT, WPAD_CL_BUTTON_RIGHT, 0, "+Control Pad right"},
    {SDLK_x, "X", WPAD_BUTTON_A, WPAD_CL_BUTTON_A, 0, "A (Classic a)"},
    {SDLK_z, "Z", WPAD_BUTTON_B, WPAD_CL_BUTTON_B, 0, "B (Classic b)"},
    {SDLK_1, "1", WPAD_BUTTON_1, 0, 0, "1"},
    {SDLK_2, "2", WPAD_BUTTON_2, 0, 0, "2"},
    {SDLK_MINUS, "-", WPAD_BUTTON_MINUS, WPAD_CL_BUTTON_MINUS, 0, "- (minus)"},
    {SDLK_EQUALS, "=", WPAD_BUTTON_PLUS, WPAD_CL_BUTTON_PLUS, 0, "+ (plus)"},
    {SDLK_h, "H", WPAD_BUTTON_HOME, WPAD_CL_BUTTON_HOME, 0, "HOME"},
    {SDLK_c, "C", WPAD_BUTTON_C, WPAD_CL_BUTTON_X, 0, "Nunchuk C (Classic x)"},
    {SDLK_v, "V", WPAD_BUTTON_Z, WPAD_CL_BUTTON_Y, 0, "Nunchuk Z (Classic y)"},
    {SDLK_q, "Q", 0, WPAD_CL_TRIGGER_L, 0, "Classic L"},
    {SDLK_e, "E", 0, WPAD_CL_TRIGGER_R, 0, "Classic R"},
    {SDLK_r, "R", 0, WPAD_CL_TRIGGER_ZL, 0, "Classic ZL"},
    {SDLK_f, "F", 0, WPAD_CL_TRIGGER_ZR, 0, "Classic ZR"},
    {SDLK_a, "A", 0, 0, 1, "stick left (Nunchuk, Classic left stick)"},
    {SDLK_d, "D", 0, 0, 2, "stick right"},
    {SDLK_s, "S", 0, 0, 3, "stick down"},
    {SDLK_w, "W", 0, 0, 4, "stick up"},
    {SDLK_j, "J", 0, 0, 5, "Classic right stick left"},
    {SDLK_l, "L", 0, 0, 6, "Classic right stick right"},
    {SDLK_k, "K", 0, 0, 7, "Classic right stick down"},
    {SDLK_i, "I", 0, 0, 8, "Classic right stick up"},
    {SDLK_g, "G", 0, 0, 9, "swing the Wii Remote (held: one swing of 3.5 g)"},
};

// What is held down now, not a queue of events: hostInputHandleEvent updates it and applyLive
// reads it once a frame. A key pressed and released between two frames is therefore not seen.
struct Live {
    u32 key_core = 0, key_classic = 0;
    bool key_axis[10] = {};
    bool mouse_in = false;
    f32 mx = 320, my = 240;
    u32 mouse_core = 0;
    SDL_GameController* pad[4] = {};
    // The motor state last sent to the controller, so that a rumble command goes out only on a
    // change.
    u32 played_motor[4] = {};
};
Live g_live;

// A signal handler may do very little, so it only sets this flag; the power request is made at the
// start of the next frame.
volatile std::sig_atomic_t g_signal = 0;

void onSignal(int sig) {
    g_signal = 1;
    std::signal(sig, SIG_DFL);  // a second signal ends the process at once
}

u32 extOf(HostRemoteKind k) {
    switch (k) {
    case HOST_REMOTE_CORE: return WPAD_DEV_CORE;
    case HOST_REMOTE_CLASSIC: return WPAD_DEV_CLASSIC;
    default: return WPAD_DEV_FREESTYLE;
    }
}

// Gives each channel the extension chosen in the options. Script lines without 'ext' and live
// input both keep it.
void startState() {
    for (s32 ch = 0; ch < WPAD_MAX_CONTROLLERS; ch++) {
        WPADHostState s;
        s.ext = extOf(hostOptions().remote[ch]);
        s.connected = ch == 0;  // a first Wii Remote is always there
        WPADHostSetState(ch, s);
    }
}

void applyLine(const Parsed& p) {
    // Starts from the line's state and not from the channel's, so a stick, pointer or acceleration
    // that the line does not mention returns to its default. Only the extension is carried over.
    WPADHostState s = p.line.state;
    const WPADHostState& old = WPADHostGetState(p.line.chan);
    if (!p.line.has_ext) s.ext = old.ext;
    s.connected = !p.line.disconnect;
    if (s.ext == WPAD_DEV_CLASSIC) {
        // With a Classic Controller the other names go to its own button word: "A+1" sets the
        // Classic's A in cl_buttons and 1 on the remote.
        s.buttons = p.core & (WPAD_BUTTON_1 | WPAD_BUTTON_2);  // the remote's own buttons in hand
        s.cl_buttons = p.classic;
    } else {
        s.buttons = p.core;
        s.cl_buttons = 0;
    }
    // A disconnected channel must not keep buttons, sticks or a pointer, even if the same line
    // names some.
    if (!s.connected) {
        s.buttons = s.cl_buttons = 0;
        s.stick[0] = s.stick[1] = s.cstick[0] = s.cstick[1] = 0;
        s.pointer = false;
    }
    WPADHostSetState(p.line.chan, s);
}

// The lowest value, -32768, divides to slightly less than -1, so the result is clamped.
f32 axisOf(Sint16 v) {
    f32 f = v / 32767.0f;
    return std::clamp(f, -1.0f, 1.0f);
}

// Builds each channel's state from the held keys, the mouse and the controllers. It starts from
// the current state, so the extension and the other fields it does not set are kept.
void applyLive() {
    for (s32 ch = 0; ch < WPAD_MAX_CONTROLLERS; ch++) {
        WPADHostState s = WPADHostGetState(ch);
        u32 core = 0, classic = 0;
        f32 st[2] = {0, 0}, cs[2] = {0, 0};
        if (ch == 0) {
            core = g_live.key_core | g_live.mouse_core;
            // Keys carry both button words, but the mouse only records the remote's A and B, so
            // they are translated here for the Classic Controller.
            classic = g_live.key_classic | ((g_live.mouse_core & WPAD_BUTTON_A) ? (u32)WPAD_CL_BUTTON_A : 0u) |
                      ((g_live.mouse_core & WPAD_BUTTON_B) ? (u32)WPAD_CL_BUTTON_B : 0u);
            // Opposite keys held together cancel to 0.
            st[0] = (g_live.key_axis[2] ? 1.0f : 0.0f) - (g_live.key_axis[1] ? 1.0f : 0.0f);
            st[1] = (g_live.key_axis[4] ? 1.0f : 0.0f) - (g_live.key_axis[3] ? 1.0f : 0.0f);
            cs[0] = (g_live.key_axis[6] ? 1.0f : 0.0f) - (g_live.key_axis[5] ? 1.0f : 0.0f);
            cs[1] = (g_live.key_axis[8] ? 1.0f : 0.0f) - (g_live.key_axis[7] ? 1.0f : 0.0f);
            s.pointer = g_live.mouse_in;
            s.px = g_live.mx;
            s.py = g_live.my;
            // A swing: well above the 2 g and 3 g the game counts; at rest gravity only.
            s.acc[0] = 0.0f;
            s.acc[1] = g_live.key_axis[9] ? 3.5f : -1.0f;
            s.acc[2] = 0.0f;
        }
        SDL_GameController* gc = g_live.pad[ch];
        if (gc) {
            struct {
                SDL_GameControllerButton b;
                u32 core, classic;
            } const map[] = {
                {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A, WPAD_CL_BUTTON_A},
                {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B, WPAD_CL_BUTTON_B},
                {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1, WPAD_CL_BUTTON_X},
                {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2, WPAD_CL_BUTTON_Y},
                {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS, WPAD_CL_BUTTON_MINUS},
                {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS, WPAD_CL_BUTTON_PLUS},
                {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME, WPAD_CL_BUTTON_HOME},
                {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP, WPAD_CL_BUTTON_UP},
                {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN, WPAD_CL_BUTTON_DOWN},
                {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT, WPAD_CL_BUTTON_LEFT},
                {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT, WPAD_CL_BUTTON_RIGHT},
                {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_BUTTON_C, WPAD_CL_TRIGGER_L},
                {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, WPAD_BUTTON_Z, WPAD_CL_TRIGGER_R},
            };
            for (const auto& m : map) {
                if (SDL_GameControllerGetButton(gc, m.b)) {
                    core |= m.core;
                    classic |= m.classic;
                }
            }
            // The triggers are analog up to 32767 and count as pressed from just under half way.
            if (SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16000)
                classic |= WPAD_CL_TRIGGER_ZL;
            if (SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16000)
                classic |= WPAD_CL_TRIGGER_ZR;
            f32 lx = axisOf(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTX));
            // SDL's y axis grows downwards while the stick's grows upwards, hence the sign.
            f32 ly = -axisOf(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_LEFTY));
            f32 rx = axisOf(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTX));
            f32 ry = -axisOf(SDL_GameControllerGetAxis(gc, SDL_CONTROLLER_AXIS_RIGHTY));
            // On channel 0 the keyboard and the controller share a stick, and the larger sum of
            // both axes wins: a controller at (0.3, 0.2) gives 0.5 and loses to one held key at 1.
            // On a tie the keys stay.
            if (std::fabs(lx) + std::fabs(ly) > std::fabs(st[0]) + std::fabs(st[1])) {
                st[0] = lx;
                st[1] = ly;
            }
            if (std::fabs(rx) + std::fabs(ry) > std::fabs(cs[0]) + std::fabs(cs[1])) {
                cs[0] = rx;
                cs[1] = ry;
            }
            s.connected = true;
        } else if (ch != 0) {
            // Channels 1 to 3 exist only while a controller is plugged in. Channel 0 can be played
            // from the keyboard and keeps its connection.
            s.connected = false;
        }
        if (s.ext == WPAD_DEV_CLASSIC) {
            s.buttons = core & (WPAD_BUTTON_1 | WPAD_BUTTON_2);
            s.cl_buttons = classic;
        } else {
            // C and Z sit on the Nunchuk, so they are masked out when the bare remote is held.
            s.buttons = core & ~(s.ext == WPAD_DEV_CORE ? (WPAD_BUTTON_C | WPAD_BUTTON_Z) : 0u);
            s.cl_buttons = 0;
        }
        s.stick[0] = st[0];
        s.stick[1] = st[1];
        s.cstick[0] = cs[0];
        s.cstick[1] = cs[1];
        WPADHostSetState(ch, s);
        // Rumble goes to the controller that has a motor.
        u32 motor = WPADHostMotor(ch);
        if (gc && motor != g_live.played_motor[ch]) {
            SDL_GameControllerRumble(gc, motor ? 0x8000 : 0, motor ? 0xC000 : 0, motor ? 10000 : 0);
            g_live.played_motor[ch] = motor;
        }
    }
}

void raisePowerEvent(void*) {
    // Setting null is how the current callback is read, as the call returns the one it replaces.
    // It is put back before it is called, so it stays registered while it runs.
    OSPowerCallback cb = OSSetPowerCallback(nullptr);
    OSSetPowerCallback(cb);
    if (cb) cb();
}

}  // namespace

namespace {
std::string tooLong(int n) {
    return "input script line " + std::to_string(n) + ": longer than " + std::to_string(HOST_INPUT_LINE_MAX) +
           " characters";
}

// A script read line by line, each line checked as it comes: a stream that is no script (random
// bytes) stops at its first bad line, not at its end.
struct ScriptReader {
    std::vector<Parsed> lines;
    int n = 0;     // lines seen
    // Passed to parseLine as the lowest frame allowed; it returns to 0 at each `after` line.
    int prev = 0;  // the last line's frame
    size_t bytes = 0;

    bool line(std::string raw, std::string* error) {
        n++;
        // One is added for the line feed, so a long run of empty lines also reaches the size
        // limit.
        bytes += raw.size() + 1;
        if (raw.size() > HOST_INPUT_LINE_MAX) {
            if (error) *error = tooLong(n);
            return false;
        }
        if (bytes > HOST_INPUT_SCRIPT_MAX) {
            if (error) *error = "input script line " + std::to_string(n) + ": the script is longer than " +
                                std::to_string(HOST_INPUT_SCRIPT_MAX) + " bytes";
            return false;
        }
        // The comment is cut off before anything is parsed, so the text of an `after` line cannot
        // contain '#'.
        size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        // Blank and comment lines are skipped but already counted in n, so the numbers in messages
        // match the script.
        if (raw.find_first_not_of(" \t\r") == std::string::npos) return true;
        Parsed p;
        std::string why;
        // Always found, since blank lines have returned above. A bare "after" with nothing behind
        // it does not match the next test and is refused by parseLine.
        const size_t first = raw.find_first_not_of(" \t");
        if (raw.compare(first, 6, "after ") == 0 || raw.compare(first, 6, "after\t") == 0) {
            const size_t from = raw.find_first_not_of(" \t", first + 6);
            const size_t to = raw.find_last_not_of(" \t\r");
            // from can land on a carriage return when only blanks follow the word, while to then
            // points back into "after". Comparing the two catches that case.
            if (from == std::string::npos || from > to) {
                if (error) *error = "input script line " + std::to_string(n) + ": 'after' needs the text waited for";
                return false;
            }
            p = Parsed{};
            // Spaces inside the text are kept and those around it dropped: "after  ready now "
            // waits for "ready now".
            p.after = raw.substr(from, to + 1 - from);
            // Frames start again from 0 behind an `after` line, so a smaller number than before is
            // correct there.
            prev = 0;
            lines.push_back(p);
            return true;
        }
        if (!parseLine(raw, prev, &p, &why)) {
            if (error) *error = "input script line " + std::to_string(n) + ": " + why;
            return false;
        }
        prev = p.line.frame;
        lines.push_back(p);
        return true;
    }

    // Makes the checked lines the current script. Called only when the whole script was accepted,
    // so a bad one leaves the previous script running.
    void take() {
        g_script = std::move(lines);
        g_next = 0;
        g_base = 0;
        g_scripted = true;
        listen_next_after();
    }
};
}  // namespace

// Reads the stream in blocks and checks each line as soon as it is complete. Only the text is
// handed back, with its comments; the parsed lines are dropped, and hostInputLoadScript parses the
// text again to install it.
bool hostInputReadScript(std::istream& in, std::string* text, std::string* error) {
    text->clear();
    ScriptReader r;
    std::string line;
    char buf[512];
    // A final block shorter than the buffer makes read() fail although it delivered bytes, so
    // gcount() is checked too.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        const size_t got = size_t(in.gcount());
        for (size_t i = 0; i < got;) {
            const char* nl = static_cast<const char*>(std::memchr(buf + i, '\n', got - i));
            const size_t end = nl != nullptr ? size_t(nl - buf) : got;
            line.append(buf + i, end - i);
            // Tested on unfinished lines as well, so a stream without line feeds stops here
            // instead of growing in memory. The reader has not counted this line yet, hence r.n +
            // 1.
            if (line.size() > HOST_INPUT_LINE_MAX) {
                if (error) *error = tooLong(r.n + 1);
                return false;
            }
            i = end;
            // No line feed in the rest of the block: the piece stays in `line` and the next block
            // continues it.
            if (nl == nullptr) continue;
            if (!r.line(line, error)) return false;
            *text += line;
            *text += '\n';
            line.clear();
            i++;
        }
    }
    // The last line may lack a line feed; it is checked here and added to the text as it is.
    if (!line.empty() && !r.line(line, error)) return false;
    *text += line;
    return true;
}

bool hostInputLoadScript(const std::string& text, std::string* error) {
    ScriptReader r;
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);)
        if (!r.line(raw, error)) return false;
    r.take();
    return true;
}

// Returns to the state before hostInputInit, for another run in the same process.
void hostInputReset() {
    g_script.clear();
    g_next = 0;
    g_base = 0;
    g_scripted = false;
    // Run after the script is cleared, so it finds no `after` line and stops the listening.
    listen_next_after();
    g_started = false;
    // The controllers are closed before Live is replaced, as their handles would be lost
    // otherwise.
    for (SDL_GameController*& gc : g_live.pad)
        if (gc) SDL_GameControllerClose(gc);
    g_live = Live{};
    g_signal = 0;
}

// A named script takes the place of live input: the controller subsystem is not started with it.
// An unreadable or bad script ends the process with the command line exit code.
void hostInputInit() {
    const HostOptions& o = hostOptions();
    if (!o.input.empty()) {
        const std::string file = hostShownWord(o.input, std::string::npos);
        std::ifstream f(o.input, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "game: --input %s: cannot be read (see --help)\n", file.c_str());
            std::exit(OS_EXIT_BAD_COMMAND_LINE);
        }
        std::string text, err;
        if (!hostInputReadScript(f, &text, &err) || !hostInputLoadScript(text, &err)) {
            std::fprintf(stderr, "game: --input %s: %s (see --help)\n", file.c_str(), err.c_str());
            std::exit(OS_EXIT_BAD_COMMAND_LINE);
        }
    } else if (!o.headless && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    startState();
    g_started = true;
}

void hostInputBeginFrame(int frame) {
    if (!g_started) {
        startState();
        g_started = true;
    }
    // The flag is cleared first, so one signal makes one request. hostInputRequestPower runs here,
    // outside the handler.
    if (g_signal) {
        g_signal = 0;
        hostInputRequestPower();
    }
    if (g_scripted) {
        // Copied under the lock, which is released before the flag is used: listen_next_after
        // takes the same mutex and would deadlock.
        bool heard = false;
        {
            const std::lock_guard<std::mutex> l(g_after_lock);
            heard = g_heard;
        }
        // Drops the lines that were not reached, up to the `after` line. The search needs no
        // bound: the flag is set only while a text is waited for, and then its line is still at or
        // behind g_next.
        if (heard) {
            while (g_script[g_next].after.empty()) g_next++;
            g_next++;
            // If the report is noticed at frame 500, a following line with frame 0 is applied in
            // this same call and one with frame 30 at frame 530.
            g_base = frame;
            listen_next_after();
        }
        // Applies every line that is due, so skipped frames are caught up in order and the last
        // line of a channel wins. An `after` line stops it whatever the frame.
        while (g_next < g_script.size() && g_script[g_next].after.empty() &&
               g_script[g_next].line.frame <= frame - g_base)
            applyLine(g_script[g_next++]);
    } else if (!hostOptions().headless) {
        // Without a script a headless run never gets here and keeps the starting state.
        applyLive();
    }
}

// May run on any thread. The draw log is told first, before the lock is taken.
void hostInputHeard(const char* text) {
    hostDrawLogHeard(text);
    const std::lock_guard<std::mutex> l(g_after_lock);
    // The text may stand anywhere in the console line. The test for an empty g_after is needed
    // because strstr finds an empty text in every line.
    if (!g_after.empty() && !g_heard && std::strstr(text, g_after.c_str()) != nullptr) g_heard = true;
}

void hostInputHandleEvent(const SDL_Event& ev) {
    // With a script, keys, mouse and controllers are ignored so that they cannot disturb it; only
    // quitting still works.
    if (g_scripted) {
        if (ev.type == SDL_QUIT) hostInputRequestPower();
        return;
    }
    switch (ev.type) {
    case SDL_QUIT:
        hostInputRequestPower();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = ev.type == SDL_KEYDOWN;
        for (const KeyMap& k : kKeys) {
            if (k.key != ev.key.keysym.sym) continue;
            if (k.axis) g_live.key_axis[k.axis] = down;
            // Sets or clears the key's bits, so repeated key-down events change nothing. The stick
            // and swing keys have no bits and act through key_axis only.
            g_live.key_core = down ? (g_live.key_core | k.core) : (g_live.key_core & ~k.core);
            g_live.key_classic = down ? (g_live.key_classic | k.classic) : (g_live.key_classic & ~k.classic);
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        // The window may be resized or wide: the pointer is in the game's screen pixels.
        int ww = 0, wh = 0;
        // If the window is not found its size stays 0 by 0, which hostInputWindowToScreen refuses,
        // and the pointer is off.
        if (SDL_Window* win = SDL_GetWindowFromID(ev.motion.windowID)) SDL_GetWindowSize(win, &ww, &wh);
        f32 sx, sy;
        g_live.mouse_in = hostInputWindowToScreen(ww, wh, hostOptions().wide, (f32)ev.motion.x, (f32)ev.motion.y,
                                                  &sx, &sy);
        // Outside the picture the last position is kept and only the pointer is switched off.
        if (g_live.mouse_in) {
            g_live.mx = sx;
            g_live.my = sy;
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Other mouse buttons give 0, which leaves mouse_core unchanged in both branches.
        u32 bit = ev.button.button == SDL_BUTTON_LEFT    ? (u32)WPAD_BUTTON_A
                  : ev.button.button == SDL_BUTTON_RIGHT ? (u32)WPAD_BUTTON_B
                                                         : 0u;
        if (ev.type == SDL_MOUSEBUTTONDOWN) g_live.mouse_core |= bit;
        else g_live.mouse_core &= ~bit;
        break;
    }
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_LEAVE) g_live.mouse_in = false;
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) hostInputRequestPower();
        break;
    case SDL_CONTROLLERDEVICEADDED: {
        // Takes the first free channel, so a controller plugged in later fills the gap left by one
        // removed. With four in use a further one is ignored.
        for (SDL_GameController*& gc : g_live.pad) {
            if (!gc) {
                gc = SDL_GameControllerOpen(ev.cdevice.which);
                break;
            }
        }
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        for (SDL_GameController*& gc : g_live.pad) {
            // For a removal SDL reports the instance ID, while for an addition it is the device
            // index, so the ID of each open controller has to be compared.
            if (gc && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)) == ev.cdevice.which) {
                SDL_GameControllerClose(gc);
                gc = nullptr;
            }
        }
        break;
    }
    default:
        break;
    }
}

// Posted as an event due now instead of calling the callback directly. The callback is looked up
// when the event runs, so one set in the meantime is the one called.
void hostInputRequestPower() { OSHostPostEvent(OSHostNow(), raisePowerEvent, nullptr); }

bool hostInputWindowToScreen(int ww, int wh, bool wide, f32 wx, f32 wy, f32* sx, f32* sy) {
    // The same picture rectangle as the presenter's.
    double aspect = wide ? 16.0 / 9.0 : 4.0 / 3.0;
    // Fits the picture to the window's width first and to its height if that is too tall. A 1280
    // by 720 window at 4:3 would need 960 lines, so the picture becomes 960 by 720 with bars of
    // 160 at the sides.
    int dw = ww, dh = (int)(ww / aspect);
    if (dh > wh) {
        dh = wh;
        dw = (int)(wh * aspect);
    }
    // A window without any area has no picture, and the divisions below need sizes above 0.
    if (dw <= 0 || dh <= 0) return false;
    // Takes off the bar and scales to 640 by 480. In the example, window point (640, 360) gives
    // (640 - 160) * 640 / 960 = 320 and 360 * 480 / 720 = 240, the centre.
    double x = (wx - (ww - dw) / 2) * 640.0 / dw;
    double y = (wy - (wh - dh) / 2) * 480.0 / dh;
    // 640 and 480 themselves are outside. *sx and *sy are written only on success, so the caller
    // must check the result first.
    if (!(x >= 0 && x < 640 && y >= 0 && y < 480)) return false;
    *sx = (f32)x;
    *sy = (f32)y;
    return true;
}

// The key lines come from kKeys, so a key added there appears here by itself. The mouse and
// controller text is fixed and has to be kept in step with applyLive by hand.
std::string hostInputKeyHelp() {
    std::string s =
        "Keys (Wii Remote on channel 0; its extension is set by --remote 0:core|nunchuk|classic):\n";
    char line[160];
    for (const KeyMap& k : kKeys) {
        std::snprintf(line, sizeof line, "  %-6s %s\n", k.key_name, k.what);
        s += line;
    }
    s += "  mouse  left button A, right button B; the remote's pointer (off when the mouse leaves the\n"
         "         window), which moves the HOME menu's cursor and a coach's or manager's pointer in a\n"
         "         match; the menus' hand cursors move with the arrows, not the mouse\n"
         "Game controllers (channels 0-3 in the order they are plugged in):\n"
         "  A/B A/B, X/Y 1/2 (Classic x/y), Back -, Start +, Guide HOME, D-pad +Control Pad,\n"
         "  left stick Nunchuk/Classic left stick, right stick Classic right stick,\n"
         "  LB/RB Nunchuk C/Z (Classic L/R), triggers Classic ZL/ZR; rumble plays on the controller.\n"
         "Closing the window or Ctrl+C presses the power button.\n";
    return s;
}
