/*
 * Turns SDL mouse and finger events, or a JSON script that replaces them, into one mouse and one
 * touch snapshot per frame. FeedSdlEvent and RunScript only append to the two pointers' queues.
 * InputSystem::BeginFrame runs the script first and then takes both snapshots, which Mouse and
 * Touchscreen read, so an event fed after BeginFrame shows up in the next frame. A script event
 * may name an object instead of a point; ScreenPositionOf looks it up when the event comes due.
 * The state sits in one InputState, apart from the hooks, which outlast a reset.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Systems.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

enum class Kind { Down, Move, Up, Cancel };

struct PointerEvent {
    Kind kind;
    Vector2 position;
    // False for an event that ends a press without knowing where: the pointer then keeps its last
    // position.
    bool hasPosition = true;
    int finger = 0;
};

// One pointer (the mouse, or the primary touch): events queue as they come and each frame's snapshot takes them
// in order, but at most one press-or-release edge per frame, so a quick tap shows its press on one frame and its
// release on the next, and every reader in a frame sees the same edges.
struct Pointer {
    std::deque<PointerEvent> queue;
    // live state after the events taken so far
    bool down = false;
    Vector2 position;
    // Stays at -1 until a finger or button first goes down and keeps its value after the release.
    // For touch, FeedSdlEvent sets it as soon as the finger lands, ahead of Snapshot, so that
    // later events of that finger can be matched.
    int finger = -1;
    // this frame's snapshot
    bool pressed = false, released = false, canceled = false, moved = false;
    bool heldSnap = false;
    Vector2 positionSnap;
    int fingerSnap = 0;

    void Snapshot() {
        pressed = released = canceled = moved = false;
        const Vector2 before = position;
        while (!queue.empty()) {
            const PointerEvent& e = queue.front();
            const bool edge = e.kind != Kind::Move;
            // The second edge stays queued with everything behind it. For Down, Move, Up, Move the
            // first frame takes the press and the first move, the next frame the release and the
            // last move.
            if (edge && (pressed || released || canceled)) break;
            switch (e.kind) {
                case Kind::Down:
                    if (down) break;  // a second down without an up: just a move
                    down = true;
                    pressed = true;
                    finger = e.finger;
                    break;
                case Kind::Up:
                    // A release with nothing held is swallowed and does not use up the frame's one
                    // edge, so FeedSdlEvent may queue a spare one when focus is lost.
                    if (!down) break;
                    down = false;
                    released = true;
                    break;
                case Kind::Cancel:
                    if (!down) break;
                    down = false;
                    canceled = true;
                    break;
                case Kind::Move: break;
            }
            if (e.hasPosition) position = e.position;
            queue.pop_front();
        }
        // Compares only the ends of the frame: a pointer that went away and came back to the same
        // spot has not moved.
        moved = position != before;
        heldSnap = down;
        positionSnap = position;
        fingerSnap = finger < 0 ? 0 : finger;
    }
    void Reset() { *this = Pointer{}; }
};

// One parsed entry of a script. The position comes from `point` if hasPoint is set, else from the
// object named by `at`, else from where the script's pointer already is; `offset` is added in all
// three cases.
struct ScriptEvent {
    double t = 0;
    Kind kind = Kind::Move;
    bool hasPoint = false;
    Vector2 point;
    std::string at;
    Vector2 offset;
    double duration = 0;
    // Place in the file, kept for error messages because sorting by time changes the order.
    int index = 0;
};

// A scripted move spread over time; RunScript pushes one interpolated Move per frame while it is
// active.
struct Glide {
    bool active = false;
    double start = 0, end = 0;
    Vector2 from, to;
};

struct Resolver {
    int id;
    Input::PositionResolver fn;
};

struct InputState {
    Pointer mouse, touch;
    bool scripted = false;
    std::string scriptName;
    std::vector<ScriptEvent> script;
    // Index of the first script event not yet taken; it relies on `script` being sorted by time.
    std::size_t next = 0;
    Vector2 scriptPosition;
    Glide glide;
    bool touchSeen = false;
    std::vector<Resolver> resolvers;
    int nextResolverId = 0;
};
// Built on the first call, so code that runs during static initialisation can already use it.
InputState& I() {
    static InputState s;
    return s;
}

// Set once by other modules at start-up; a reset keeps them.
struct Hooks {
    Input::ScreenMapping mapping;
    Input::PositionResolver fallback;
};
Hooks& H() {
    static Hooks h;
    return h;
}
// Without a mapping the raw window coordinates pass through unchanged.
Vector2 FromWindow(float x, float y) {
    auto f = H().mapping.fromWindow;
    return f ? f(x, y) : Vector2{x, y};
}
Vector2 FromNormalized(float x, float y) {
    auto f = H().mapping.fromNormalized;
    return f ? f(x, y) : Vector2{x, y};
}

void Push(Kind kind, Vector2 pos, bool hasPos, bool toMouse, bool toTouch, int finger = 0) {
    if (toMouse) I().mouse.queue.push_back({kind, pos, hasPos, finger});
    if (toTouch) I().touch.queue.push_back({kind, pos, hasPos, finger});
}

// For "Canvas/Panel/Button" it looks up "Canvas" in each loaded scene and then "Panel/Button"
// below it. A scene that has the head but not the rest is passed over and the next one tried. Null
// if no scene matches.
GameObject* FindByPath(const std::string& path) {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (Scene* s : SceneManager::LoadedScenes()) {
        GameObject* go = s->FindObject(head);
        if (!go) continue;
        if (slash == std::string::npos) return go;
        if (Transform* t = go->transform().Find(std::string_view(path).substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

void RunScript() {
    InputState& s = I();
    // Event times are compared with this clock directly, not counted from the moment of loading.
    // The microsecond of slack keeps rounding from pushing an event due now into the next frame.
    const double now = Time::unscaledTimeAsDouble() + 1e-6;
    while (s.next < s.script.size() && s.script[s.next].t <= now) {
        const ScriptEvent& e = s.script[s.next++];
        Vector2 pos = s.scriptPosition;
        bool ok = true;
        if (e.hasPoint) {
            pos = e.point;
        } else if (!e.at.empty()) {
            if (auto p = Input::ScreenPositionOf(e.at)) {
                pos = *p;
            } else {
                Log::Error(s.scriptName + ": event " + std::to_string(e.index) + " at t=" + std::to_string(e.t) +
                           ": no object named \"" + e.at + "\" on screen; event skipped");
                ok = false;
            }
        }
        if (!ok) continue;
        // With neither a point nor a name this makes the event relative: from (100, 50), a dx of
        // 20 gives (120, 50).
        pos += e.offset;
        if (e.kind == Kind::Move && e.duration > 0) {
            // The glide starts at the event's own time, not at `now`, so a late frame does not
            // stretch it. Nothing is pushed here; the block after the loop sends the first step in
            // this same frame.
            s.glide = {true, e.t, e.t + e.duration, s.scriptPosition, pos};
            continue;
        }
        s.glide.active = false;
        s.scriptPosition = pos;
        Push(e.kind, pos, true, true, true);
    }
    if (s.glide.active) {
        const double span = s.glide.end - s.glide.start;
        // A glide from t=1.0 to 1.5 seen at 1.25 gives k = 0.5, halfway between the ends. The
        // clamp makes a frame past the end land exactly on `to`.
        const float k = span > 0 ? static_cast<float>(std::clamp((now - s.glide.start) / span, 0.0, 1.0)) : 1.f;
        s.scriptPosition = s.glide.from + (s.glide.to - s.glide.from) * k;
        Push(Kind::Move, s.scriptPosition, true, true, true);
        if (k >= 1) s.glide.active = false;
    }
}

class InputSystem : public EngineSystem {
public:
    InputSystem() : EngineSystem(-1000) {}
    void BeginFrame() override {
        // Must come before the snapshots, or scripted events would be seen a frame late.
        if (I().scripted) RunScript();
        I().mouse.Snapshot();
        I().touch.Snapshot();
    }
    void Reset() override {
        InputState& s = I();
        // Resolvers belong to whoever registered them and survive the reset. The id counter is
        // kept with them, so an id handed out earlier is not given to a second resolver.
        auto resolvers = std::move(s.resolvers);
        const int nextId = s.nextResolverId;
        s = InputState{};
        s.resolvers = std::move(resolvers);
        s.nextResolverId = nextId;
    }
};
InputSystem inputSystem;

std::string Describe(const nlohmann::json& j) {
    std::string d = j.dump();
    // Caps the text at 60 characters: 57 of the value plus the three dots.
    return d.size() > 60 ? d.substr(0, 57) + "..." : d;
}

}  // namespace

// ---- snapshots -------------------------------------------------------------------------------------------
Vector2 Mouse::position() { return I().mouse.positionSnap; }
bool Mouse::leftButtonPressed() { return I().mouse.pressed; }
bool Mouse::leftButtonHeld() { return I().mouse.heldSnap; }
// A cancel counts as a release, so a reader that waits for the button to come up is not left
// hanging.
bool Mouse::leftButtonReleased() { return I().mouse.released || I().mouse.canceled; }

bool Touchscreen::available() {
    if (I().scripted || I().touchSeen) return true;
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetNumTouchDevices() > 0;
}
bool Touchscreen::hasTouch() {
    const Pointer& p = I().touch;
    // Still true on the frame the touch ends, when heldSnap is already false, so readers get to
    // see the Ended or Canceled phase.
    return p.heldSnap || p.released || p.canceled;
}
Touch Touchscreen::primaryTouch() {
    const Pointer& p = I().touch;
    Touch t;
    t.fingerId = p.fingerSnap;
    t.position = p.positionSnap;
    // At most one of the three edges is set per frame, and each wins over movement: a touch that
    // lands and slides within one frame reports Began.
    if (p.pressed)
        t.phase = TouchPhase::Began;
    else if (p.canceled)
        t.phase = TouchPhase::Canceled;
    else if (p.released)
        t.phase = TouchPhase::Ended;
    else if (p.heldSnap)
        t.phase = p.moved ? TouchPhase::Moved : TouchPhase::Stationary;
    else
        t.phase = TouchPhase::None;
    return t;
}
// True for as long as the touch is held, not just on the frame it lands.
bool Touchscreen::primaryTouchPressed() { return I().touch.heldSnap; }

// ---- device events -----------------------------------------------------------------------------------------
void Input::SetScreenMapping(ScreenMapping mapping) { H().mapping = mapping; }

void Input::FeedSdlEvent(const void* raw) {
    if (!raw) return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    InputState& s = I();
    if (s.scripted) return;  // the script replaces the devices
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id; taking them would make one
            // finger drive both pointers.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            Push(Kind::Move, FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), true, true,
                 false);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
            Push(e.type == SDL_MOUSEBUTTONDOWN ? Kind::Down : Kind::Up,
                 FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), true, true, false);
            break;
        case SDL_WINDOWEVENT:
            // A press held while the window loses focus would never see its release: end it here.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // `down` changes only in Snapshot, so a press may still be waiting in the queue; a
                // non-empty queue therefore counts as well.
                if (s.mouse.down || !s.mouse.queue.empty()) Push(Kind::Up, {}, false, true, false);
                if (s.touch.down || !s.touch.queue.empty()) Push(Kind::Cancel, {}, false, false, true);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            s.touchSeen = true;
            const int finger = static_cast<int>(e.tfinger.fingerId);
            Pointer& t = s.touch;
            // Only the primary touch is followed: the first finger down while no other is.
            const bool primary = t.finger == static_cast<int>(e.tfinger.fingerId) && (t.down || !t.queue.empty());
            const Vector2 pos = FromNormalized(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERDOWN) {
                // Two fingers can land between two frames, while `down` is still false, so the
                // queue is searched for a waiting press too. The later finger is ignored, and so
                // are its motion and release, since its id does not match.
                const bool busy = t.down || std::any_of(t.queue.begin(), t.queue.end(),
                                                        [](const PointerEvent& p) { return p.kind == Kind::Down; });
                if (busy && !primary) return;
                t.finger = finger;
                Push(Kind::Down, pos, true, false, true, finger);
            } else if (t.finger == finger) {
                Push(e.type == SDL_FINGERUP ? Kind::Up : Kind::Move, pos, true, false, true, finger);
            }
            break;
        }
        default: break;
    }
}

// ---- scripted input ----------------------------------------------------------------------------------------
bool Input::LoadScript(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot read the input script";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return LoadScriptText(ss.str(), path, error);
}

// Parses and checks the whole text before touching the input state, so a failed load leaves the
// running script and the pointers as they were. `error` may be null.
bool Input::LoadScriptText(const std::string& text, const std::string& name, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = name + ": " + what;
        return false;
    };
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        return fail(std::string("not valid JSON (") + e.what() + ")");
    }
    // Accepts a bare list or an object holding it under "events".
    if (j.is_object() && j.contains("events")) j = j["events"];
    if (!j.is_array()) return fail("expected a list of pointer events");
    std::vector<ScriptEvent> events;
    int index = 0;
    for (const auto& ev : j) {
        const std::string where = "event " + std::to_string(index);
        if (!ev.is_object()) return fail(where + ": expected an object, found " + Describe(ev));
        ScriptEvent e;
        e.index = index;
        for (const auto& [key, value] : ev.items()) {
            if (key == "t") {
                if (!value.is_number() || value.get<double>() < 0) return fail(where + ": \"t\" must be seconds >= 0");
                e.t = value.get<double>();
            } else if (key == "type") {
                const std::string type = value.is_string() ? value.get<std::string>() : "";
                if (type == "down")
                    e.kind = Kind::Down;
                else if (type == "move")
                    e.kind = Kind::Move;
                else if (type == "up")
                    e.kind = Kind::Up;
                else if (type == "cancel")
                    e.kind = Kind::Cancel;
                else
                    return fail(where + ": unknown type " + Describe(value) + " (down, move, up or cancel)");
            } else if (key == "x" || key == "y" || key == "dx" || key == "dy" || key == "duration") {
                if (!value.is_number()) return fail(where + ": \"" + key + "\" must be a number");
            } else if (key == "at") {
                if (!value.is_string() || value.get<std::string>().empty())
                    return fail(where + ": \"at\" must name an object");
                e.at = value.get<std::string>();
            } else {
                return fail(where + ": unknown field \"" + key + "\"");
            }
        }
        if (!ev.contains("t")) return fail(where + ": missing \"t\"");
        if (!ev.contains("type")) return fail(where + ": missing \"type\"");
        const bool hx = ev.contains("x"), hy = ev.contains("y");
        if (hx != hy) return fail(where + ": give both \"x\" and \"y\"");
        if (hx && !e.at.empty()) return fail(where + ": give either \"x\"/\"y\" or \"at\", not both");
        if (hx) {
            e.hasPoint = true;
            e.point = {ev["x"].get<float>(), ev["y"].get<float>()};
        }
        // The loop above has already checked that these are numbers, so only their absence needs a
        // default.
        e.offset = {ev.value("dx", 0.f), ev.value("dy", 0.f)};
        e.duration = ev.value("duration", 0.0);
        if (e.duration < 0) return fail(where + ": \"duration\" must not be negative");
        if (e.duration > 0 && e.kind != Kind::Move) return fail(where + ": only a move takes a duration");
        events.push_back(std::move(e));
        ++index;
    }
    // Stable, so events with equal times keep their file order: a down and an up both at t=2 stay
    // a press followed by a release.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    InputState& s = I();
    // Drops device events still queued, so they cannot mix with the script's.
    s.mouse.Reset();
    s.touch.Reset();
    s.script = std::move(events);
    s.scriptName = name;
    s.next = 0;
    s.glide = {};
    s.scriptPosition = {};
    s.scripted = true;
    return true;
}

void Input::ClearScript() {
    InputState& s = I();
    s.scripted = false;
    s.script.clear();
    s.next = 0;
    s.glide = {};
    s.mouse.Reset();
    s.touch.Reset();
}

bool Input::scripted() { return I().scripted; }
// Also true when no script is loaded. A glide counts as unfinished after the last event is taken;
// edges still waiting in the pointer queues are not looked at.
bool Input::scriptFinished() { return !I().scripted || (I().next >= I().script.size() && !I().glide.active); }

int Input::AddPositionResolver(PositionResolver resolver) {
    InputState& s = I();
    // Ids start at 1, so 0 is never a valid one.
    s.resolvers.push_back({++s.nextResolverId, std::move(resolver)});
    return s.nextResolverId;
}
void Input::RemovePositionResolver(int id) {
    std::erase_if(I().resolvers, [id](const Resolver& r) { return r.id == id; });
}

std::optional<Vector2> Input::ScreenPositionOf(const std::string& objectName) {
    GameObject* go = FindByPath(objectName);
    if (!go) return std::nullopt;
    // Resolvers are asked in the order they were added and the first answer wins; the fallback
    // comes last. A resolver must not add or remove resolvers while it runs, as that would change
    // the list under this loop.
    for (const Resolver& r : I().resolvers)
        if (r.fn)
            if (auto p = r.fn(*go)) return p;
    if (H().fallback) return H().fallback(*go);
    return std::nullopt;
}

void Input::SetFallbackPositionResolver(PositionResolver resolver) { H().fallback = std::move(resolver); }

}  // namespace engine
