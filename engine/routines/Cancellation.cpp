/*
 * Sets or shares the one flag a source and its tokens have in common, and refuses either once
 * disposed.
 */
#include "engine/routines/Cancellation.h"

namespace engine {

void CancellationTokenSource::Cancel() {
    if (disposed_) throw ObjectDisposed("the cancellation source was disposed");
    state_->cancelled = true;
}

CancellationToken CancellationTokenSource::Token() const {
    if (disposed_) throw ObjectDisposed("the cancellation source was disposed");
    return CancellationToken(state_);
}

}  // namespace engine
