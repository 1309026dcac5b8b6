/*
 * Reports how the device is connected, asking an installed service first and otherwise classifying
 * the system's interface list. The service sits in one process-wide slot that the engine system's
 * reset empties.
 */
#include "engine/platform/Reachability.h"

#include <string_view>

#include "engine/core/Systems.h"

namespace engine {

namespace detail {
std::vector<NetworkInterfaceInfo> SystemInterfaces();  // ReachabilityInterfaces.cpp
}

namespace {
std::shared_ptr<ReachabilityService>& Current() {
    static std::shared_ptr<ReachabilityService> current;
    return current;
}
class ReachabilitySystem final : public EngineSystem {
public:
    ReachabilitySystem() : EngineSystem(760) {}
    void Reset() override { Current().reset(); }
};
ReachabilitySystem reachabilitySystem;

bool IsCarrierLink(std::string_view name) {
    // substr clamps to the name's length, so a name shorter than the prefix simply fails to match;
    // "rmnet0" matches "rmnet".
    for (std::string_view prefix : {"rmnet", "ccmni", "wwan", "pdp"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}
}  // namespace

NetworkReachability Network::Classify(const std::vector<NetworkInterfaceInfo>& interfaces) {
    bool carrier = false;
    for (const NetworkInterfaceInfo& i : interfaces) {
        if (!i.up || i.loopback || !i.hasAddress) continue;
        // A usable interface without a carrier prefix decides at once, so "rmnet0" beside "wlan0"
        // gives local area network in either order.
        if (!IsCarrierLink(i.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
        carrier = true;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

NetworkReachability Network::internetReachability() {
    if (Current()) return Current()->Current();
    return Classify(detail::SystemInterfaces());
}

void Network::SetReachabilityService(std::shared_ptr<ReachabilityService> service) { Current() = std::move(service); }

}  // namespace engine
