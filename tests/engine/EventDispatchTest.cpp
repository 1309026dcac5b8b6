// Event dispatch while the handler list changes under it: a raise calls exactly the handlers present when it
// began that are still subscribed and alive when their turn comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"

using namespace engine;

namespace {
struct Listener : Component {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void On(int v) { log->push_back(tag + ":" + std::to_string(v)); }
};

Listener& MakeListener(std::vector<std::string>& log, std::string tag) {
    auto& l = CreateGameObject(tag).AddComponent<Listener>();
    l.log = &log;
    l.tag = std::move(tag);
    return l;
}
}  // namespace

TEST(EventDispatch, ChangesDuringARaiseShowFromTheNextHandlerOn) {
    FrameDriver driver;
    Event<int> ev;
    std::vector<std::string> log;
    Listener& a = MakeListener(log, "a");
    Listener& b = MakeListener(log, "b");
    Listener& c = MakeListener(log, "c");
    Listener& d = MakeListener(log, "d");
    ev.Add(&a, &Listener::On);
    ev.AddFree([&](int v) {
        log.push_back("free:" + std::to_string(v));
        if (v != 1) return;
        ev.Remove(&b, &Listener::On);      // later in the list: not called
        DestroyImmediate(c.gameObject());  // owner gone: not called
        ev.Add(&d, &Listener::On);         // added meanwhile: waits for the next raise
        EXPECT_EQ(ev.ListenerCount(), 3u) << "a, this one and d";
        ev.Raise(2);  // a nested raise sees the list as it is now
    });
    ev.Add(&b, &Listener::On);
    ev.Add(&c, &Listener::On);
    ev.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "free:1", "a:2", "free:2", "d:2"}));
    log.clear();
    ev.Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:3", "free:3", "d:3"}));
    EXPECT_EQ(ev.ListenerCount(), 3u);
}

TEST(EventDispatch, ClearAndRemoveInsideARaise) {
    FrameDriver driver;
    Event<int> ev;
    std::vector<std::string> log;
    Listener& a = MakeListener(log, "a");
    ev.Add(&a, &Listener::On);
    ev.Add(&a, &Listener::On);  // twice: Remove takes the last subscription only
    ev.Remove(&a, &Listener::On);
    ev.Raise(1);
    EXPECT_EQ(log, std::vector<std::string>{"a:1"});

    log.clear();
    ev.AddFree([&](int) {
        ev.Clear();
        ev.Add(&a, &Listener::On);  // after the clear: kept, called from the next raise
    });
    ev.Add(&a, &Listener::On);
    ev.Raise(2);  // a:2 first, then the clearing handler; the second a is cleared before its turn
    EXPECT_EQ(log, std::vector<std::string>{"a:2"});
    EXPECT_TRUE(ev.HasListeners());
    log.clear();
    ev.Raise(3);
    EXPECT_EQ(log, std::vector<std::string>{"a:3"});
}
