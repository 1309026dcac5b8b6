#pragma once
#include <string>
#include <vector>

#include "engine/routines/Routine.h"
#include "engine/routines/TaskOf.h"
#include "game/SharedLibrary/Generic/SingletonBehaviour.h"

namespace kit {

// Answers, as an asynchronous task, whether the internet can be reached: no when no network is up; otherwise
// ICMP echo probes of the listed addresses, one after another, until one answers or the list is used up.
class InternetChecker : public SingletonBehaviour<InternetChecker> {
public:
    engine::TaskOf<bool> CheckNetwork();

    // settings (content): probing budget in seconds per address (each address of each check gets all of it),
    // and the two addresses, in order
    float Timeout = 0;
    std::string dnsResolverAddress = "1.1.1.1";
    std::string webHostAddress = "www.wikipedia.org";

    void Reflect(engine::Reflector& r) override;

    // A check under way. Whatever ends its probing routine early (the checker disabled or destroyed, a fault)
    // completes the check with false; handing it on to the next address's routine moves it along.
    class PendingCheck {
    public:
        explicit PendingCheck(engine::TaskCompletionSource<bool> source) : source_(std::move(source)), armed_(true) {}
        PendingCheck(PendingCheck&& o) noexcept : source_(o.source_), armed_(std::exchange(o.armed_, false)) {}
        PendingCheck& operator=(PendingCheck&&) = delete;
        ~PendingCheck() {
            if (armed_) source_.TrySetResult(false);
        }
        void Complete(bool result) { source_.TrySetResult(result); }

    private:
        engine::TaskCompletionSource<bool> source_;
        bool armed_;
    };

private:
    engine::TaskOf<bool> CheckPing();
    engine::Routine Ping(PendingCheck task);

    std::vector<std::string> _theListOfIPs{dnsResolverAddress, webHostAddress};
    int _counter = 0;
};

}  // namespace kit
