/*
 * Counts each reported fault and logs it as one error line; the part naming the component's type
 * and object is added only when a component is given.
 */
#include "engine/core/Guard.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
int faults = 0;
}

int FaultCount() { return faults; }
void ResetFaultCount() { faults = 0; }

void detail::ReportFault(std::string_view what, const Component* c, const char* message) {
    ++faults;
    std::string line = "fault in ";
    line.append(what);
    if (c) line += " of " + c->TypeName() + " on '" + c->name() + "'";
    line += ": ";
    line += message;
    Log::Error(line);
}

}  // namespace engine
