#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routines/Routine.h"

class Tutorial;

// The tutorial's steps in order (step id N is the N-th). The current step id lives in the preferences store under
// "TUTORIAL_ID_"; one frame after the scene's first frame the current step starts. Ending a step moves the id on
// by one and starts the next step at once, unless its level gate holds it back until a later scene start; past
// the last step "isTutorialFinished" is stored and nothing starts again.
class TutorialManager : public engine::Component {
public:
    static engine::Ref<TutorialManager> GetInstance() { return instance; }

    int CurrentTutorialID();
    void CurrentTutorialID(int value);

    void StartTutorial(bool applyDelay, float delay);
    void StartTutorial(int id);
    void EndTutorial(int id, bool applyDelay);
    bool IsTutorialFinished() const { return isTutorialFinished; }
    bool IsTutorialEnded(int id) { return id < CurrentTutorialID(); }
    int TutorialCount() const { return static_cast<int>(allTutorials.size()); }

    void Awake() override;
    void Start() override;
    void Reflect(engine::Reflector& r) override;

private:
    static inline engine::Ref<TutorialManager> instance;
    static inline const std::string tutorialString = "isTutorialFinished";
    static inline const std::string tutorialID = "TUTORIAL_ID_";

    void StartCurrentTutorial();
    void EndTutioralBehavior(int id);
    bool InRange(int id, const char* operation) const;
    engine::Routine StartAfterFirstFrame();
    engine::Routine StartAfter(float seconds);
    engine::Routine AdvanceAfter(float seconds, int id);

    std::vector<engine::Ref<Tutorial>> allTutorials;
    int currentTutorialId = 0;
    bool isTutorialFinished = false;
};
