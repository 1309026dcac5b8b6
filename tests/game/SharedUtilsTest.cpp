/*
 * Tests the shared helpers: the logger with its text tags and timers, the sequence, scale and
 * component extensions, bounded random vectors and delays, and the component that shakes an object
 * when something enters its trigger. Several helpers depend on time or chance, so the tests either
 * replace the clock or repeat a draw often enough for the result to be practically certain. The
 * replaced clocks are global state and are put back before the test ends. For the lazy random
 * ranges the moment of an error matters as much as the error, so creation and enumeration are
 * checked apart.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics3d/Collider3D.h"
#include "engine/tween/Tweens.h"
#include "game/SharedLibrary/Utils/Extensions.h"
#include "game/SharedLibrary/Utils/Logger.h"
#include "game/SharedLibrary/Utils/ShakeOnTrigger.h"
#include "game/SharedLibrary/Utils/Utils.h"

using engine::Vector3;
using kit::Utils::Extensions;
using kit::Utils::LogColor;
using kit::Utils::Logger;
using kit::Utils::LogStyle;

namespace kit::Utils {
// Sits in Logger's own namespace, forwards to its tag wrappers and reports how many timers its
// table holds.
struct LoggerProbe {
    static std::string Bold(const std::string& s) { return Logger::Bold(s); }
    static std::string Italic(const std::string& s) { return Logger::Italic(s); }
    static std::string Color(const std::string& s, LogColor c) { return Logger::Color(s, c); }
    static std::string Size(const std::string& s, int size) { return Logger::Size(s, size); }
    static std::size_t Timers() { return Logger::_timesDictionary().size(); }
};
}  // namespace kit::Utils
using kit::Utils::LoggerProbe;

namespace {

// Counts how often the logger asks for its text form.
struct Counted {
    // A pointer to the test's counter, so the count survives copies of this object and can be
    // raised from the const ToString().
    int* conversions;
    std::string ToString() const {
        ++*conversions;
        return "value";
    }
};

// Enumerates the range once from start to end. On a lazy range each call is a new enumeration and
// may give a new order.
template <class R>
std::vector<int> Collect(const R& range) {
    std::vector<int> out;
    for (const int v : range) out.push_back(v);
    return out;
}

// A clock the test moves by hand.
struct ManualClock {
    // Starts well away from the clock's zero point, so a start time of zero could not pass for a
    // real one.
    Logger::Clock::time_point now = Logger::Clock::time_point{} + std::chrono::hours(1000);
    ManualClock() {
        // The installed function refers to this object, so the destructor has to remove it;
        // otherwise the logger would read a dead clock in later tests.
        Logger::SetClock([this] { return now; });
    }
    ~ManualClock() { Logger::SetClock(nullptr); }
    void Advance(double seconds) {
        // The cast cuts off anything finer than a clock tick; the steps used in these tests, such
        // as 0.125 s, are whole milliseconds.
        now += std::chrono::duration_cast<Logger::Clock::duration>(std::chrono::duration<double>(seconds));
    }
};

}  // namespace

TEST(Logger, StylesWrapTheTextFormOnlyForBoldAndItalic) {
    struct Case {
        LogStyle style;
        const char* formed;
        int conversions;
    };
    const Case cases[] = {
        {LogStyle::Normal, "", 0},
        {LogStyle::Bold, "<b>value</b>", 1},
        {LogStyle::Italic, "<i>value</i>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        int conversions = 0;
        // The colour and the size of 30 leave no trace in the returned text; only the style
        // decides its form. Normal returns an empty string without ever calling ToString().
        EXPECT_EQ(Logger::Log(Counted{&conversions}, LogColor::Red, c.style, 30), c.formed);
        EXPECT_EQ(conversions, c.conversions);
    }
    const char* none = nullptr;
    // A null text is formatted as empty between the tags and is not dereferenced.
    EXPECT_EQ(Logger::Log(none, LogColor::White, LogStyle::Bold), "<b></b>");
    EXPECT_EQ(Logger::Log(none), "") << "never converted";
    EXPECT_EQ(Logger::Log(42, LogColor::White, LogStyle::Italic), "<i>42</i>");
    Logger::LogError("nothing happens");
}

TEST(Logger, WrappersPutNamesAndNumbersInTheirTags) {
    EXPECT_EQ(LoggerProbe::Bold(""), "<b></b>");
    EXPECT_EQ(LoggerProbe::Italic(""), "<i></i>");
    // The tag holds the enumerator's name, not its number.
    EXPECT_EQ(LoggerProbe::Color("x", LogColor::Red), "<color=Red>x</color>");
    EXPECT_EQ(LoggerProbe::Color("x", LogColor::Green), "<color=Green>x</color>");
    EXPECT_EQ(LoggerProbe::Size("x", 12), "<size=12>x</size>");
}

TEST(Logger, TimersMeasureFromTheirLatestStart) {
    ManualClock clock;
    // The timer table is static and may hold entries from other tests, so the counts are compared
    // with this starting value.
    const std::size_t before = LoggerProbe::Timers();
    EXPECT_EQ(Logger::ShowTimeDifference("never-started"), "never-started is not set before!");
    EXPECT_EQ(LoggerProbe::Timers(), before) << "an unknown name adds no timer";

    Logger::SetTime("load");
    clock.Advance(1.5);
    // Showing a timer does not stop or remove it, so the next reading still counts from the same
    // start: 1.5 + 0.25 = 1.75.
    EXPECT_EQ(Logger::ShowTimeDifference("load"), "Task finished: load - Time 1.5");
    clock.Advance(0.25);
    EXPECT_EQ(Logger::ShowTimeDifference("load"), "Task finished: load - Time 1.75") << "the start stays";
    Logger::SetTime("load");
    clock.Advance(0.125);
    EXPECT_EQ(Logger::ShowTimeDifference("load"), "Task finished: load - Time 0.125") << "restarted";
    // Two starts under one name share a single entry.
    EXPECT_EQ(LoggerProbe::Timers(), before + 1);
}

TEST(Extensions, EmptinessAndIndexTests) {
    const std::vector<int> three{4, 5, 6};
    const std::vector<int> empty;
    const std::vector<int>* none = nullptr;
    EXPECT_TRUE(Extensions::IsNullOrEmpty(none));
    EXPECT_TRUE(Extensions::IsNullOrEmpty(empty));
    EXPECT_FALSE(Extensions::IsNullOrEmpty(three));
    EXPECT_FALSE(Extensions::IsNullOrEmpty(&three));

    struct Case {
        int index;
        bool has;
    };
    // Covers both ends of three elements: -1 and 3 are just outside, 0 and 2 just inside.
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{2, true}, Case{3, false}})
        EXPECT_EQ(Extensions::HasIndex(three, c.index), c.has) << c.index;
    EXPECT_FALSE(Extensions::HasIndex(empty, 0));
    EXPECT_FALSE(Extensions::HasIndex(none, 0));
    const std::list<int> listed{1, 2};  // a sequence without random access is counted
    EXPECT_TRUE(Extensions::HasIndex(listed, 1));
}

TEST(Extensions, RandomItemPicksAnElementAndRefusesNone) {
    engine::FrameDriver driver;
    const std::vector<std::string> one{"only"};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Extensions::GetRandomItem(one), "only");
    const std::vector<int> three{1, 2, 3};
    std::set<int> seen;
    // With an even choice among three values, the chance that 200 draws miss one of them is far
    // below one in a billion.
    for (int i = 0; i < 200; ++i) seen.insert(Extensions::GetRandomItem(three));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));

    const std::vector<int> empty;
    // Written out instead of EXPECT_THROW because the message is checked too. An empty sequence
    // has its own error type, while a null one is an invalid argument.
    try {
        Extensions::GetRandomItem(empty);
        ADD_FAILURE() << "no error";
    } catch (const kit::Utils::EmptySequence& e) {
        EXPECT_NE(std::string(e.what()).find("no element"), std::string::npos) << e.what();
    }
    const std::vector<int>* none = nullptr;
    EXPECT_THROW(Extensions::GetRandomItem(none), std::invalid_argument);
}

TEST(Extensions, RandomItemsAreLazyAndDrawnAfreshEachTime) {
    std::vector<int> source{1, 2, 3, 4, 5, 6, 7, 8};
    // The range refers to the source and copies nothing, so the source has to outlive it.
    auto picked = Extensions::GetRandomItems(source, 3);
    source.push_back(9);  // seen: nothing was read at the call
    // A count above the size is cut to the size: 100 requested, nine delivered.
    auto all = Extensions::GetRandomItems(source, 100);
    std::vector<int> first = Collect(all);
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Collect(picked).size(), 3u);
    bool differs = false;
    // Two shuffles of nine elements can agree by chance, about once in 362880, so up to ten tries
    // are allowed before the order counts as fixed.
    for (int i = 0; i < 10 && !differs; ++i) differs = Collect(all) != first;
    EXPECT_TRUE(differs) << "every enumeration shuffles anew";
    // Zero and negative counts give an empty range here and raise no error, unlike
    // GetUniqueRandomItems.
    for (const int count : {0, -2}) {
        auto nothing = Extensions::GetRandomItems(source, count);
        EXPECT_TRUE(nothing.begin() == nothing.end());
    }
    const std::vector<int>* none = nullptr;
    EXPECT_THROW(Extensions::GetRandomItems(none, 1), std::invalid_argument) << "refused at the call";
}

TEST(Extensions, UniqueRandomItemsDrawWithoutRepeatsFromTheClock) {
    // Freezes the millisecond that decides the order of the draw, so that two enumerations can be
    // compared. The function is global and is reset at the end of the test.
    kit::Utils::detail::MillisecondClock() = [] { return 417; };
    const std::vector<int> source{10, 20, 30, 40};
    auto many = Extensions::GetUniqueRandomItems(source, 9);
    std::vector<int> got = Collect(many);
    std::vector<int> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, source) << "a count above the size yields each element once";
    EXPECT_EQ(Collect(many), got) << "the same millisecond draws the same order";
    // The draw works on its own copy; the source keeps its order.
    EXPECT_EQ(source, (std::vector<int>{10, 20, 30, 40}));

    const std::vector<int> twins{7, 7};
    // No repeats means that no position is drawn twice; equal values at different positions are
    // both delivered.
    auto both = Extensions::GetUniqueRandomItems(twins, 2);
    EXPECT_EQ(Collect(both), (std::vector<int>{7, 7}));

    // The count is examined when enumeration begins, so creating the range succeeds and begin()
    // throws. The null source below behaves the same way, where GetRandomItems refuses it at the
    // call.
    auto zero = Extensions::GetUniqueRandomItems(source, 0);  // no error at the call
    try {
        (void)zero.begin();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Count must be greater than 0");
    }
    const std::vector<int>* none = nullptr;
    auto fromNone = Extensions::GetUniqueRandomItems(none, 1);
    EXPECT_THROW((void)fromNone.begin(), std::invalid_argument);
    kit::Utils::detail::MillisecondClock() = nullptr;
}

TEST(Extensions, GlobalScaleDividesByTheParentsAndKeepsUnreachableAxes) {
    struct Case {
        const char* name;
        Vector3 parentScale;
        Vector3 before;
        Vector3 wanted;
        Vector3 local;
    };
    // The local scale is the wanted scale divided by the parent's, axis by axis: for the mixed
    // parent 2/4 = 0.5, 2/0.5 = 4 and 2/1 = 2. Under a parent axis of 0 no local value can reach
    // the wanted scale, so the 7 set before stays.
    const Case cases[] = {
        {"parent 2", {2, 2, 2}, {3, 3, 3}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
        {"mixed parent", {4, 0.5f, 1}, {1, 1, 1}, {2, 2, 2}, {0.5f, 4, 2}},
        {"zero axis keeps its local value", {2, 0, 2}, {3, 7, 3}, {1, 1, 1}, {0.5f, 7, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FrameDriver driver;
        engine::GameObject& parent = engine::CreateGameObject("Parent");
        parent.transform().localScale = c.parentScale;
        engine::GameObject& child = engine::CreateGameObject("Child", &parent.transform());
        child.transform().localScale = c.before;
        Extensions::SetGlobalScale(child.transform(), c.wanted);
        EXPECT_EQ(child.transform().localScale, c.local);
        // A division by the zero axis would show up here as infinity or NaN.
        for (const float v :
             {child.transform().localScale.x, child.transform().localScale.y, child.transform().localScale.z})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(Extensions, AddOrGetComponentAddsOnlyWhenMissing) {
    engine::FrameDriver driver;
    engine::GameObject& go = engine::CreateGameObject("Holder");
    engine::Ref<engine::Rigidbody3D> added = Extensions::AddOrGetComponent<engine::Rigidbody3D>(go);
    engine::Ref<engine::Rigidbody3D> again = Extensions::AddOrGetComponent<engine::Rigidbody3D>(go);
    EXPECT_TRUE(added.IsSameAs(again));
    // Counts the components as well, since a second body could be added even if the same one were
    // returned.
    EXPECT_EQ(go.components().size(), 2u) << "the transform and one body";
}

TEST(Utils, RandomVectorStaysBetweenTheCornersAndDelaysAreBounded) {
    engine::FrameDriver driver;
    for (int i = 0; i < 200; ++i) {
        // The larger corner is passed first, so the helper must accept corners in either order.
        const Vector3 v = kit::Utils::Utils::GetRandomVector3({3, 3, 3}, {-3, -3, -3});
        EXPECT_LE(std::abs(v.x), 3.f);
        EXPECT_LE(std::abs(v.y), 3.f);
        EXPECT_LE(std::abs(v.z), 3.f);
    }
    struct Case {
        float seconds;
        int ms;
    };
    // Fractions are cut, not rounded: 0.0015 s is 1.5 ms and gives 1. Negative and NaN inputs give
    // 0, and the upper bound is 60000 ms, which also catches infinity.
    const Case cases[] = {{0.0015f, 1}, {0.1f, 100}, {0, 0}, {-2, 0}, {NAN, 0}, {1e9f, 60000}, {INFINITY, 60000}};
    for (const Case& c : cases) EXPECT_EQ(kit::Utils::Utils::DelayMilliseconds(c.seconds), c.ms) << c.seconds;
}

TEST(ShakeOnTrigger, ShakesAwayFromTheVisitorOnTheGround) {
    struct Case {
        const char* name;
        Vector3 visitor;
        bool moves;  // along x only
    };
    const Case cases[] = {
        {"from the side", {-0.5f, 0, 0}, true},
        {"from straight above", {0, 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FrameDriver driver;
        engine::GameObject& target = engine::CreateGameObject("Target");
        target.AddComponent<engine::BoxCollider3D>().isTrigger = true;
        target.AddComponent<kit::Utils::ShakeOnTrigger>();
        bool completedWithCallback = false;
        // A tween that would need 5 s. The trigger has to finish it early: the scale jumps to its
        // end value of 2, but the completion callback is not run.
        engine::Tweens::Scale(target.transform(), 2.f, 5.f).OnComplete([&] { completedWithCallback = true; });

        engine::GameObject& visitor = engine::CreateGameObject("Visitor");
        visitor.transform().localPosition = c.visitor;
        visitor.AddComponent<engine::SphereCollider3D>().radius = 0.25f;
        visitor.AddComponent<engine::Rigidbody3D>();
        // Two frames are enough for the overlap to be noticed and the shake to begin.
        driver.Step(2);
        EXPECT_EQ(target.transform().localScale, Vector3(2, 2, 2)) << "running tweens are completed";
        EXPECT_FALSE(completedWithCallback);

        // Largest offsets over six frames, as the shake swings back and forth and a single frame
        // could catch it near zero.
        float maxX = 0, maxYZ = 0;
        for (int i = 0; i < 6; ++i) {
            driver.Step();
            maxX = std::max(maxX, std::abs(target.transform().localPosition.x));
            maxYZ = std::max(
                {maxYZ, std::abs(target.transform().localPosition.y), std::abs(target.transform().localPosition.z)});
        }
        // The direction is taken on the ground plane. A visitor straight above differs only in
        // height, which leaves no direction, so the target stays still.
        EXPECT_EQ(maxX > 0, c.moves);
        // The shake reaches at most 0.2 units; the small addition allows for float rounding.
        EXPECT_LE(maxX, 0.2f + 1e-5f);
        EXPECT_EQ(maxYZ, 0.f);
        // Lets the rest of the shake run out; the position must then be exactly the starting one,
        // with no drift left over.
        driver.StepSeconds(0.3f);
        EXPECT_EQ(target.transform().localPosition, Vector3(0, 0, 0)) << "ends where it started";
    }
}
