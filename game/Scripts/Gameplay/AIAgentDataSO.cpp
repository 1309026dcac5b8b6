/*
 * Reads a computer kingdom's build order and pause range from content, checks them and draws the
 * random pauses. Validate throws at the first fault it meets, taking the sequence before the two
 * times, so GetDeployTime can use the range without testing it.
 */
#include "game/Scripts/Gameplay/AIAgentDataSO.h"

#include <cmath>
#include <string>

#include "engine/content/ContentError.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "game/Scripts/Gameplay/Buildings/BuildingDataSO.h"

ENGINE_REGISTER_ASSET(AIAgentDataSO);

float AIAgentDataSO::GetDeployTime() const { return engine::Random::Range(minDeployTime, maxDeployTime); }

void AIAgentDataSO::Reflect(engine::Reflector& r) {
    r.Field("buildingSequence", buildingSequence);
    r.Field("minDeployTime", minDeployTime);
    r.Field("maxDeployTime", maxDeployTime);
}

void AIAgentDataSO::Validate() const {
    for (std::size_t i = 0; i < buildingSequence.size(); ++i) {
        const std::string field = "field \"buildingSequence[" + std::to_string(i) + "]\": ";
        if (!buildingSequence[i]) throw engine::ContentError(field + "missing building definition");
        if (!buildingSequence[i]->BuildingPrefab())
            throw engine::ContentError(field + "definition \"" + buildingSequence[i]->name +
                                       "\" has no building template");
    }
    // Shortens std::to_string's six decimals for the messages: 1.500000 becomes 1.5, while
    // 2.000000 first becomes "2." and then loses the point as well.
    auto shown = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    // Written as a negated >= so that NaN, which fails every such comparison, is refused too;
    // isfinite then catches infinity.
    if (!(minDeployTime >= 0) || !std::isfinite(minDeployTime))
        throw engine::ContentError("field \"minDeployTime\": out-of-range value " + shown(minDeployTime) +
                                   ": a pause cannot be negative");
    if (!(maxDeployTime >= 0) || !std::isfinite(maxDeployTime))
        throw engine::ContentError("field \"maxDeployTime\": out-of-range value " + shown(maxDeployTime) +
                                   ": a pause cannot be negative");
    // Equal ends are allowed and give a fixed pause.
    if (minDeployTime > maxDeployTime)
        throw engine::ContentError("field \"minDeployTime\": " + shown(minDeployTime) + " is above \"maxDeployTime\" " +
                                   shown(maxDeployTime));
}
