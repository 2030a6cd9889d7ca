// game-service under one greedy client: it makes 5,000 profiles, each with a full ranking record,
// tries 20,000 ranking categories, then keeps eight connections busy with pipelined ranking
// requests (200 in flight each, the answers read as fast as they come). Meanwhile another player
// logs in for the first time, ten times; the counters "login_ms_max" and "login_ms_median" are how
// long that took (goal: under a second on an idle machine).
// The greedy profiles count as coming from many addresses (--profiles-per-address is raised; one
// address alone gets 30 an hour). Everything runs on 127.0.0.1. GAME_SERVICE=PATH measures another
// build of the service (given no options past the common ones).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dwc/dwc_wire.h"

using namespace dwcwire;

namespace {

using Clock = std::chrono::steady_clock;

struct Conn {
    int fd = -1;
    std::vector<uint8_t> in;
    explicit Conn(int port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close(fd), fd = -1;
    }
    ~Conn() {
        if (fd >= 0) close(fd);
    }
    bool send(const std::vector<uint8_t>& b) {
        size_t at = 0;
        while (at < b.size()) {
            const ssize_t n = ::send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // The next frame's header (payload in `p`); type 0 when closed or silent for `ms`.
    Header recv(std::vector<uint8_t>* p, int ms = 60000) {
        Header h;
        for (;;) {
            if (in.size() >= kHeaderSize && readHeader(in.data(), &h) && in.size() >= kHeaderSize + h.length) {
                p->assign(in.begin() + kHeaderSize, in.begin() + long(kHeaderSize + h.length));
                in.erase(in.begin(), in.begin() + long(kHeaderSize + h.length));
                return h;
            }
            pollfd q{fd, POLLIN, 0};
            if (poll(&q, 1, ms) <= 0) return Header{};
            uint8_t b[65536];
            const ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n <= 0) return Header{};
            in.insert(in.end(), b, b + n);
        }
    }
};

std::vector<uint8_t> loginFrame(uint64_t user, uint32_t pid, const uint8_t* secret) {
    Writer w;
    w.u64(user), w.u32(pid), w.u32(0x50454552);
    uint8_t zero[kSecretSize] = {};
    w.bytes(secret ? secret : zero, kSecretSize);
    return w.frame(T_LOGIN, 1);
}

struct Identity {
    uint64_t user = 0;
    uint32_t pid = 0;
    uint8_t secret[kSecretSize] = {};
};

bool firstLogin(Conn& c, Identity* id) {
    if (!c.send(loginFrame(0, 0, nullptr))) return false;
    std::vector<uint8_t> p;
    if (c.recv(&p).type != T_LOGIN_OK) return false;
    Reader r(p.data(), p.size());
    return r.u64(&id->user) && r.u32(&id->pid) && r.bytes(id->secret, kSecretSize);
}

// The answer to the last request, pushes skipped.
Header answer(Conn& c, std::vector<uint8_t>* p) {
    Header h;
    do h = c.recv(p);
    while (h.type == T_PUSH_FRIEND);
    return h;
}

void greedy(benchmark::State& state) {
    namespace fs = std::filesystem;
    const char* other = std::getenv("GAME_SERVICE");
    const std::string bin = other ? other : GAME_BINARY_DIR "/game-service";
    const fs::path dir = fs::temp_directory_path() / ("bench_service_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int out[2];
    if (pipe(out) != 0) return state.SkipWithError("pipe");
    const pid_t svc = fork();
    if (svc == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]), close(out[1]);
        std::vector<std::string> args = {bin, "--listen", "127.0.0.1", "--port", "0", "--dir", dir.string(),
                                         "--lifetime", "900"};
        if (!other) args.insert(args.end(), {"--profiles-per-address", "100000"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string first;
    for (char ch; read(out[0], &ch, 1) == 1 && ch != '\n';) first += ch;
    const int port = std::atoi(first.c_str());
    // The log is drained so that the service never waits on it.
    std::thread log([fd = out[0]] {
        char b[4096];
        while (read(fd, b, sizeof b) > 0) {}
        close(fd);
    });
    std::vector<double> logins;
    int64_t made = 0;
    if (port <= 0) state.SkipWithError("the service did not start");
    for (auto _ : state) {
        if (port <= 0) break;
        // 5,000 profiles with a full record each, 50 connections at a time.
        std::vector<Identity> ids;
        const std::string record(kMaxRankData, 'g');
        for (int round = 0; round < 100; round++) {
            std::vector<std::unique_ptr<Conn>> batch;
            for (int i = 0; i < 50; i++) batch.push_back(std::make_unique<Conn>(port));
            for (auto& c : batch) c->send(loginFrame(0, 0, nullptr));
            for (auto& c : batch) {
                std::vector<uint8_t> p;
                if (c->recv(&p).type != T_LOGIN_OK) continue;
                Identity id;
                Reader r(p.data(), p.size());
                r.u64(&id.user), r.u32(&id.pid), r.bytes(id.secret, kSecretSize);
                ids.push_back(id);
                Writer w;
                w.u32(0), w.s32(int32_t(id.pid * 7919 % 999983)), w.str(record);
                c->send(w.frame(T_RANK_PUT, 2));
                answer(*c, &p);
            }
        }
        made = int64_t(ids.size());
        if (ids.empty()) {
            state.SkipWithError("no profile made");
            break;
        }
        // 20,000 categories from one connection, pipelined 500 at a time.
        {
            Conn c(port);
            Identity me;
            firstLogin(c, &me);
            for (uint32_t from = 1; from <= 20000; from += 500) {
                std::vector<uint8_t> burst;
                for (uint32_t k = from; k < from + 500; k++) {
                    Writer w;
                    w.u32(k), w.s32(1), w.str(std::string(1000 > kMaxRankData ? kMaxRankData : 1000, 'c'));
                    const std::vector<uint8_t> f = w.frame(T_RANK_PUT, k);
                    burst.insert(burst.end(), f.begin(), f.end());
                }
                c.send(burst);
                std::vector<uint8_t> p;
                for (int k = 0; k < 500; k++) answer(c, &p);
            }
        }
        // Eight connections of the greedy client, 200 ranking requests in flight each.
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        for (int k = 0; k < 8; k++) {
            busy.emplace_back([&, k] {
                Conn c(port);
                const Identity& id = ids[size_t(k) % ids.size()];
                if (!c.send(loginFrame(id.user, id.pid, id.secret))) return;
                std::vector<uint8_t> p;
                if (answer(c, &p).type != T_LOGIN_OK) return;
                std::vector<uint8_t> burst;
                for (int i = 0; i < 200; i++) {
                    Writer w;
                    w.u32(0), w.u8(uint8_t(1 + i % 2)), w.u8(32);
                    const std::vector<uint8_t> f = w.frame(T_RANK_GET, uint32_t(i + 1));
                    burst.insert(burst.end(), f.begin(), f.end());
                }
                while (!stop) {
                    if (!c.send(burst)) return;
                    for (int i = 0; i < 200 && !stop; i++)
                        if (c.recv(&p, 120000).type == 0) return;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int i = 0; i < 10; i++) {
            const auto t0 = Clock::now();
            Conn c(port);
            Identity id;
            if (!firstLogin(c, &id)) state.SkipWithError("the other player's login was refused");
            logins.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        stop = true;
        kill(svc, SIGKILL);  // the greedy connections end with it
        for (std::thread& t : busy) t.join();
    }
    kill(svc, SIGKILL);
    waitpid(svc, nullptr, 0);
    log.join();
    fs::remove_all(dir);
    if (logins.empty()) return;
    std::sort(logins.begin(), logins.end());
    state.counters["login_ms_max"] = logins.back();
    state.counters["login_ms_median"] = logins[logins.size() / 2];
    state.counters["profiles"] = double(made);
}

}  // namespace

BENCHMARK(greedy)->Name("BM_ServiceLoginUnderAGreedyClient")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
