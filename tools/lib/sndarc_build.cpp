// Sound-archive builder and synthesiser.
#include "tools/lib/sndarc_build.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/lib/tool_io.h"

namespace {
// Builds two big-endian binary files in memory: a sound archive and a table of sound events for an
// animation. sndParseList reads the list in order and fills each entry's wave through sndReadWav
// or sndSynth, and sndBuildArchive then lays out the finished list without checking it again.
// Stereo samples are interleaved, so a count of frames is the sample count divided by the
// channels. sndBuildAnimSound stands apart and shares only the byte writers. No state survives
// between calls, so equal input gives equal bytes.
constexpr double PI = 3.14159265358979323846;
constexpr u32 RATE = 32000;
// The samples of a whole list (about 17 minutes of mono sound), well above any archive the disc needs.
constexpr u64 kMaxListSamples = u64(1) << 25;

// Shifts out the highest byte first, so the result does not depend on the byte order of the host.
void put32(std::vector<u8>& v, u32 x) {
    for (int i = 3; i >= 0; i--) v.push_back(u8(x >> (8 * i)));
}
void put16(std::vector<u8>& v, u16 x) {
    v.push_back(u8(x >> 8));
    v.push_back(u8(x));
}

// Keeps empty pieces and returns at least one, so sndSynth can read p[0] even for an empty spec. A
// doubled separator yields an empty piece, which num then refuses.
std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == c) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

bool num(const std::string& s, double lo, double hi, double* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (*end || !(d >= lo && d <= hi)) return false;
    *v = d;
    return true;
}

// Clamping comes before the conversion, so a loud sum flattens instead of wrapping to the opposite
// sign. The range is symmetric: -1 gives -32767.
s16 clip(double x) { return s16(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0)); }

