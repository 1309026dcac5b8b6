#pragma once
#include <string>

#include "engine/core/Math.h"

namespace engine {

// The picture's output: a real SDL2 window, or an offscreen surface for headless runs (screenshots), or
// nothing at all (pure simulation). Drawing itself happens in the frame loop's render phase.
class Display {
public:
    enum class Mode { None, Offscreen, Window };
    // Opens a resizable window; false (with a one-line reason) when there is no display.
    static bool OpenWindow(int width, int height, const std::string& title, std::string* error);
    // An offscreen target of that size (SDL's dummy video driver); screenshots read it.
    static bool OpenOffscreen(int width, int height, std::string* error);
    static void Close();
    static Mode mode();
    // Window mode: handles SDL events (quit, resize, input through the input module). False once quit.
    static bool PumpEvents();
    // Window mode: shows the frame drawn in the render phase.
    static void Present();
    // Writes the current frame as PNG. Offscreen frames are drawn when a screenshot asks for them (after the
    // frame's steps, as the render phase would have drawn them), unless SetOffscreenEveryFrame(true).
    static bool SaveScreenshot(const std::string& path, std::string* error);
    static void SetOffscreenEveryFrame(bool on);
    // Screen size in pixels: the window's drawable size, or the offscreen size; with no display the nominal
    // size (540 x 960 unless set), so cameras, UI layout and scripted input work in pure simulation too.
    static Vector2Int ScreenSize();
    static void SetNominalSize(int width, int height);
    // Draw the editor's gizmo lines (level tool, --gizmos).
    static void SetGizmos(bool on);
    static bool gizmos();
};

// The screen's size in pixels (Display::ScreenSize).
class Screen {
public:
    static int width() { return Display::ScreenSize().x; }
    static int height() { return Display::ScreenSize().y; }
};

}  // namespace engine
