/*
 * Counts the faults that Guarded catches and writes each as one error line.
 */
#include "engine/base/Guard.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/base/Object.h"

namespace engine {
namespace {
int faults = 0;
}

int FaultCount() { return faults; }
void ResetFaultCount() { faults = 0; }

void detail::ReportFault(std::string_view what, const Object* o, const char* message) {
    ++faults;
    std::string line = "fault in ";
    line.append(what);
    if (o) {
        // An object with an empty name is left out, giving "fault in X: message".
        const std::string name = o->FaultName();
        if (!name.empty()) line += " of " + name;
    }
    line += ": ";
    line += message;
    Log::Error(line);
}

}  // namespace engine
