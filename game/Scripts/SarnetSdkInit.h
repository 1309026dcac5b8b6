#pragma once
#include "engine/core/Component.h"

// Listens for the publisher's SDK finishing its own initialisation: subscribed from its creation (unless the SDK
// is initialised already) until it is first disabled.
class SarnetSdkInit : public engine::Component {
public:
    void Awake() override;
    void OnDisable() override;

    void OnPublisherSdkInitialized() {}
};
