/*
 * Checks how a set of network interfaces becomes one reachability verdict, first with hand-made
 * records passed to Classify, then by asking the running system. The second test does its work in
 * a child process, and only the child's exit code carries the answer back.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include "engine/platform/Reachability.h"
#include "tests/support/Isolation.h"

using engine::Network;
using engine::NetworkInterfaceInfo;
using engine::NetworkReachability;

TEST(Reachability, InterfacesThatCount) {
    using enum NetworkReachability;
    // The three flags read as up, loopback and has an address: ethDown clears the first,
    // ethNoAddress the last.
    const NetworkInterfaceInfo lo{"lo", true, true, true};
    const NetworkInterfaceInfo ethUp{"eth0", true, false, true};
    const NetworkInterfaceInfo ethDown{"eth0", false, false, true};
    const NetworkInterfaceInfo ethNoAddress{"eth0", true, false, false};
    const NetworkInterfaceInfo cellular{"rmnet_data0", true, false, true};
    struct Case {
        const char* name;
        std::vector<NetworkInterfaceInfo> interfaces;
        NetworkReachability expected;
    };
    // The last row puts cellular before eth0, so taking the first usable interface would give the
    // wrong answer.
    const Case cases[] = {
        {"nothing", {}, NotReachable},
        {"loopback alone", {lo}, NotReachable},
        {"an interface that is down", {lo, ethDown}, NotReachable},
        {"an interface without an address", {lo, ethNoAddress}, NotReachable},
        {"a local network", {lo, ethUp}, ReachableViaLocalAreaNetwork},
        {"a phone's data link alone", {lo, cellular}, ReachableViaCarrierDataNetwork},
        {"both: the local network", {cellular, ethUp}, ReachableViaLocalAreaNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Network::Classify(c.interfaces), c.expected);
    }
}

// A private network namespace has only its loopback interface: the system's interfaces then reach nothing.
TEST(Reachability, OnlyLoopbackReachesNothing) {
    // unshare changes the process that calls it, so it runs in the child and the test process
    // keeps its network.
    const testsupport::ChildResult child = testsupport::RunInChild([](std::ostream&) {
        if (unshare(CLONE_NEWNET) != 0) return testsupport::kNoIsolation;
        return Network::internetReachability() == NetworkReachability::NotReachable ? 0 : 1;
    });
    ASSERT_TRUE(child.exited);
    if (child.code == testsupport::kNoIsolation)
        GTEST_SKIP() << "needs a private network namespace (root, or CAP_SYS_ADMIN)";
    EXPECT_EQ(child.code, 0);
}
