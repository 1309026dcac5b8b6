/*
 * Builds one endless tween sequence at start and kills it when the component is destroyed.
 */
#include "game/Scripts/Utility/HoverUtil.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

ENGINE_REGISTER_COMPONENT(HoverUtil);

void HoverUtil::Start() {
    // One loop takes 0.4 + 0.2 + 0.4 + 0.2 = 1.2 seconds. The first move starts from wherever the
    // object stands, not from minPos.
    hoverSequence = engine::Sequence::Create(transform())
                        .Append(engine::Tweens::LocalMove(transform(), maxPos, 0.4f))
                        .AppendInterval(0.2f)
                        .Append(engine::Tweens::LocalMove(transform(), minPos, 0.4f))
                        .AppendInterval(0.2f)
                        .SetLoops(-1);
}

void HoverUtil::OnDestroy() { hoverSequence.Kill(false); }

void HoverUtil::Reflect(engine::Reflector& r) {
    r.Field("minPos", minPos);
    r.Field("maxPos", maxPos);
}
