#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// One network interface as the system lists it.
struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;  // administratively up and running
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
};

class ReachabilityService {
public:
    virtual ~ReachabilityService() = default;
    virtual NetworkReachability Current() = 0;
};

class Network {
public:
    // Whether any network can be reached: an interface that is up, has an address and is not loopback.
    static NetworkReachability internetReachability();
    static void SetReachabilityService(std::shared_ptr<ReachabilityService> service);  // nullptr: the system's

    // The rule on a list of interfaces: a local network when such an interface is not a phone's data link, a
    // carrier network when only data links qualify (names as phones call them: rmnet, ccmni, wwan, pdp), else none.
    static NetworkReachability Classify(const std::vector<NetworkInterfaceInfo>& interfaces);
};

}  // namespace engine
