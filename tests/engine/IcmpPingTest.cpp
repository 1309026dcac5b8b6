// ICMP echo on real sockets. Only loopback is probed on the machine's own network; the silent and unroutable
// cases run in a private network namespace that the test makes (no packet leaves it).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/platform/IcmpPing.h"
#include "tests/support/Isolation.h"

using engine::IcmpPing;
using engine::IcmpSocketChoice;
using engine::IcmpSocketKind;

namespace {

// Polls for `seconds` of wall time or until the probe is done.
bool AnsweredWithin(IcmpPing& ping, const engine::PingOperation& op, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!op.isDone() && op.failure().empty() && std::chrono::steady_clock::now() < end) {
        ping.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return op.isDone();
}

bool WriteProc(const char* path, const char* value) {
    std::ofstream f(path);
    f << value;
    f.flush();
    return static_cast<bool>(f);
}

}  // namespace

TEST(IcmpPing, LoopbackAnswersByNameAndByAddress) {
    for (const char* address : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(address);
        IcmpPing ping;
        const auto op = ping.Start(address);
        const bool answered = AnsweredWithin(ping, *op, 5);
        if (!answered && op->failure().find("no ICMP socket") != std::string::npos)
            GTEST_SKIP() << "this system allows no ICMP socket here: " << op->failure();
        EXPECT_TRUE(answered) << op->failure();
        EXPECT_GE(op->time(), 0);
        EXPECT_NE(ping.lastSocketKind(), IcmpSocketKind::None);
        op->Release();
        EXPECT_EQ(ping.activeCount(), 0u);
    }
}

// In a network namespace of its own, with only loopback: each socket kind is answered while the system answers
// echo requests, and never once it ignores them; an address with no route fails at once with its reason.
TEST(IcmpPing, SilentAndUnroutableAddressesAreNotAnswered) {
    const testsupport::ChildResult child = testsupport::RunInChild([](std::ostream& report) {
        if (unshare(CLONE_NEWNET) != 0 || !testsupport::BringLoopbackUp() ||
            !WriteProc("/proc/sys/net/ipv4/ping_group_range", "0 2147483647"))
            return testsupport::kNoIsolation;
        auto probe = [&](const char* name, IcmpSocketChoice choice, const char* address, bool expectAnswer,
                         const char* failureHas) {
            IcmpPing ping(choice);
            const auto op = ping.Start(address);
            const bool answered = AnsweredWithin(ping, *op, expectAnswer ? 5 : 0.3);
            const bool ok = answered == expectAnswer && op->failure().find(failureHas) != std::string::npos &&
                            (!expectAnswer || op->time() >= 0);
            report << name << ": " << (ok ? "ok" : "WRONG") << " (answered " << answered << ", failure \""
                   << op->failure() << "\")\n";
        };
        probe("datagram socket, answered", IcmpSocketChoice::DatagramOnly, "127.0.0.1", true, "");
        probe("raw socket, answered", IcmpSocketChoice::RawOnly, "127.0.0.1", true, "");
        WriteProc("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1");
        probe("datagram socket, silent host", IcmpSocketChoice::DatagramOnly, "127.0.0.1", false, "");
        probe("raw socket, silent host", IcmpSocketChoice::RawOnly, "127.0.0.1", false, "");
        probe("no route", IcmpSocketChoice::Any, "198.51.100.7", false, "Network is unreachable");
        WriteProc("/proc/sys/net/ipv4/ping_group_range", "1 0");
        probe("datagram socket refused", IcmpSocketChoice::DatagramOnly, "127.0.0.1", false, "ping_group_range");
        return 0;
    });
    ASSERT_TRUE(child.exited);
    if (child.code == testsupport::kNoIsolation)
        GTEST_SKIP() << "needs a private network namespace (root, or CAP_SYS_ADMIN) to make a silent host";
    ASSERT_EQ(child.code, 0);
    std::istringstream lines(child.report);
    int cases = 0;
    for (std::string line; std::getline(lines, line); ++cases) EXPECT_NE(line.find(": ok"), std::string::npos) << line;
    EXPECT_EQ(cases, 6) << child.report;
}
