#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/Scripts/Tutorial/Tutorial.h"

class BuildingDataSO;

// A tutorial step that puts a message on the tutorial panel. A tap on the panel's continue button hides the
// message (so does picking up a building, for a step that waits for one, so that the board shows); the step ends, with
// the manager's delayed advance, on that tap or on the player's next placed building, as `endOn` says. The last step
// can pop the completion banner as it ends.
class TutorialMessageStep : public Tutorial {
public:
    enum class EndOn { Continue = 0, BuildingPlaced = 1 };

    void OnTutorialStart() override;
    void OnTutorialEnd() override;
    void Reflect(engine::Reflector& r) override;

    // settings (content)
    std::string message;
    float fontSize = 52;
    EndOn endOn = EndOn::Continue;
    bool showCompletedBanner = false;

protected:
    void OnDisable() override;

private:
    void OnContinue();
    void OnBuildingPlaced(std::shared_ptr<BuildingDataSO> building);
    void HideMessage();
    void EndStep();
    void StopListening();

    bool running = false;
    bool messageShown = false;
    int continueListener = -1;
};
