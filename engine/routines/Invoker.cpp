/*
 * Keeps delayed calls in one list for the whole program and runs those that have come due.
 * Cancelling only marks an entry; RunDue takes marked entries out once its pass is over, so a
 * callback may schedule or cancel calls while the pass runs.
 */
#include "engine/routines/Invoker.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Object.h"
#include "engine/base/Time.h"

namespace engine {
namespace {
struct Call {
    const Object* owner;
    std::weak_ptr<Liveness> life;
    std::string name;
    double due;
    float repeat;  // <= 0: once
    std::function<void()> fn;
    bool cancelled = false;
};
std::vector<std::shared_ptr<Call>>& calls() {
    static std::vector<std::shared_ptr<Call>> v;
    return v;
}
}  // namespace

void Invoker::Schedule(const Object* owner, std::string name, float delay, float repeatRate,
                       std::function<void()> call) {
    auto c = std::make_shared<Call>();
    c->owner = owner;
    if (owner) c->life = owner->life();
    c->name = std::move(name);
    c->due = Time::timeAsDouble() + std::max(0.f, delay);
    c->repeat = repeatRate;
    c->fn = std::move(call);
    calls().push_back(std::move(c));
}

void Invoker::Cancel(const Object* owner) {
    for (auto& c : calls())
        if (c->owner == owner) c->cancelled = true;
}

void Invoker::Cancel(const Object* owner, std::string_view name) {
    for (auto& c : calls())
        if (c->owner == owner && c->name == name) c->cancelled = true;
}

bool Invoker::IsPending(const Object* owner, std::string_view name) {
    return std::any_of(calls().begin(), calls().end(),
                       [&](auto& c) { return !c->cancelled && c->owner == owner && c->name == name; });
}

void Invoker::RunDue() {
    const double now = Time::timeAsDouble();
    // Copies the pointers, not the calls: a callback's Schedule may reallocate the list, and what
    // it adds waits for the next pass, while a Cancel still shows through the shared entry.
    const auto snapshot = calls();
    for (const auto& c : snapshot) {
        if (c->cancelled || c->due > now) continue;
        auto life = c->life.lock();
        if (c->owner && (!life || !life->alive)) {
            c->cancelled = true;
            continue;
        }
        // Settled before the call runs, so a callback that cancels its own name has the last word.
        // The next time counts from the old due time, not from now: due 1.0 with repeat 0.5, run
        // at 1.2, gives 1.5.
        if (c->repeat > 0)
            c->due += c->repeat;
        else
            c->cancelled = true;
        if (c->owner)
            Guarded(*c->owner, "Invoke(" + c->name + ")", c->fn);
        else
            Guarded("Invoke(" + c->name + ")", c->fn);
    }
    std::erase_if(calls(), [](auto& c) { return c->cancelled; });
}

void Invoker::Reset() { calls().clear(); }

}  // namespace engine
