/*
 * Gives each object the next id, counting from 1, and on destruction drops the shared flag, so
 * handles that outlive the object test as none.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {
std::uint64_t nextId = 1;
}

Object::Object() : life_(std::make_shared<Liveness>()) { life_->id = nextId++; }

Object::~Object() {
    life_->alive = false;
    alive_ = false;
}

}  // namespace engine

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Ref.h"

namespace engine {
std::string DemangledName(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : t.name();
    // The demangler allocates its result with malloc, so it is freed here once copied; free
    // accepts null.
    std::free(d);
    return out;
}
}  // namespace engine
