#pragma once
#include "engine/core/Component.h"
#include "engine/platform/Sdks.h"

// Starts the analytics SDK on its first frame; on iOS only once the SDK's tracking-authorization request has
// been answered, whatever the answer.
class AnalyticsInitializer : public engine::Component, public engine::TrackingAuthorizationListener {
public:
    void Start() override;

    void OnTrackingNotDetermined() override;
    void OnTrackingRestricted() override;
    void OnTrackingDenied() override;
    void OnTrackingAuthorized() override;
};
