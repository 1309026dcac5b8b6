#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Object;

// Delayed calls by name, bound to their component (Component::Invoke and CancelInvoke use it).
class Invoker {
public:
    static void Schedule(const Object* owner, std::string name, float delay, float repeatRate,
                         std::function<void()> call);
    static void Cancel(const Object* owner);
    static void Cancel(const Object* owner, std::string_view name);
    static bool IsPending(const Object* owner, std::string_view name);
    static void RunDue();  // frame step 6, after routines
    static void Reset();
};

}  // namespace engine
