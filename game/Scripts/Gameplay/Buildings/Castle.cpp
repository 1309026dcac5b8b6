#include "game/Scripts/Gameplay/Buildings/Castle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(Castle);

void Castle::Start() {
    // A castle bought or deployed (isCastle off) was made active by its placement, before this first frame, and
    // stays so; otherwise isCastle decides, whatever the building's own set-up (isDebug) did.
    const bool placed = isActive;
    Building::Start();
    isActive = isCastle || placed;
}

void Castle::OnTriggerEnter2D(engine::Collider2D& collision) {
    Ref<Troop> troop = collision.gameObject().GetComponent<Troop>();
    if (!troop || !isActive) return;
    if (troop->IsInit()) {
        troop->SetIsInit(false);
        return;
    }
    CoffeeShop::OnTriggerEnter2D(collision);
}

// A template for the shop or a build order: with isCastle on, the castle would be active from its first frame,
// and the release of an active building does nothing.
std::string Castle::PlacementProblem() const {
    if (isCastle) return "its castle has \"isCastle\" on: it would activate itself and could never be placed";
    return CoffeeShop::PlacementProblem();
}

void Castle::Reflect(engine::Reflector& r) {
    CoffeeShop::Reflect(r);
    r.Field("castleSprite", castleSprite);
    r.Field("isCastle", isCastle);
}
