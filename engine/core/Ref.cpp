/*
 * Turns a type's mangled name into readable text, or returns the raw name when demangling fails.
 */
#include "engine/core/Ref.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {
std::string DemangledName(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : t.name();
    // __cxa_demangle allocates with malloc, so its buffer is freed here, after the copy into out.
    std::free(d);
    return out;
}
}  // namespace engine
