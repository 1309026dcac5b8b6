#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

#include "engine/platform/Reachability.h"

namespace engine::detail {

// The system's interfaces from getifaddrs, one entry per name (an interface lists once per address).
std::vector<NetworkInterfaceInfo> SystemInterfaces() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& i) { return i.name == a->ifa_name; });
        if (it == out.end()) {
            out.push_back({a->ifa_name, false, false, false});
            it = out.end() - 1;
        }
        const unsigned flags = a->ifa_flags;
        it->up = (flags & IFF_UP) && (flags & IFF_RUNNING);
        it->loopback = (flags & IFF_LOOPBACK) != 0;
        const int family = a->ifa_addr ? a->ifa_addr->sa_family : AF_UNSPEC;
        if (family == AF_INET || family == AF_INET6) it->hasAddress = true;
    }
    freeifaddrs(list);
    return out;
}

}  // namespace engine::detail
