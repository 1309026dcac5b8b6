/*
 * Builds a component type's descriptor: the full demangled name, and the short name cut from it.
 */
#include "engine/core/ComponentType.h"

#include "engine/core/Ref.h"

namespace engine {

ComponentType::ComponentType(const std::type_info& info, Test test)
    : info_(&info), test_(test), fullName_(DemangledName(info)), simpleName_(SimpleNameOf(fullName_)) {}

// Skips "::" inside brackets: "x::Holder<a::B>" sets start to 3, ignores the inner scope at depth
// 1, and yields "Holder<a::B>".
std::string ComponentType::SimpleNameOf(const std::string& demangled) {
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i < demangled.size(); ++i) {
        const char ch = demangled[i];
        if (ch == '<' || ch == '(')
            ++depth;
        else if ((ch == '>' || ch == ')') && depth > 0)
            --depth;
        else if (depth == 0 && ch == ':' && i + 1 < demangled.size() && demangled[i + 1] == ':')
            start = i + 2;
    }
    return demangled.substr(start);
}

}  // namespace engine
