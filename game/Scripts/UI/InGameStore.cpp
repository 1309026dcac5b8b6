/*
 * Fills the shop row with pooled building cards. A coroutine deals the opening hand, and a placed
 * building brings one more card; both go through CreateCard, which picks a random definition,
 * binds a card to this store and scales it in. A refresh clears the row and deals a new hand.
 */
#include "game/Scripts/UI/InGameStore.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"
#include "game/Scripts/Gameplay/InGameShop/BuildingCard.h"
#include "game/Scripts/Object Pooling/ObjectPool.h"

using engine::Ref;
using engine::Vector3;

ENGINE_REGISTER_COMPONENT(InGameStore)
    .Method("RefreshStore", &InGameStore::RefreshStore)
    .Method("ClearStore", &InGameStore::ClearStore);

void InGameStore::Start() { StartCoroutine(InitStore()); }

engine::Routine InGameStore::InitStore() {
    // With a count of 3 the cards come at about 0, 0.2 and 0.4 s; a count of zero deals none.
    for (int dealt = 0; dealt < buildingCount; ++dealt) {
        CreateCard();
        co_await engine::WaitForSeconds{0.2f};
    }
}

void InGameStore::CreateCard() {
    std::shared_ptr<BuildingDataSO> definition = GameManager::instance->GetRandomBuildingData();
    // Checked before the pool is asked, so a failure leaves no half-prepared card in the row.
    if (!definition) throw engine::MissingReference("InGameStore: the game manager has no building definition");
    Ref<engine::GameObject> cardObject =
        ObjectPool::instance()->GetObject(buildingCardPrefab, false, Vector3::zero(), 0);
    engine::Transform& t = cardObject->transform();
    t.SetParent(buildingCardParent.Get(), true);
    cardObject->GetComponent<BuildingCard>()->Init(definition, Ref<InGameStore>(this));
    // A card dealt again must not carry a tween of its last round (a late shrink would hide it).
    engine::Tweens::Kill(t);
    // Shrunk before it is activated, so the card is not seen at full size ahead of its tween.
    t.localScale = Vector3::zero();
    cardObject->SetActive(true);
    engine::Tweens::Scale(t, Vector3::one(), 0.15f).SetEase(engine::Ease::OutBack);
    AudioManager::CallPlaySFX(Sound::BuildingCardShow);
}

void InGameStore::OnBuildingPlaced() { CreateCard(); }

void InGameStore::RefreshStore() {
    ClearStore();
    StartCoroutine(InitStore());
}

void InGameStore::ClearStore() {
    if (!buildingCardParent) return;
    // Copied first, because destroying cards while walking the parent's own child list could
    // change that list under the loop.
    std::vector<engine::GameObject*> cards;
    for (engine::Transform* child : buildingCardParent->children()) cards.push_back(&child->gameObject());
    for (engine::GameObject* card : cards) engine::Destroy(*card);
}

void InGameStore::Reflect(engine::Reflector& r) {
    r.Field("buildingCardPrefab", buildingCardPrefab);
    r.Field("buildingCardParent", buildingCardParent);
    r.Field("buildingCount", buildingCount);
}
