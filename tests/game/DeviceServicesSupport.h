#pragma once
#include <memory>

#include "engine/platform/FakeServices.h"
#include "engine/platform/Platform.h"

// The platform kind for one test, back to the desktop afterwards.
class PlatformAs {
public:
    explicit PlatformAs(engine::PlatformKind kind) { engine::Platform::SetKind(kind); }
    ~PlatformAs() { engine::Platform::SetKind(engine::PlatformKind::Desktop); }
    PlatformAs(const PlatformAs&) = delete;
    PlatformAs& operator=(const PlatformAs&) = delete;
};

// Installs a fake service; the engine's reset at the end of the test (the frame driver's) puts the real one back.
template <class Fake, class Setter>
std::shared_ptr<Fake> Install(Setter set) {
    auto fake = std::make_shared<Fake>();
    set(fake);
    return fake;
}
