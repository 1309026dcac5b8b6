#pragma once
#include <exception>
#include <string_view>

namespace engine {

class Object;

namespace detail {
void ReportFault(std::string_view what, const Object* o, const char* message);
}

// The one fault guard: runs `call`, and on an exception logs one line naming the entry point (and the object
// and component when given: see Object::FaultName), then returns false so the caller goes on with the next call.
template <class F>
bool Guarded(std::string_view what, F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        detail::ReportFault(what, nullptr, e.what());
    } catch (...) {
        detail::ReportFault(what, nullptr, "unknown exception");
    }
    return false;
}
template <class F>
inline __attribute__((always_inline)) bool Guarded(const Object& c, std::string_view what, F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        detail::ReportFault(what, &c, e.what());
    } catch (...) {
        detail::ReportFault(what, &c, "unknown exception");
    }
    return false;
}

// Faults caught since start (tests and the headless summary read it).
int FaultCount();
// Back to zero: a fresh world (Application::ResetAll) starts counting anew.
void ResetFaultCount();

}  // namespace engine
