#pragma once

// The player's three switches, saved in "/preference.dat".
class PreferenceData {
public:
    PreferenceData(bool isBgmOn, bool isSfxOn, bool isVibrationOn)
        : isBgmOn(isBgmOn), isSfxOn(isSfxOn), isVibrationOn(isVibrationOn) {}

    bool isBgmOn = true;
    bool isSfxOn = true;
    bool isVibrationOn = true;
};
