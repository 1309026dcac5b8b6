/*
 * Sends out troops when the house is activated, and lets each new troop's first contact with an
 * active house pass without the base building's handling.
 */
#include "game/Scripts/Gameplay/Buildings/House.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"
#include "game/Scripts/Gameplay/Kingdom.h"
#include "game/Scripts/Gameplay/Troop/Troop.h"
#include "game/Scripts/Gameplay/Troop/TroopSpawner.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(House);

// The owner and the cell must be set before activation, as both are used here.
void House::OnBuildingActivated() {
    Ref<TroopSpawner> spawner = owner->GetTroopSpawner();
    // Two cells whatever the population: the troops take them in turn.
    spawner->SpawnFromBuilding(populationSpawnAmount, spawnPoint, owner->GetClosebyGrids(gridCellComponent, 2));
}

void House::OnTriggerEnter2D(engine::Collider2D& collision) {
    Ref<Troop> troop = collision.gameObject().GetComponent<Troop>();
    if (!troop || !isActive) return;
    // The flag is used up by this contact, so the same troop's next one reaches Building.
    if (troop->IsInit()) {
        troop->SetIsInit(false);
        return;
    }
    Building::OnTriggerEnter2D(collision);
}

// The first problem found is returned, so a missing spawn point hides any the base would report.
std::string House::ContentProblem() const {
    if (!spawnPoint) return "field \"spawnPoint\": missing spawn point: the house's troops would have nowhere to start";
    return Building::ContentProblem();
}

void House::Reflect(engine::Reflector& r) {
    Building::Reflect(r);
    r.Field("populationSpawnAmount", populationSpawnAmount);
    r.Field("spawnPoint", spawnPoint);
}
