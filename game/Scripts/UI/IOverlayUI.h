#pragma once

// What the overlay bookkeeping of UiManager sees of an open popup.
class IOverlayUI {
public:
    virtual ~IOverlayUI() = default;
    virtual void OnUIEnabled() = 0;   // the overlay has started to open
    virtual void OnUIDisabled() = 0;  // the overlay has started to close
};
