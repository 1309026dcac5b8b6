/*
 * Sets the clock back to zero, with 0.02-second fixed steps and normal speed.
 */
#include "engine/base/Time.h"

namespace engine {

void Time::Reset() {
    time_ = unscaledTime_ = realtime_ = 0;
    delta_ = unscaledDelta_ = 0;
    fixedDelta_ = 0.02f;
    timeScale_ = 1;
    frameCount_ = 0;
    inFixed_ = false;
}

}  // namespace engine
