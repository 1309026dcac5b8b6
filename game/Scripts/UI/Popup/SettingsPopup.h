#pragma once
#include <memory>

#include "game/Scripts/UI/Popup/PopupBase.h"

namespace engine {
class Image;
class Slider;
class Sprite;
}  // namespace engine
class AudioManager;
class VibrationManager;

// Three switches (sound effects, music, haptics) stored in the preference record, and the buttons that close
// the popup; restart also reloads the game scene. Each switch shows its state on an image and on a slider knob.
class SettingsPopup : public PopupBase {
public:
    void SoundButtonPressed();
    void MusicButtonPressed();
    void HepticButtonPressed();
    void CloseButtonPressed();
    void DisableView();
    void OnResumeClicked();
    void OnMainMenuClicked();
    void OnSkipClicked();
    void OnRestartClicked();
    // The top bar's settings button: click, then open.
    void OnSettingsButtonClicked();

    void Start() override;
    void Reflect(engine::Reflector& r) override;

    // settings (content)
    std::shared_ptr<engine::Sprite> toggleOnSprite;
    std::shared_ptr<engine::Sprite> toggleOffSprite;
    engine::Ref<engine::Slider> soundSlider;
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> hepticSlider;
    engine::Ref<engine::Image> soundImg;
    engine::Ref<engine::Image> musicImg;
    engine::Ref<engine::Image> hepticImg;

protected:
    void OnPopupEnabled() override {}
    void OnPopupDisabled() override {}

private:
    void UpdateSoundView(bool flag);
    void UpdateMusicView(bool flag);
    void UpdateHepticView(bool flag);
    void ShowSwitch(engine::Image& face, engine::Slider& knob, bool flag, bool animate);
    void ClickAndClose();
    engine::Ref<AudioManager> GetAudioManager();
    engine::Ref<VibrationManager> GetVibrationManager();

    engine::Ref<AudioManager> audioManager;
    engine::Ref<VibrationManager> vibrationManager;
};
