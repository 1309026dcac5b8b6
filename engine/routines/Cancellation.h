#pragma once
#include <memory>
#include <stdexcept>

namespace engine {

class ObjectDisposed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace detail {
struct CancellationState {
    bool cancelled = false;
};
}  // namespace detail

// What an asynchronous task is handed to see whether its work was called off. A default token is never
// cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<const detail::CancellationState> s) : state_(std::move(s)) {}
    bool IsCancellationRequested() const { return state_ && state_->cancelled; }

private:
    std::shared_ptr<const detail::CancellationState> state_;
};

// The owner's side: Cancel() calls the work off for every token handed out. Once disposed, the source refuses
// to cancel or hand out tokens (ObjectDisposed); its tokens keep the state they had.
class CancellationTokenSource {
public:
    CancellationTokenSource() = default;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;

    void Cancel();
    void Dispose() { disposed_ = true; }
    bool IsCancellationRequested() const { return state_->cancelled; }
    bool IsDisposed() const { return disposed_; }
    CancellationToken Token() const;

private:
    std::shared_ptr<detail::CancellationState> state_ = std::make_shared<detail::CancellationState>();
    bool disposed_ = false;
};

}  // namespace engine
