/*
 * Pays for contact: a trigger contact first gets the base building's handling, then must pass the
 * active, troop and same-kingdom checks before the effect appears. The coin balance changes only
 * in the last step, for the player's kingdom.
 */
#include "game/Scripts/Gameplay/Buildings/CoffeeShop.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/FloatingNumber.h"
#include "game/Scripts/FlyObject/CoinFlights.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(CoffeeShop);

void CoffeeShop::OnTriggerEnter2D(engine::Collider2D& collision) {
    Building::OnTriggerEnter2D(collision);
    if (!isActive) return;
    Ref<Troop> troop = collision.gameObject().GetComponent<Troop>();
    if (!troop) return;
    const Ref<Kingdom> kingdom = troop->GetOwner();
    // The empty check comes first so that a troop without a kingdom never matches a shop without
    // an owner.
    if (!kingdom || !(kingdom == owner)) return;
    // A missing effect only loses the picture, never the coins.
    if (cashGenEffect) {
        const engine::Vector3 at = transform().position() + engine::Vector3{0, 0.45f, 0};
        Ref<engine::GameObject> effect = engine::Instantiate(cashGenEffect, at, 0);
        // The sign is added only above zero, as to_string writes the minus itself: 5 gives "+5", 0
        // gives "0", -3 gives "-3".
        if (Ref<engine::FloatingNumber> number = effect->GetComponent<engine::FloatingNumber>())
            number->text = (cashGenCount > 0 ? "+" : "") + std::to_string(cashGenCount);
    }
    if (!kingdom->IsPlayerKingdom()) return;
    GameManager::instance->AddCoins(cashGenCount);
    CoinFlights::FromWorld(transform().position());
}

void CoffeeShop::Reflect(engine::Reflector& r) {
    Building::Reflect(r);
    r.Field("cashGenEffect", cashGenEffect);
    r.Field("cashGenCount", cashGenCount);
}
