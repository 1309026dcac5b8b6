/*
 * Hooks the component to the publisher SDK's initialised callback, with the component itself as
 * the key by which OnDisable removes the handler.
 */
#include "game/Scripts/SarnetSdkInit.h"

#include "engine/core/Registry.h"
#include "engine/platform/Sdks.h"

ENGINE_REGISTER_COMPONENT(SarnetSdkInit);

void SarnetSdkInit::Awake() {
    engine::PublisherSdk& sdk = engine::Sdks::publisher();
    if (sdk.IsInitialized()) return;
    sdk.AddInitializedHandler(*this, [this] { OnPublisherSdkInitialized(); });
}

void SarnetSdkInit::OnDisable() { engine::Sdks::publisher().RemoveInitializedHandler(*this); }