// A small fixed generator so that every build makes the same noise.
struct Lcg {
    u32 s;
    double next() {
        // The unsigned product wraps at 32 bits, and that wrap is the generator's modulus.
        s = s * 1664525u + 1013904223u;
        // Drops the low 8 bits, which are the weakest in a generator of this kind, and maps the
        // other 24 to -1 up to but not including 1.
        return double(s >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

// Attack/decay envelope of a note of n frames.
double env(u32 i, u32 n) {
    // Rises over 160 frames, 5 ms at 32000 a second, and falls over the last 800, 25 ms. A short
    // note never reaches full level: with 320 frames, frame 160 gets 1 * 160 / 800 = 0.2. Callers
    // keep i below n, so n - i cannot wrap.
    const double a = std::min(1.0, i / 160.0);
    const double r = std::min(1.0, (n - i) / 800.0);
    return a * r;
}
}  // namespace

// The wave is reset first and may be partly filled when a spec fails. err must not be null. The
// rate is not set here, so SndWave's default has to agree with RATE, which all the timing below
// uses.
bool sndSynth(const std::string& spec, SndWave& w, std::string* err) {
    std::vector<std::string> p = split(spec, ':');
    w = SndWave{};
    double a = 0, b = 0, c = 0;
    auto bad = [&](const char* why) {
        *err = std::string(why) + ": " + spec;
        return false;
    };
    if (p[0] == "tone" && p.size() == 3) {
        if (!num(p[1], 20, 16000, &a) || !num(p[2], 1, 60000, &b)) return bad("tone needs HZ:MS");
        // Milliseconds to frames: 250 ms gives 8000.
        u32 n = u32(b * RATE / 1000);
        for (u32 i = 0; i < n; i++) w.pcm.push_back(clip(0.6 * env(i, n) * std::sin(2 * PI * a * i / RATE)));
    } else if (p[0] == "sweep" && p.size() == 4) {
        if (!num(p[1], 20, 16000, &a) || !num(p[2], 20, 16000, &b) || !num(p[3], 1, 60000, &c)) return bad("sweep needs HZ0:HZ1:MS");
        u32 n = u32(c * RATE / 1000);
        // The phase is summed step by step because the pitch changes. Multiplying the current
        // pitch by the elapsed time would make the sweep run past its end frequency.
        double ph = 0;
        for (u32 i = 0; i < n; i++) {
            ph += 2 * PI * (a + (b - a) * i / n) / RATE;
            w.pcm.push_back(clip(0.6 * env(i, n) * std::sin(ph)));
        }
    } else if (p[0] == "noise" && p.size() == 2) {
        if (!num(p[1], 1, 60000, &a)) return bad("noise needs MS");
        u32 n = u32(a * RATE / 1000);
        // The seed is fixed, so two noise sounds of equal length are identical.
        Lcg g{12345};
        double lp = 0;
        for (u32 i = 0; i < n; i++) {
            // A simple low-pass filter: each frame moves 30 percent of the way to the new random
            // value, which dulls the hiss.
            lp += (g.next() - lp) * 0.3;
            w.pcm.push_back(clip(0.8 * env(i, n) * lp * (1.0 - double(i) / n)));
        }
    } else if (p[0] == "jingle" && p.size() == 3) {
        std::vector<std::string> notes = split(p[1], ',');
        if (!num(p[2], 10, 5000, &b)) return bad("jingle needs HZ,HZ,...:MS_PER_NOTE");
        u32 n = u32(b * RATE / 1000);
        // As long as the longest tone at most: a long note list would make a sound of any length.
        if (u64(n) * notes.size() > 60u * RATE) return bad("jingle longer than 60 seconds");
        for (const std::string& ns : notes) {
            if (!num(ns, 20, 16000, &a)) return bad("jingle note");
            // Each note restarts its phase and envelope, so it begins at zero and the joins do not
            // click. The second sine is an octave up at 0.3, and the sum peaks below 0.5 * 1.3 =
            // 0.65, clear of clipping.
            for (u32 i = 0; i < n; i++)
                w.pcm.push_back(clip(0.5 * env(i, n) * (std::sin(2 * PI * a * i / RATE) + 0.3 * std::sin(4 * PI * a * i / RATE))));
        }
    } else if (p[0] == "bed" && p.size() == 3) {
        // A looping stereo bed: a chord that changes every second over a soft pulse.
        if (!num(p[1], 1, 120, &a) || !num(p[2], 40, 2000, &b)) return bad("bed needs SECONDS:HZ");
        // No envelope is applied, so the level does not dip at the ends. The loop itself comes
        // only from the loop field of the list line.
        u32 n = u32(a * RATE);
        w.channels = 2;
        // Multiples of the base pitch, one row a second: a base of 200 Hz starts with 200, 250 and
        // 300 Hz.
        static const double prog[4][3] = {{1, 1.25, 1.5}, {0.89, 1.12, 1.33}, {0.75, 0.94, 1.12}, {0.84, 1.0, 1.26}};
        for (u32 i = 0; i < n; i++) {
            const double* ch = prog[(i / RATE) % 4];
            double t = double(i) / RATE;
            // Swings between 0.6 and 1 and peaks twice a second.
            double pulse = 0.6 + 0.4 * std::fabs(std::sin(PI * t * 2));
            double l = 0, r = 0;
            for (int k = 0; k < 3; k++) {
                double s = std::sin(2 * PI * b * ch[k] * t);
                // Left halves the third note and right halves the first, which gives the stereo
                // width. Each side sums to at most 2.5, so 0.18 * 2.5 = 0.45 stays within range.
                l += s * (k == 2 ? 0.5 : 1.0);
                r += s * (k == 0 ? 0.5 : 1.0);
            }
            w.pcm.push_back(clip(0.18 * pulse * l));
            w.pcm.push_back(clip(0.18 * pulse * r));
        }
    } else if (p[0] == "voice" && p.size() == 3) {
        // Spoken-like: glottal pulses through two vowel formants, syllable by syllable.
        if (!num(p[1], 1, 40, &a) || !num(p[2], 0, 1e9, &b)) return bad("voice needs SYLLABLES:SEED");
        static const double vowels[5][2] = {{730, 1090}, {270, 2290}, {300, 870}, {530, 1840}, {570, 840}};
        // Multiplying by an odd number modulo 2^32 sends different whole seeds to different
        // starting states, far apart even for neighbouring seeds.
        Lcg g{u32(b) * 2654435761u + 1};
        // 5760 frames, or 180 ms, a syllable.
        const u32 syl = RATE * 18 / 100;
        for (int s = 0; s < int(a); s++) {
            // The random value plus 1 lies in 0 to 2, so the product stays below 5 and picks one
            // of the five rows.
            const double* f = vowels[u32((g.next() + 1) * 2.5) % 5];
            double f0 = 140 + 40 * g.next();
            // Cleared for each syllable, so no ringing carries over from the one before.
            double ph = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
            for (u32 i = 0; i < syl; i++) {
                // The pitch starts between 100 and 180 Hz and sinks by a fifth over the syllable.
                // Here ph counts whole cycles, not radians, so its fraction is the place within a
                // pulse.
                ph += f0 * (1.0 - 0.2 * i / syl) / RATE;
                double src = (ph - std::floor(ph)) < 0.1 ? 1.0 : 0.0;
                if (i < syl / 8) src += 0.3 * g.next();  // a consonant
                auto reson = [](double x, double fr, double& p1, double& p2) {
                    // A two-pole resonator tuned to fr. r must stay below 1 or the output would
                    // grow without end. p1 and p2 carry the last two outputs, so each formant
                    // needs its own pair.
                    double r = 0.97, th = 2 * PI * fr / RATE;
                    double y = x + 2 * r * std::cos(th) * p1 - r * r * p2;
                    p2 = p1;
                    p1 = y;
                    return y;
                };
                double y = reson(src, f[0], y1, y2) * 0.04 + reson(src, f[1], z1, z2) * 0.03;
                w.pcm.push_back(clip(env(i, syl) * y));
            }
        }
    } else {
        return bad("unknown source");
    }
    return true;
}

// The format chunk must come before the data chunk, because data found without a known format is
// passed over. Reading stops at the first usable data chunk.
bool sndReadWav(const std::vector<u8>& f, SndWave& w, std::string* err) {
    auto le16 = [&](size_t o) { return u16(f[o] | f[o + 1] << 8); };
    // The top byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as a
    // plain int would reach the sign bit. Neither reader checks bounds; callers do that first.
    auto le32 = [&](size_t o) { return u32(f[o] | f[o + 1] << 8 | f[o + 2] << 16 | u32(f[o + 3]) << 24); };
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) {
        *err = "not a WAV file";
        return false;
    }
    bool fmt = false;
    w = SndWave{};
    for (size_t o = 12; o + 8 <= f.size();) {
        u32 len = le32(o + 4);
        // Compared by subtraction so that a huge length cannot wrap the sum. A chunk that claims
        // more bytes than remain ends the search, and the file is refused.
        if (len > f.size() - o - 8) break;
        if (std::memcmp(&f[o], "fmt ", 4) == 0 && len >= 16) {
            // Offsets count from the chunk's start: 8 is the format tag, where 1 is PCM, 10 the
            // channels, 12 the rate and 22 the bits a sample. The last field ends at 24, hence the
            // minimum length of 16 after the 8-byte chunk header.
            if (le16(o + 8) != 1 || le16(o + 22) != 16 || (le16(o + 10) != 1 && le16(o + 10) != 2)) {
                *err = "only 16-bit PCM, mono or stereo";
                return false;
            }
            w.channels = le16(o + 10);
            w.rate = le32(o + 12);
            fmt = true;
        } else if (std::memcmp(&f[o], "data", 4) == 0 && fmt) {
            for (u32 i = 0; i + 1 < len; i += 2) w.pcm.push_back(s16(le16(o + 8 + i)));
            // Drops an unpaired last sample in stereo: 7 samples become 6. The channel count is 1
            // or 2 by now, so the division is sound.
            w.pcm.resize(w.pcm.size() / w.channels * w.channels);
            return true;
        }
        // Chunks start on even offsets, so an odd length is followed by one pad byte: length 5
        // advances by 14.
        o += 8 + len + (len & 1);
    }
    *err = "no format or data chunk";
    return false;
}

// Appends to out without clearing it, and a failure leaves the entries read so far. err must not
// be null. A group has to be listed above the sounds that name it.
bool sndParseList(const std::string& text, const std::string& baseDir, const std::string& name, SndArchiveSrc& out,
                  std::string* err) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    u64 total = 0;  // samples of the sounds so far
    auto fail = [&](const std::string& why) {
        *err = name + ":" + std::to_string(n) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        n++;
        // A '#' cuts the line wherever it stands, even inside a path.
        if (size_t h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream ls(line);
        std::vector<std::string> t;
        for (std::string w; ls >> w;) t.push_back(w);
        if (t.empty()) continue;
        if (t[0] == "group" && t.size() == 2) {
            if (std::find(out.groups.begin(), out.groups.end(), t[1]) != out.groups.end()) return fail("group listed twice");
            out.groups.push_back(t[1]);
            continue;
        }
        if (t[0] != "sound" || t.size() < 7 || t.size() > 8) return fail("expected 'group LABEL' or 'sound LABEL KIND GROUP PRIORITY VOLUME SOURCE [loop]'");
        SndEntry e;
        e.label = t[1];
        for (const SndEntry& o : out.sounds)
            if (o.label == e.label) return fail("sound listed twice");
        if (t[2] == "se") e.type = 3;
        else if (t[2] == "seq") e.type = 1;
        else if (t[2] == "strm") e.type = 2;
        else return fail("kind must be se, seq or strm");
        if (e.type == 2) {
            if (t[3] != "-") return fail("a stream has no group ('-')");
        } else {
            if (std::find(out.groups.begin(), out.groups.end(), t[3]) == out.groups.end()) return fail("unknown group " + t[3]);
            e.group = t[3];
        }
        double v;
        // Fractions are accepted and cut off: 99.7 is stored as 99. Volume works the same way.
        if (!num(t[4], 0, 127, &v)) return fail("priority must be 0-127");
        e.priority = u8(v);
        if (!num(t[5], 0, 127, &v)) return fail("volume must be 0-127");
        e.volume = u8(v);
        std::string why;
        if (t[6].rfind("wav:", 0) == 0) {
            std::vector<u8> f;
            std::string path = t[6].substr(4);
            // A relative path is taken from baseDir, an absolute one as it stands.
            if (!path.empty() && path[0] != '/') path = baseDir + "/" + path;
            if (!toolReadFile(path, f)) return fail("cannot read " + path);
            if (!sndReadWav(f, e.wave, &why)) return fail(path + ": " + why);
        } else if (t[6].rfind("synth:", 0) == 0) {
            if (!sndSynth(t[6].substr(6), e.wave, &why)) return fail(why);
        } else {
            return fail("source must be wav:PATH or synth:SPEC");
        }
        if (t.size() == 8) {
            if (t[7] == "loop") {
                e.loop = true;
            } else if (t[7].rfind("loop:", 0) == 0 && num(t[7].substr(5), 0, 4e9, &v)) {
                e.loop = true;
                e.loopStart = u32(v);
            } else {
                return fail("the last field is loop or loop:FRAME");
            }
            // Loop starts count frames, not samples. A stereo sound of 64000 samples has 32000
            // frames, so loop:31999 passes and loop:32000 is refused.
            if (e.loopStart >= e.wave.pcm.size() / e.wave.channels) return fail("loop start beyond the sound");
        }
        if (e.wave.pcm.empty()) return fail("empty sound");
        // Both channels count. A 120-second bed is 7680000 samples, so four fit under the limit
        // and a fifth is refused.
        total += e.wave.pcm.size();
        if (total > kMaxListSamples) return fail("the sounds exceed " + std::to_string(kMaxListSamples) + " samples in all");
        out.sounds.push_back(std::move(e));
    }
    return true;
}

std::vector<u8> sndBuildArchive(const SndArchiveSrc& src) {
    // Labels: groups first, then sounds.
    std::vector<std::string> labels = src.groups;
    for (const SndEntry& e : src.sounds) labels.push_back(e.label);
    // Finds the first match. A sound named like a group gets the group's entry, which holds the
    // same text.
    auto labelIndex = [&](const std::string& s) {
        return u32(std::find(labels.begin(), labels.end(), s) - labels.begin());
    };
    auto groupIndex = [&](const std::string& g) {
        return u32(std::find(src.groups.begin(), src.groups.end(), g) - src.groups.begin());
    };
    // Data: each group's waves together, then the streams.
    std::vector<u8> data;
    std::vector<u32> waveOff(src.sounds.size()), groupOff(src.groups.size()), groupSize(src.groups.size());
    // Padding each wave to 32 bytes keeps the next one aligned. That holds in the finished file
    // too, since the blocks before the data are padded the same way.
    auto putWave = [&](const SndWave& w) {
        for (s16 s : w.pcm) put16(data, u16(s));
        while (data.size() % 32) data.push_back(0);
    };
    for (size_t g = 0; g < src.groups.size(); g++) {
        groupOff[g] = u32(data.size());
        for (size_t i = 0; i < src.sounds.size(); i++) {
            if (src.sounds[i].type == 2 || src.sounds[i].group != src.groups[g]) continue;
            // Offsets of grouped waves count from the start of their group. If the first wave has
            // 100 samples, its 200 bytes pad to 224, and the second gets offset 224. A group
            // without sounds gets size 0.
            waveOff[i] = u32(data.size()) - groupOff[g];
            putWave(src.sounds[i].wave);
        }
        groupSize[g] = u32(data.size()) - groupOff[g];
    }
    for (size_t i = 0; i < src.sounds.size(); i++) {
        if (src.sounds[i].type != 2) continue;
        // A stream belongs to no group, so its offset counts from the start of the data block.
        waveOff[i] = u32(data.size());
        putWave(src.sounds[i].wave);
    }
    std::vector<u8> hdr;
    put32(hdr, u32(src.sounds.size()));
    put32(hdr, u32(src.groups.size()));
    put32(hdr, u32(src.sounds.size()));  // one wave per sound
    for (size_t i = 0; i < src.sounds.size(); i++) {
        const SndEntry& e = src.sounds[i];
        put32(hdr, labelIndex(e.label));
        hdr.push_back(e.type);
        hdr.push_back(e.priority);
        hdr.push_back(e.volume);
        hdr.push_back(e.loop ? 1 : 0);
        // Wave records are written below in the order of the sounds, so a sound's wave index is
        // its own index.
        put32(hdr, u32(i));
        put32(hdr, e.loopStart);
    }
    for (size_t g = 0; g < src.groups.size(); g++) {
        put32(hdr, labelIndex(src.groups[g]));
        put32(hdr, groupOff[g]);
        put32(hdr, groupSize[g]);
    }
    for (size_t i = 0; i < src.sounds.size(); i++) {
        const SndEntry& e = src.sounds[i];
        // The all-ones value marks a stream and tells a reader that the offset is not relative to
        // a group.
        put32(hdr, e.type == 2 ? 0xFFFFFFFFu : groupIndex(e.group));
        put32(hdr, waveOff[i]);
        put32(hdr, u32(e.wave.pcm.size() / e.wave.channels));
        put16(hdr, e.wave.channels);
        put16(hdr, 0);
        put32(hdr, e.wave.rate);
    }
    std::vector<u8> lbl;
    put32(lbl, u32(labels.size()));
    // Text offsets count from the start of the label block, past the count and the offset table.
    // Labels ab and c start at 12 and 15, the closing zero included.
    u32 off = 4 + 4 * u32(labels.size());
    for (const std::string& s : labels) {
        put32(lbl, off);
        off += u32(s.size()) + 1;
    }
    for (const std::string& s : labels) {
        lbl.insert(lbl.end(), s.begin(), s.end());
        lbl.push_back(0);
    }
    auto pad32 = [](std::vector<u8>& v) {
        while (v.size() % 32) v.push_back(0);
    };
    // Both blocks must be padded before the offsets below are computed, since those use the padded
    // sizes.
    pad32(hdr);
    pad32(lbl);
    std::vector<u8> f;
    f.insert(f.end(), {'K', 'S', 'A', 'R'});
    put16(f, 1);
    put16(f, 0);
    const u32 hdrOff = 64, lblOff = hdrOff + u32(hdr.size()), dataOff = lblOff + u32(lbl.size());
    put32(f, dataOff + u32(data.size()));
    put32(f, hdrOff);
    put32(f, u32(hdr.size()));
    put32(f, lblOff);
    put32(f, u32(lbl.size()));
    put32(f, dataOff);
    put32(f, u32(data.size()));
    // The fields so far take 36 bytes, and zeros fill the rest up to hdrOff.
    f.resize(hdrOff, 0);
    f.insert(f.end(), hdr.begin(), hdr.end());
    f.insert(f.end(), lbl.begin(), lbl.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

std::vector<u8> sndBuildAnimSound(u32 frames, const std::vector<AnmSndRef>& refs, const std::vector<AnmSndEvent>& events) {
    std::vector<u8> str;
    std::vector<u32> lo;
    for (const AnmSndEvent& e : events) {
        // An event without a label stores all ones instead of an offset and adds no text. Repeated
        // labels are stored again each time.
        if (e.label.empty()) {
            lo.push_back(0xFFFFFFFFu);
            continue;
        }
        lo.push_back(u32(str.size()));
        str.insert(str.end(), e.label.begin(), e.label.end());
        str.push_back(0);
    }
    // 36 bytes of header, 16 a reference and 20 an event. Two references and one event put the
    // events at 68 and the text at 88. Changing what the loops below write means changing these
    // sizes.
    const u32 refOff = 36, evOff = refOff + 16 * u32(refs.size()), strOff = evOff + 20 * u32(events.size());
    std::vector<u8> f;
    f.insert(f.end(), {'K', 'A', 'S', 'D'});
    put32(f, strOff + u32(str.size()));
    put32(f, frames);
    put32(f, u32(refs.size()));
    put32(f, refOff);
    put32(f, u32(events.size()));
    put32(f, evOff);
    put32(f, strOff);
    put32(f, u32(str.size()));
    for (const AnmSndRef& r : refs) {
        put32(f, u32(r.start));
        put32(f, u32(r.end));
        f.push_back(r.flags);
        f.push_back(u8(r.loopOffset));
        f.push_back(r.loopInterval);
        f.push_back(0);
        put32(f, r.event);
    }
    for (size_t i = 0; i < events.size(); i++) {
        const AnmSndEvent& e = events[i];
        put32(f, e.soundId);
        put32(f, lo[i]);
        f.push_back(e.volume);
        f.push_back(0), f.push_back(0), f.push_back(0);
        u32 pb;
        // Copies the bits of the pitch unchanged, so put32 can store them high byte first; a
        // numeric conversion would lose the fraction.
        std::memcpy(&pb, &e.pitch, 4);
        put32(f, pb);
        put32(f, e.userParam);
    }
    f.insert(f.end(), str.begin(), str.end());
    return f;
}
