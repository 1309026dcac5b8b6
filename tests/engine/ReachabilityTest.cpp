#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/Reachability.h"

using engine::Network;
using engine::NetworkInterfaceInfo;
using engine::NetworkReachability;

TEST(Reachability, InterfacesThatCount) {
    using enum NetworkReachability;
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
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0) _exit(77);
        _exit(Network::internetReachability() == NetworkReachability::NotReachable ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "needs a private network namespace (root, or CAP_SYS_ADMIN)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
