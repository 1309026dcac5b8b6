#pragma once
#include "engine/core/Math.h"

// The coins a payment flies from its building to the top bar's coin counter: a few icons from the building's
// place on the screen to the counter's coin icon; the counter flashes as each one lands. Without a game scene UI
// (no counter to fly to) nothing flies; with one but no FlyobjectManager, one line says so.
class CoinFlights {
public:
    static constexpr int kIconsPerPayment = 3;
    static void FromWorld(const engine::Vector3& worldPosition, int icons = kIconsPerPayment);
};
