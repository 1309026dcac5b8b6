/*
 * Registers a component whose update does nothing.
 */
#include "game/Scripts/Utility/ScreenshotCapture.h"

#include "engine/core/Registry.h"

ENGINE_REGISTER_COMPONENT(ScreenshotCapture);
