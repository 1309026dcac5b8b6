#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// Per-frame pointer snapshots: every reader in one frame sees the same press and release edges.
class Mouse {
public:
    static Vector2 position();        // screen pixels, origin bottom-left as the engine reports it
    static bool leftButtonPressed();  // went down this frame
    static bool leftButtonHeld();
    static bool leftButtonReleased();  // went up this frame
};

// None: no touch this frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled, None };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    TouchPhase phase = TouchPhase::None;
};

class Touchscreen {
public:
    static bool available();            // a touch device exists (or the script drives touches)
    static bool hasTouch();             // at least one touch this frame
    static Touch primaryTouch();        // the first touch
    static bool primaryTouchPressed();  // the first touch is down
};

class GameObject;

class Input {
public:
    // A JSON list of pointer events by time (seconds of Time::unscaledTime); replaces device input. False with a
    // message when the file is bad. Format: docs in engine/input/InputScript.md. Application::ResetAll drops it.
    static bool LoadScript(const std::string& path, std::string* error);
    static bool LoadScriptText(const std::string& json, const std::string& sourceName, std::string* error);
    static void ClearScript();
    static bool scripted();
    static bool scriptFinished();  // every scripted event has been delivered

    // Finds the on-screen position (pixels, bottom-left origin) of an object a script names. The UI module
    // registers one for its rect transforms; objects no resolver claims go to the fallback, which the render
    // module sets to place them through Camera::main().
    using PositionResolver = std::function<std::optional<Vector2>(const GameObject&)>;
    static int AddPositionResolver(PositionResolver resolver);
    static void RemovePositionResolver(int id);
    static void SetFallbackPositionResolver(PositionResolver resolver);
    // The on-screen position of the named object ("Castle", or a path "Board/Cell_3_4"); none when not found.
    static std::optional<Vector2> ScreenPositionOf(const std::string& objectName);
    // How a window event's coordinates become screen pixels (bottom-left origin). The display that owns the
    // window hands these over; until then coordinates pass through unchanged.
    struct ScreenMapping {
        Vector2 (*fromWindow)(float x, float y) = nullptr;      // mouse events: window coordinates
        Vector2 (*fromNormalized)(float x, float y) = nullptr;  // touch events: 0..1 from the top-left
    };
    static void SetScreenMapping(ScreenMapping mapping);
    // Device events from the window (SDL); called by Display::PumpEvents.
    static void FeedSdlEvent(const void* sdlEvent);
};

}  // namespace engine
