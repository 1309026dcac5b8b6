#include "engine/core/Component.h"

#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/Bookkeeping.h"
#include "engine/routines/Invoker.h"
#include "engine/routines/Routine.h"

namespace engine {

Component::~Component() {
    // The layout the per-frame passes rely on (see the members): the flags, the owner pointers and the vtable
    // pointer in the first cache line, the stamp opening the second.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(alignof(Component) == 64 && offsetof(Component, callable_) < 64 &&
                  offsetof(Component, transform_) + sizeof(transform_) <= 64 && offsetof(Component, stamp_) == 64);
#pragma GCC diagnostic pop
    if (journalAt_ != kNoSlot) ChangeStamps::Forget(*this);
}

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value || !IsAlive()) return;
    enabled_ = value;
    // Enabling is no write of its state (its own stamp stays), but what its group's reader sees changes.
    if (groupAt_ != kNoSlot) ChangeStamps::groups_[groupAt_] = ChangeStamps::Next();
    Bookkeeping::EnabledChanged(*this, value);
}

std::string Component::TypeName() const {
    // typeid(*this) gives the most derived type, so a subclass need not override this: a::b::Door
    // becomes Door, and a name without a scope is returned whole.
    std::string n = DemangledName(typeid(*this));
    const auto pos = n.rfind("::");
    return pos == std::string::npos ? n : n.substr(pos + 2);
}

const std::string& Component::name() const { return gameObject_->name; }
Ref<Component> Component::GetComponentInChildren(const ComponentType& type, bool includeInactive) const {
    return gameObject_->GetComponentInChildren(type, includeInactive);
}
bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

std::string Component::FaultName() const { return TypeName() + " on '" + name() + "'"; }

RoutineHandle Component::StartCoroutine(Routine routine) {
    // Only the object's activity counts here; a disabled component on an active object may still
    // start one.
    if (!IsAlive() || !gameObject_->activeInHierarchy()) {
        // The engine refuses routines on inactive objects; the coroutine frame is dropped unstarted.
        return {};
    }
    return Routines::Start(this, std::move(routine));
}
void Component::StopCoroutine(const RoutineHandle& handle) { Routines::Stop(handle); }
void Component::StopAllCoroutines() { Routines::StopAll(this); }

void Component::Invoke(std::string methodName, float delaySeconds, std::function<void()> call) {
    Invoker::Schedule(this, std::move(methodName), delaySeconds, 0, std::move(call));
}
void Component::InvokeRepeating(std::string methodName, float delaySeconds, float repeatRate,
                                std::function<void()> call) {
    Invoker::Schedule(this, std::move(methodName), delaySeconds, repeatRate, std::move(call));
}
void Component::CancelInvoke() { Invoker::Cancel(this); }
void Component::CancelInvoke(std::string_view methodName) { Invoker::Cancel(this, methodName); }
bool Component::IsInvoking(std::string_view methodName) const { return Invoker::IsPending(this, methodName); }

}  // namespace engine
