/*
 * Start either initialises analytics directly or, on iOS, hands this component over as the
 * listener and returns; the four callbacks then make the same Initialize call, so the answer
 * changes when analytics starts but not how.
 */
#include "game/Scripts/AnalyticsInitializer.h"

#include "engine/core/Registry.h"
#include "engine/platform/Platform.h"

ENGINE_REGISTER_COMPONENT(AnalyticsInitializer);

void AnalyticsInitializer::Start() {
    if (engine::Platform::kind() == engine::PlatformKind::IOS) {
        engine::Sdks::analytics().RequestTrackingAuthorization(
            engine::Ref<engine::TrackingAuthorizationListener>(this));
        return;
    }
    engine::Sdks::analytics().Initialize();
}

void AnalyticsInitializer::OnTrackingNotDetermined() { engine::Sdks::analytics().Initialize(); }
void AnalyticsInitializer::OnTrackingRestricted() { engine::Sdks::analytics().Initialize(); }
void AnalyticsInitializer::OnTrackingDenied() { engine::Sdks::analytics().Initialize(); }
void AnalyticsInitializer::OnTrackingAuthorized() { engine::Sdks::analytics().Initialize(); }
