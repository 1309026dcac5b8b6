#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Guard.h"

namespace engine {

class ControlEvent;
class Reflector;

namespace detail {
// The content half of a UI event: a control binding read from content (a click calling a named operation).
void InvokeControlBinding(const std::shared_ptr<ControlEvent>& binding);
void ReflectControlBinding(Reflector& r, std::string_view name, std::shared_ptr<ControlEvent>& binding);
}  // namespace detail

// A UI callback list: the content's control binding (if any) runs first, then the listeners added from code, in
// the order they were added, over a snapshot (a listener may add or remove listeners). Each call goes through the
// fault guard, so one failing listener does not stop the others.
template <class... Args>
class UiEvent {
public:
    int AddListener(std::function<void(Args...)> fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    }
    // Removes the listeners added from code; the content's binding stays.
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }
    bool HasBinding() const { return binding_ != nullptr; }

    void Invoke(Args... args) {
        if (binding_) Guarded("ui control binding", [&] { detail::InvokeControlBinding(binding_); });
        const auto snapshot = listeners_;
        for (const Listener& l : snapshot) {
            if (!l.fn) continue;
            Guarded("ui listener", [&] { l.fn(args...); });
        }
    }

    // The content binding, read and written under `name`.
    void Reflect(Reflector& r, std::string_view name) { detail::ReflectControlBinding(r, name, binding_); }
    const std::shared_ptr<ControlEvent>& binding() const { return binding_; }
    void SetBinding(std::shared_ptr<ControlEvent> b) { binding_ = std::move(b); }

private:
    struct Listener {
        int id;
        std::function<void(Args...)> fn;
    };
    std::vector<Listener> listeners_;
    std::shared_ptr<ControlEvent> binding_;
    int nextId_ = 0;
};

}  // namespace engine
