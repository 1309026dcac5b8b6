/*
 * Runs one tutorial step from its message to its end. Starting it hooks the continue button and,
 * for a step that waits for a building, two building events, then shows the panel. Two flags guard
 * the callbacks: messageShown lets the hide through once per start, and running does the same for
 * the end of the step.
 */
#include "game/Scripts/Tutorial/TutorialMessageStep.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "game/Scripts/Gameplay/Buildings/Building.h"
#include "game/Scripts/Tutorial/TutorialManager.h"
#include "game/Scripts/Tutorial/TutorialMessage.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(TutorialMessageStep);

void TutorialMessageStep::OnTutorialStart() {
    Tutorial::OnTutorialStart();
    if (running) return;
    running = true;
    messageShown = true;
    TutorialMessage& panel = *TutorialMessage::Instance();
    Ref<TutorialMessageStep> self(this);
    // The listener tests its Ref, so a tap that comes after this step is destroyed does nothing.
    // StopListening needs the returned id to remove it.
    continueListener = panel.Button()->onClick.AddListener([self] {
        if (self) self->OnContinue();
    });
    if (endOn == EndOn::BuildingPlaced) {
        Building::OnBuildingPlacementStart.Add(this, &TutorialMessageStep::HideMessage);
        Building::OnBuildingPlacedByPlayer.Add(this, &TutorialMessageStep::OnBuildingPlaced);
    }
    panel.ShowTutorialMessage(message, fontSize);
}

void TutorialMessageStep::OnContinue() {
    if (!running) return;
    HideMessage();
    if (endOn == EndOn::Continue) EndStep();
}

void TutorialMessageStep::OnBuildingPlaced(std::shared_ptr<BuildingDataSO> /*building*/) {
    if (!running) return;
    // Does nothing when a tap or the pick-up has already hidden the message.
    HideMessage();
    EndStep();
}

void TutorialMessageStep::HideMessage() {
    if (!messageShown) return;
    messageShown = false;
    std::function<void()> then;
    // The banner pops up once the message has gone, not over it.
    if (showCompletedBanner)
        then = [] {
            if (Ref<TutorialMessage> panel = TutorialMessage::Instance()) panel->ShowTutorialCompleted();
        };
    TutorialMessage::Instance()->HideTutorialMessage(then);
}

void TutorialMessageStep::EndStep() {
    // Listening stops first, which clears running, so a later OnTutorialEnd or OnDisable returns
    // at once from StopListening.
    StopListening();
    TutorialManager::GetInstance()->EndTutorial(id, true);
}

void TutorialMessageStep::OnTutorialEnd() {
    StopListening();
    Tutorial::OnTutorialEnd();
}

void TutorialMessageStep::StopListening() {
    if (!running) return;
    running = false;
    // Steps that end on Continue come through here too, without having added these two handlers.
    Building::OnBuildingPlacementStart.Remove(this, &TutorialMessageStep::HideMessage);
    Building::OnBuildingPlacedByPlayer.Remove(this, &TutorialMessageStep::OnBuildingPlaced);
    if (Ref<TutorialMessage> panel = TutorialMessage::Instance(); panel && panel->Button() && continueListener >= 0)
        panel->Button()->onClick.RemoveListener(continueListener);
    continueListener = -1;
}

void TutorialMessageStep::OnDisable() { StopListening(); }

void TutorialMessageStep::Reflect(engine::Reflector& r) {
    Tutorial::Reflect(r);
    r.Field("message", message);
    r.Field("fontSize", fontSize);
    r.Field("endOn", endOn);
    r.Field("showCompletedBanner", showCompletedBanner);
}
