/*
 * Shows one tutorial step's object from start to end; TutorialManager calls both hooks, and a
 * subclass can override them to do more.
 */
#include "game/Scripts/Tutorial/Tutorial.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/Canvas.h"

ENGINE_REGISTER_COMPONENT(Tutorial);

void Tutorial::OnTutorialStart() { tutorialObject->SetActive(true); }

void Tutorial::OnTutorialEnd() { tutorialObject->SetActive(false); }

void Tutorial::Reflect(engine::Reflector& r) {
    r.Field("id", id);
    r.Field("tutorialObject", tutorialObject);
    r.Field("text", text);
}
