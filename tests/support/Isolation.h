#pragma once
// For tests that need a network (and mount) namespace of their own: the work runs in a forked child, which may
// unshare what it likes without touching the test process, and hands back an exit code and a text report.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace testsupport {

// The exit code a child gives when the system refuses it the namespaces it needs; the test then skips.
constexpr int kNoIsolation = 77;

struct ChildResult {
    bool exited = false;  // the child ended through exit, not a signal
    int code = -1;
    std::string report;
};

// Runs `body` in a forked child; what it writes to its stream is the report and what it returns the exit code.
// The child never returns into the test framework: it leaves with _exit.
inline ChildResult RunInChild(const std::function<int(std::ostream& report)>& body) {
    ChildResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    if (child == 0) {
        close(out[0]);
        std::ostringstream report;
        const int code = body(report);
        const std::string text = report.str();
        (void)!write(out[1], text.data(), text.size());
        _exit(code);
    }
    close(out[1]);
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        result.report.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exited = WIFEXITED(status);
    if (result.exited) result.code = WEXITSTATUS(status);
    return result;
}

// A new network namespace starts with its loopback interface down.
inline bool BringLoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, IFNAMSIZ, "lo");
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    close(fd);
    return ok;
}

}  // namespace testsupport
