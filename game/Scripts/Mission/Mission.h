#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routines/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
}

// One link of the mission chain. Started by the mission manager, it fills the manager's HUD with its text and the
// progress stored under "Current Progress " + id, or, when "Is Ended " + id holds 1, goes straight to its completed
// display. Its end (OnMissionEnd, reached through CallMissionEnd) shows the completion, waits 0.75 s, runs the end
// click by itself (haptic, particles, the button shrinks away) and, after a pause that follows from the reward,
// tells the manager to move on.
class Mission : public engine::Component {
public:
    // An ordered list of callables without arguments; invoking runs them in order.
    class Delegate {
    public:
        void Add(const void* key, std::function<void()> fn) { calls_.push_back({key, std::move(fn)}); }
        // Removes the last entry added under `key`, if any.
        void Remove(const void* key);
        void operator()() const;
        std::size_t size() const { return calls_.size(); }

    private:
        std::vector<std::pair<const void*, std::function<void()>>> calls_;
    };
    using MissionEndDeleagte = Delegate;
    using OnMissionButtonEndClickDelegate = Delegate;

    static inline const std::string progressStr = "Current Progress ";
    static inline const std::string endCheckStr = "Is Ended ";

    // The seconds between the end click and the manager's EndMission for a reward (before the 0.1 s that
    // dependent buildings add).
    static float EndDelayFor(int rewardAmount);

    virtual void OnMissionStart();
    bool IsMissionEnded() const;
    int GetMissionProgress() const;
    int GetMissionId() const { return id; }

    // What the game's placements need: the building kind this mission counts, its target, and whether it is
    // showing (started, not yet completed), so that it may count.
    int ConnectedBuildingId() const { return connectedBuildingId; }
    int ProgressMaxValue() const { return progressMaxValue; }
    bool IsShowing() const { return isShowing; }
    // Stores a new progress count and shows it; the caller ends the mission through CallMissionEnd.
    void SetProgress(int progress);

    MissionEndDeleagte CallMissionEnd;
    OnMissionButtonEndClickDelegate CallMissionEndButtonClick;

    void Reflect(engine::Reflector& r) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    virtual engine::Routine OnMissionButtonShowed();
    virtual void ShowArrow();
    virtual void FocusOnCurrentMissionArea(engine::Ref<engine::Transform> area);
    virtual void FocusOnMultipleObjects(std::vector<engine::Ref<engine::Transform>> areas);
    virtual void OnMissionFocusStart();
    virtual void OnMissionFocusEnd();
    virtual engine::Routine CheckIfMissionAlreadyDone();
    virtual void OnMissionButtonHighlighterClick();
    virtual void OnMissionButtonEndClick();
    virtual void UpdateText();
    virtual void OnMissionEnd();

    void PositionArrow(const engine::Vector3& pos, float yPosMin, float yPosMax);
    void HideArrow();
    engine::Routine MissionEndSequence(float initDelay);
    void ShowHand();

    // settings (content)
    int id = 0;
    std::string missionString;
    int progressMaxValue = 0;
    int rewardAmount = 0;
    int connectedBuildingId = 0;
    std::vector<int> dependendBuildingIds;

    int currentProgress = 0;
    bool isFocusing = false;
    bool canShowHand = false;
    engine::Sequence arrowSeq;
    engine::Sequence handSeq;
    float elapsedTimeMissionEnd = 0;
    float handShowWaitTime = 4;

    void Update() override;

private:
    engine::Routine AutoComplete();
    void ListenToButtons(bool listen);

    engine::WaitForSeconds waitTime{0.75f};
    // From the end until the manager has moved on: a second end is ignored, so the chain never skips a mission.
    bool isEnding = false;
    bool isShowing = false;
    int missionButtonListener = -1;
    int compassButtonListener = -1;
};
