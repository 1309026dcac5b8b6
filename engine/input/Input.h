#pragma once
#include <string>

#include "engine/core/Math.h"

namespace engine {

// Per-frame pointer snapshots: every reader in one frame sees the same press and release edges.
class Mouse {
public:
    static Vector2 position();  // screen pixels, origin bottom-left as the engine reports it
    static bool leftButtonPressed();   // went down this frame
    static bool leftButtonHeld();
    static bool leftButtonReleased();  // went up this frame
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::Began;
};

class Touchscreen {
public:
    static bool available();           // a touch device exists (or the script drives touches)
    static bool hasTouch();            // at least one touch this frame
    static Touch primaryTouch();       // the first touch
    static bool primaryTouchPressed(); // the first touch is down
};

class Input {
public:
    // A JSON list of pointer events by time; replaces device input. False with a message when the file is bad.
    static bool LoadScript(const std::string& path, std::string* error);
    static bool scripted();
    // Device events from the window (SDL); called by Display::PumpEvents.
    static void FeedSdlEvent(const void* sdlEvent);
};

}  // namespace engine
