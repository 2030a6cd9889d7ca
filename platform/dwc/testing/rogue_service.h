// A hostile or silent service for the tests: a relay on 127.0.0.1 in front of a real game-service
// that never passes on the requests of some types (the game waits on their answers in vain) and,
// once a login has been answered, may push friend states of ever new codes at the rate the game's
// socket takes them. Its thread ends with the object.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "platform/dwc/dwc_wire.h"

namespace dwctest {

class RogueService {
public:
    // `servicePort`: the real service's; `swallow`: request types never passed on; `pushes`: how
    // many pushes of new codes to send after the login (0: none).
    RogueService(int servicePort, std::set<uint8_t> swallow, uint64_t pushes = 0)
        : service_(servicePort), swallow_(std::move(swallow)), pushesWanted_(pushes) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RogueService() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    int port() const { return port_; }
    // Requests kept from the service, pushes sent (or waiting in its buffer), logins answered.
    int swallowed() const { return swallowed_; }
    uint64_t pushed() const { return pushed_; }
    int logins() const { return logins_; }

private:
    struct Session {
        int game = -1, svc = -1;
        std::vector<uint8_t> fromGame, fromSvc, toGame, toSvc;
        bool loggedIn = false;
    };
    static int dialService(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        if (fd >= 0) close(fd);
        return -1;
    }
    static void end(Session& s) {
        if (s.game >= 0) close(s.game);
        if (s.svc >= 0) close(s.svc);
        s.game = s.svc = -1;
    }
    // What the socket takes now of `out`; false when it is gone.
    static bool flush(int fd, std::vector<uint8_t>& out) {
        size_t sent = 0;
        while (sent < out.size()) {
            const ssize_t w = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w <= 0) {
                if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
                break;
            }
            sent += size_t(w);
        }
        out.erase(out.begin(), out.begin() + long(sent));
        return true;
    }
    // Whole frames of `in`, handed to `take` (type, whole frame bytes); false on a broken frame.
    template <class Take>
    static bool frames(std::vector<uint8_t>& in, Take take) {
        size_t used = 0;
        dwcwire::Header h;
        while (in.size() - used >= dwcwire::kHeaderSize) {
            if (!dwcwire::readHeader(in.data() + used, &h)) return false;
            const size_t whole = dwcwire::kHeaderSize + h.length;
            if (in.size() - used < whole) break;
            take(h.type, in.data() + used, whole);
            used += whole;
        }
        in.erase(in.begin(), in.begin() + long(used));
        return true;
    }
    void run() {
        std::vector<Session> sessions;
        uint64_t code = 0;
        while (!stop_) {
            std::vector<pollfd> p = {{listener_, POLLIN, 0}};
            for (Session& s : sessions) {
                const bool pushing = s.loggedIn && pushed_ < pushesWanted_;
                p.push_back({s.game, short(POLLIN | (s.toGame.empty() && !pushing ? 0 : POLLOUT)), 0});
                p.push_back({s.svc, short(POLLIN | (s.toSvc.empty() ? 0 : POLLOUT)), 0});
            }
            if (poll(p.data(), p.size(), 20) < 0) continue;
            if (p[0].revents & POLLIN) {
                Session s;
                s.game = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                s.svc = s.game >= 0 ? dialService(service_) : -1;
                if (s.svc >= 0) sessions.push_back(s);
                else end(s);
            }
            for (size_t i = 0; i < sessions.size(); i++) {
                Session& s = sessions[i];
                if (s.game < 0) continue;
                const short ge = p.size() > 1 + 2 * i ? p[1 + 2 * i].revents : 0;
                const short se = p.size() > 2 + 2 * i ? p[2 + 2 * i].revents : 0;
                uint8_t buf[16384];
                bool gone = false;
                if (ge & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = recv(s.game, buf, sizeof buf, MSG_DONTWAIT);
                    if (n > 0) s.fromGame.insert(s.fromGame.end(), buf, buf + n);
                    else if (n == 0 || errno != EAGAIN) gone = true;
                }
                // The service closes a connection that has not logged in within a few seconds: the
                // game's side stays open, and silent.
                bool svcGone = false;
                if (s.svc >= 0 && (se & (POLLIN | POLLHUP | POLLERR))) {
                    const ssize_t n = recv(s.svc, buf, sizeof buf, MSG_DONTWAIT);
                    if (n > 0) s.fromSvc.insert(s.fromSvc.end(), buf, buf + n);
                    else if (n == 0 || errno != EAGAIN) svcGone = true;
                }
                // The service's frames go on whole, so that pushes fall between them.
                gone |= !frames(s.fromSvc, [&](uint8_t type, const uint8_t* f, size_t n) {
                    if (type == dwcwire::T_LOGIN_OK && !s.loggedIn) s.loggedIn = true, logins_++;
                    s.toGame.insert(s.toGame.end(), f, f + n);
                });
                gone |= !frames(s.fromGame, [&](uint8_t type, const uint8_t* f, size_t n) {
                    if (swallow_.count(type)) swallowed_++;
                    else s.toSvc.insert(s.toSvc.end(), f, f + n);
                });
                while (s.loggedIn && pushed_ < pushesWanted_ && s.toGame.size() < 65536) {
                    dwcwire::Writer w;
                    w.u64(dwcwire::friendCode(uint32_t(1000000 + code++)));
                    dwcwire::FriendState f;
                    f.flags = dwcwire::FS_MUTUAL;
                    f.presence = 1;
                    w.state(f);
                    const std::vector<uint8_t> frame = w.frame(dwcwire::T_PUSH_FRIEND, 0);
                    s.toGame.insert(s.toGame.end(), frame.begin(), frame.end());
                    pushed_++;
                }
                gone |= !flush(s.game, s.toGame);
                if (s.svc >= 0 && (svcGone || !flush(s.svc, s.toSvc))) {
                    close(s.svc);
                    s.svc = -1;
                }
                if (s.svc < 0) s.toSvc.clear();
                if (gone) end(s);
            }
        }
        for (Session& s : sessions) end(s);
    }

    int service_;
    std::set<uint8_t> swallow_;
    uint64_t pushesWanted_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> swallowed_{0}, logins_{0};
    std::atomic<uint64_t> pushed_{0};
    std::thread thread_;
};

}  // namespace dwctest
