/*
 * Turns a reachability question into a chain of probing routines that settle one shared task.
 * CheckNetwork answers false at once without a network and otherwise awaits CheckPing, which
 * starts Ping at the first address. Each Ping either settles the task or passes it to a new Ping
 * for the next address, with _counter as the position in the list.
 */
#include "game/SharedLibrary/InternetChecker/InternetChecker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/platform/Ping.h"
#include "engine/platform/Reachability.h"

namespace kit {

ENGINE_REGISTER_COMPONENT(InternetChecker);

void InternetChecker::Reflect(engine::Reflector& r) {
    r.Field("Timeout", Timeout);
    r.Field("dnsResolverAddress", dnsResolverAddress);
    r.Field("webHostAddress", webHostAddress);
    if (!r.Reading()) return;
    // Written as a negation so that NaN is rejected too.
    if (!(Timeout >= 0)) r.Invalid("Timeout", "must not be negative");
    if (dnsResolverAddress.empty()) r.Invalid("dnsResolverAddress", "must name an address to probe");
    if (webHostAddress.empty()) r.Invalid("webHostAddress", "must name an address to probe");
    // The list was first filled from the default addresses, so it has to be rebuilt for loaded
    // ones to be probed.
    _theListOfIPs = {dnsResolverAddress, webHostAddress};
}

engine::TaskOf<bool> InternetChecker::CheckNetwork() {
    switch (engine::Network::internetReachability()) {
        case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
        case engine::NetworkReachability::ReachableViaLocalAreaNetwork: co_return co_await CheckPing();
        case engine::NetworkReachability::NotReachable: break;
    }
    co_return false;
}

engine::TaskOf<bool> InternetChecker::CheckPing() {
    _counter = 0;
    engine::TaskCompletionSource<bool> source;
    StartCoroutine(Ping(PendingCheck(source)));
    co_return co_await source.Task();
}

engine::Routine InternetChecker::Ping(PendingCheck task) {
    if (_counter < 0 || _counter >= static_cast<int>(_theListOfIPs.size())) {
        task.Complete(false);
        co_return;
    }
    // The probe's socket closes when this routine ends, however it ends.
    engine::Ping probe(_theListOfIPs[static_cast<std::size_t>(_counter)]);
    // The budget in polls of 0.1 s, counted whole: a budget of 1 is ten polls (taking 0.1 off a float ten
    // times would leave a crumb above 0 and poll an eleventh time).
    const double wanted = Timeout > 0 ? std::ceil(static_cast<double>(Timeout) * 10 - 1e-4) : 0;
    int polls = static_cast<int>(std::min(wanted, 1e9));
    while (!probe.isDone() && polls > 0) {
        --polls;
        co_await engine::WaitForSeconds{0.1f};
    }
    if (probe.isDone()) {
        task.Complete(true);
        co_return;
    }
    ++_counter;
    if (_counter < static_cast<int>(_theListOfIPs.size())) {
        probe.Dispose();
        // The move disarms this routine's handle, so its destructor does not settle the check with
        // false while the next address is still being probed.
        StartCoroutine(Ping(std::move(task)));
    } else {
        task.Complete(false);
    }
}

}  // namespace kit
