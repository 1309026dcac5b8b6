/*
 * Ties three switches to the preference record got from the game manager. A press flips a flag,
 * hands the record back through UpdatePreferenceData, animates the switch and passes the new state
 * to the audio or vibration manager. Start just draws the stored states, without animation and
 * without telling those managers. The closing buttons share ClickAndClose, and restart adds a
 * scene change to it.
 */
#include "game/Scripts/UI/Popup/SettingsPopup.h"

#include "engine/core/Reflect.h"
#include "engine/core/Registry.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiTweens.h"
#include "game/Scripts/Audio Manager/AudioManager.h"
#include "game/Scripts/GameManager.h"
#include "game/Scripts/UI/TransitionManager.h"
#include "game/Scripts/Utility/VibrationManager.h"

using engine::Ref;

ENGINE_REGISTER_COMPONENT(SettingsPopup)
    .Method("SoundButtonPressed", &SettingsPopup::SoundButtonPressed)
    .Method("MusicButtonPressed", &SettingsPopup::MusicButtonPressed)
    .Method("HepticButtonPressed", &SettingsPopup::HepticButtonPressed)
    .Method("CloseButtonPressed", &SettingsPopup::CloseButtonPressed)
    .Method("DisableView", &SettingsPopup::DisableView)
    .Method("OnResumeClicked", &SettingsPopup::OnResumeClicked)
    .Method("OnMainMenuClicked", &SettingsPopup::OnMainMenuClicked)
    .Method("OnSkipClicked", &SettingsPopup::OnSkipClicked)
    .Method("OnRestartClicked", &SettingsPopup::OnRestartClicked)
    .Method("OnSettingsButtonClicked", &SettingsPopup::OnSettingsButtonClicked);

void SettingsPopup::Start() {
    const PreferenceData& p = *GameManager::instance->GetPreferenceData();
    ShowSwitch(*soundImg, *soundSlider, p.isSfxOn, false);
    ShowSwitch(*musicImg, *musicSlider, p.isBgmOn, false);
    ShowSwitch(*hepticImg, *hepticSlider, p.isVibrationOn, false);
}

// The image changes at once, while the knob heads for 1 (on) or 0 (off), sliding for 0.1 s if
// animated and jumping otherwise.
void SettingsPopup::ShowSwitch(engine::Image& face, engine::Slider& knob, bool flag, bool animate) {
    face.sprite = flag ? toggleOnSprite : toggleOffSprite;
    const float to = flag ? 1.f : 0.f;
    if (animate) {
        engine::UiTweens::Value(knob, to, 0.1f).SetEase(engine::Ease::InQuint);
    } else {
        knob.SetValue(to);
    }
}

void SettingsPopup::SoundButtonPressed() {
    const std::shared_ptr<PreferenceData> p = GameManager::instance->GetPreferenceData();
    // If sound was on, the flag becomes false here, and that same false goes into the update,
    // picks the off sprite, sends the knob to 0 and reaches SetSFXPermission.
    p->isSfxOn = !p->isSfxOn;
    GameManager::instance->UpdatePreferenceData(p);
    UpdateSoundView(p->isSfxOn);
}

void SettingsPopup::MusicButtonPressed() {
    const std::shared_ptr<PreferenceData> p = GameManager::instance->GetPreferenceData();
    p->isBgmOn = !p->isBgmOn;
    GameManager::instance->UpdatePreferenceData(p);
    UpdateMusicView(p->isBgmOn);
}

void SettingsPopup::HepticButtonPressed() {
    const std::shared_ptr<PreferenceData> p = GameManager::instance->GetPreferenceData();
    p->isVibrationOn = !p->isVibrationOn;
    GameManager::instance->UpdatePreferenceData(p);
    UpdateHepticView(p->isVibrationOn);
}

void SettingsPopup::UpdateSoundView(bool flag) {
    ShowSwitch(*soundImg, *soundSlider, flag, true);
    GetAudioManager()->SetSFXPermission(flag);
}

void SettingsPopup::UpdateMusicView(bool flag) {
    ShowSwitch(*musicImg, *musicSlider, flag, true);
    GetAudioManager()->SetBGMPermission(flag);
}

void SettingsPopup::UpdateHepticView(bool flag) {
    ShowSwitch(*hepticImg, *hepticSlider, flag, true);
    GetVibrationManager()->SetVibration(flag);
}

void SettingsPopup::ClickAndClose() {
    AudioManager::CallPlaySFX(Sound::ButtonClick);
    // Takes 0.3 s for the panel and then 0.2 s for a backdrop, if there is one.
    SetView(false, 0.2f, 0.3f, 1.0f);
}

// These stay separate methods because the registration above exposes each under its own name.
void SettingsPopup::CloseButtonPressed() { ClickAndClose(); }
void SettingsPopup::DisableView() { ClickAndClose(); }
void SettingsPopup::OnResumeClicked() { ClickAndClose(); }
void SettingsPopup::OnMainMenuClicked() { ClickAndClose(); }
void SettingsPopup::OnSkipClicked() { ClickAndClose(); }

void SettingsPopup::OnRestartClicked() {
    ClickAndClose();
    // ChangeLevel ignores calls while a transition is running, so a second tap clicks and closes
    // again but does not reload twice.
    TransitionManager::instance->ChangeLevel(SCENE_NUM::GAME_SCENE);
}

void SettingsPopup::OnSettingsButtonClicked() {
    AudioManager::CallPlaySFX(Sound::ButtonClick);
    // The switches are not redrawn on opening; they keep what Start or the last press gave them.
    SetView(true, 0.2f, 0.3f, 1.0f);
}

Ref<AudioManager> SettingsPopup::GetAudioManager() {
    // Looked up again whenever the stored Ref is empty, so a manager that appears later is still
    // found. Until then the result is empty too.
    if (!audioManager) audioManager = AudioManager::instance;
    return audioManager;
}

Ref<VibrationManager> SettingsPopup::GetVibrationManager() {
    if (!vibrationManager) vibrationManager = VibrationManager::instance;
    return vibrationManager;
}

void SettingsPopup::Reflect(engine::Reflector& r) {
    PopupBase::Reflect(r);
    r.Field("toggleOnSprite", toggleOnSprite);
    r.Field("toggleOffSprite", toggleOffSprite);
    r.Field("soundSlider", soundSlider);
    r.Field("musicSlider", musicSlider);
    r.Field("hepticSlider", hepticSlider);
    r.Field("soundImg", soundImg);
    r.Field("musicImg", musicImg);
    r.Field("hepticImg", hepticImg);
}
