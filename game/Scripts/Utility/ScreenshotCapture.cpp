/*
 * Registers a component whose Update does nothing.
 */
#include "game/Scripts/Utility/ScreenshotCapture.h"

#include "engine/content/Registry.h"

ENGINE_REGISTER_COMPONENT(ScreenshotCapture);
