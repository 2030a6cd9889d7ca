// Game data in a Wii Remote's memory: one file per channel under the save root, holding the
// title that wrote it and the data. Writes go to a temporary file and are committed by rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include "platform/endian.h"
#include "platform/host/faults.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad.h"
#include "platform/wpad/wpad_host.h"

namespace {

// Requests to read or write a remote's memory become heap-held Transfers that start() checks and
// posts as events, so the outcome arrives through the callback. complete() loads the channel's
// file, then copies a range out, or patches the range in and stores the whole record again. Both
// directions share g_title: a write stamps it on the file, and a read fails when the file carries
// another title.
constexpr u32 kTitleChars = 32;
// File: "WRGD", the title (32 UTF-16 big-endian), then the 0xFC0 bytes of memory.
struct GameDataFile {
    u8 magic[4];
    be<u16> title[kTitleChars];
    u8 data[WPAD_GAMEDATA_SIZE];
};
// The struct is read and written as raw bytes, so padding would change the file format: 4 + 64 +
// 4032 = 4100 bytes.
static_assert(sizeof(GameDataFile) == 4 + 64 + 0xFC0);

u16 g_title[kTitleChars];

struct Transfer {
    s32 chan;
    void* dst;
    const void* src;
    u16 len, offset;
    bool write;
    WPADCallback cb;
    std::vector<u8> copy;
};

bool load(s32 chan, GameDataFile* f) {
    FILE* fp = std::fopen(WPADHostGameDataPath(chan).c_str(), "rb");
    if (!fp) return false;
    // A short file or a wrong magic counts as no data, and f may then be partly filled.
    bool ok = std::fread(f, sizeof *f, 1, fp) == 1 && std::memcmp(f->magic, "WRGD", 4) == 0;
    std::fclose(fp);
    return ok;
}

bool same_title(const GameDataFile& f) {
    for (u32 i = 0; i < kTitleChars; i++)
        if (f.title[i].get() != g_title[i]) return false;
    return true;
}

bool store(s32 chan, const GameDataFile& f) {
    std::string path = WPADHostGameDataPath(chan);
    std::string dir = path.substr(0, path.rfind('/'));
    mkdir(dir.c_str(), 0755);
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const u8* p = reinterpret_cast<const u8*>(&f);
    size_t done = 0;
    while (done < sizeof f) {
        ssize_t n = ::write(fd, p + done, sizeof f - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // The contents are synced before the rename, so the final name does not come to stand for a
    // half-written file.
    bool ok = done == sizeof f && fsync(fd) == 0;
    ::close(fd);
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable; a failure is ignored, as the new file
    // is already in place.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void complete(void* arg) {
    Transfer* t = static_cast<Transfer*>(arg);
    s32 result = WPAD_ERR_NONE;
    s32 v;
    if (!WPADHostGetState(t->chan).connected) result = WPAD_ERR_NO_CONTROLLER;
    else if (hostFaultTake(t->write ? "wpad.gamedata.write" : "wpad.gamedata.read", &v)) result = v;
    else {
        GameDataFile f;
        bool have = load(t->chan, &f);
        if (t->write) {
            // A failed load can leave remnants in f, so bytes outside the written range start from
            // zero.
            if (!have) std::memset(&f, 0, sizeof f);
            std::memcpy(f.magic, "WRGD", 4);
            for (u32 i = 0; i < kTitleChars; i++) f.title[i] = g_title[i];
            std::memcpy(f.data + t->offset, t->copy.data(), t->len);
            if (!store(t->chan, f)) result = WPAD_ERR_TRANSFER;
        } else if (!have) {
            result = WPAD_ERR_NOT_FOUND;
        } else if (!same_title(f)) {
            result = WPAD_ERR_BADVALUE;
        } else {
            std::memcpy(t->dst, f.data + t->offset, t->len);
        }
    }
    // Copied out first because t is freed before the callback runs.
    WPADCallback cb = t->cb;
    s32 chan = t->chan;
    delete t;
    if (cb) cb(chan, result);
}

// Takes ownership of t: a refused transfer is freed here and gets no callback, an accepted one is
// freed by complete(). Offset 0xF00 with length 0xC0 just fits; length 0xC1 is refused.
s32 start(Transfer* t) {
    if (t->chan < 0 || t->chan >= WPAD_MAX_CONTROLLERS || u32(t->offset) + t->len > WPAD_GAMEDATA_SIZE) {
        delete t;
        return WPAD_ERR_INVALID;
    }
    OSHostPostEvent(OSHostNow(), complete, t);
    return WPAD_ERR_NONE;
}

} // namespace

std::string WPADHostGameDataPath(s32 chan) {
    return NANDHostGetRoot() + "/wiiremote-memory/remote" + std::to_string(chan) + ".bin";
}

s32 WPADSetGameTitleUtf16(const u16* title) {
    std::memset(g_title, 0, sizeof g_title);
    // Stops after 31 characters, so the last entry stays zero; null gives an all-zero title.
    for (u32 i = 0; title && i + 1 < kTitleChars && title[i]; i++) g_title[i] = title[i];
    return WPAD_ERR_NONE;
}

// buf has to stay valid until the callback, since complete() copies into it.
s32 WPADReadGameData(s32 chan, void* buf, u16 len, u16 offset, WPADCallback cb) {
    if (!buf) return WPAD_ERR_INVALID;
    Transfer* t = new Transfer{chan, buf, nullptr, len, offset, false, cb, {}};
    return start(t);
}

s32 WPADWriteGameData(s32 chan, const void* buf, u16 len, u16 offset, WPADCallback cb) {
    if (!buf) return WPAD_ERR_INVALID;
    Transfer* t = new Transfer{chan, nullptr, buf, len, offset, true, cb, {}};
    // The bytes are copied now, so the caller may reuse buf after the call; a range that start()
    // will refuse is not read.
    if (u32(offset) + len <= WPAD_GAMEDATA_SIZE) t->copy.assign(static_cast<const u8*>(buf), static_cast<const u8*>(buf) + len);
    return start(t);
}
