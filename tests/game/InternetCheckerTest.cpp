/*
 * Tests InternetChecker against recorded pings and a chosen reachability on a stepped clock, so
 * neither a network nor real waiting is involved. A check returns a task; the tests step frames
 * until it completes, letting chosen probes answer on the way, then look at the result, the
 * addresses probed and the probes still open. Timeout is a budget for each address, not for the
 * whole check, so two silent addresses take about twice that long.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Guard.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "game/SharedLibrary/InternetChecker/InternetChecker.h"
#include "game/SharedLibrary/InternetChecker/Sample/InternetManager.h"
#include "tests/game/DeviceServicesSupport.h"

using engine::NetworkReachability;
using engine::fakes::FakePings;
using engine::fakes::FakeReachability;
using kit::InternetChecker;

namespace {

// In the order the checker is expected to probe them. A check that ends on the first answer must
// list only the first entry.
const std::vector<std::string> kBoth = {"1.1.1.1", "www.wikipedia.org"};

// A checker with recorded pings and a chosen reachability, stepped at 1/64 s.
struct CheckerFixture {
    CheckerFixture() {
        // Both fakes go in before the checker exists, so it finds them from its first frame on.
        pings = Install<FakePings>([](auto b) { engine::Ping::SetBackend(std::move(b)); });
        reach = Install<FakeReachability>([](auto s) { engine::Network::SetReachabilityService(std::move(s)); });
        checker = &engine::CreateGameObject("InternetChecker").AddComponent<InternetChecker>();
        driver.Step();
    }
    // Steps until the check has its result (at most `limit` seconds); the time it took, from now.
    float Await(const engine::TaskOf<bool>& task, float limit = 10) {
        // Reaching the limit also returns normally, with about `limit` seconds, so a caller has to
        // look at the task itself.
        const float start = engine::Time::time();
        while (!task.IsCompleted() && engine::Time::time() - start < limit) driver.Step();
        return engine::Time::time() - start;
    }

    engine::FrameDriver driver;
    std::shared_ptr<FakePings> pings;
    std::shared_ptr<FakeReachability> reach;
    InternetChecker* checker = nullptr;
};

}  // namespace

TEST(InternetChecker, CheckNetworkByReachabilityBudgetAndAnswers) {
    struct Case {
        const char* name;
        NetworkReachability reachability;
        float timeout;
        bool answerAtOnce;
        // The second time counts from the second probe's start, which the loop takes to be one
        // whole timeout after the check began.
        std::optional<float> answerFirstAt, answerSecondAt;  // seconds after the address's probe started
        bool result;
        std::vector<std::string> probed;
        float seconds;  // until the result, about (ten polls for a budget of 1)
    };
    using enum NetworkReachability;
    // Expected times follow the 0.1 s polls. An answer at 0.35 s is noticed at 0.4 s. With a
    // silent first address, 1 s is spent before the second probe starts; its answer at 0.5 s makes
    // 1.5 s, noticed at about 1.6 s.
    const Case cases[] = {
        {"no network: false at once, nothing probed", NotReachable, 1, true, {}, {}, false, {}, 0},
        {"budget 0: each address looked at once, then false",
         ReachableViaLocalAreaNetwork,
         0,
         false,
         {},
         {},
         false,
         kBoth,
         0},
        {"budget 0 and a probe done at once: true", ReachableViaLocalAreaNetwork, 0, true, {}, {}, true, {kBoth[0]}, 0},
        {"carrier data probes too", ReachableViaCarrierDataNetwork, 0, true, {}, {}, true, {kBoth[0]}, 0},
        {"first address answers while budget remains: true at the next 0.1 s poll",
         ReachableViaLocalAreaNetwork,
         1,
         false,
         0.35f,
         {},
         true,
         {kBoth[0]},
         0.4f},
        {"budget 1, silent first address: the second gets a budget of its own and answers",
         ReachableViaLocalAreaNetwork,
         1,
         false,
         {},
         0.5f,
         true,
         kBoth,
         1.6f},
        {"budget 1, both silent: false after both budgets",
         ReachableViaLocalAreaNetwork,
         1,
         false,
         {},
         {},
         false,
         kBoth,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts with an empty probe list and a checker that has run
        // no other check.
        CheckerFixture f;
        f.reach->value = c.reachability;
        f.pings->answerAtOnce = c.answerAtOnce;
        f.checker->Timeout = c.timeout;

        const float start = engine::Time::time();
        const engine::TaskOf<bool> task = f.checker->CheckNetwork();
        // The cap of 10 s turns a check that never completes into a failed assertion and not a
        // hang.
        while (!task.IsCompleted() && engine::Time::time() - start < 10) {
            f.driver.Step();
            const float now = engine::Time::time() - start;
            // Frame times seldom hit 0.35 s exactly, hence `>=`. Answer is then repeated on later
            // frames until the task completes.
            if (c.answerFirstAt && now >= *c.answerFirstAt && !f.pings->probes.empty()) f.pings->probes[0]->Answer();
            if (c.answerSecondAt && f.pings->probes.size() == 2 && now >= c.timeout + *c.answerSecondAt)
                f.pings->probes[1]->Answer();
        }
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), c.result);
        // At 1/64 s a poll of 0.1 s rounds up to 7 frames, about 0.109 s. Twenty polls then take
        // about 2.19 s where the table says 2, which the tolerance allows.
        EXPECT_NEAR(engine::Time::time() - start, c.seconds, 0.25f);  // polls of 0.1 s end on whole frames
        EXPECT_EQ(f.pings->addresses(), c.probed);
        EXPECT_EQ(f.pings->activeCount(), 0u) << "every probe is closed";
        EXPECT_EQ(f.checker->Timeout, c.timeout) << "the budget is the setting's, not spent";
    }
}

TEST(InternetChecker, CheckAfterASlowOneStillHasTheWholeBudget) {
    CheckerFixture f;
    f.checker->Timeout = 1;
    // Nobody answers, so this check uses up the budgets of both addresses and leaves two probes on
    // record.
    const engine::TaskOf<bool> slow = f.checker->CheckNetwork();
    f.Await(slow);
    ASSERT_FALSE(slow.Result());

    const engine::TaskOf<bool> next = f.checker->CheckNetwork();
    // 0.75 s is inside the first address's budget of 1 s. The third probe must still be the
    // newest; a shortened budget would have moved on to the second address and made it four.
    f.driver.StepSeconds(0.75f);
    ASSERT_EQ(f.pings->probes.size(), 3u);
    f.pings->probes[2]->Answer();
    f.Await(next);
    EXPECT_TRUE(next.Result()) << "its first address was still waited for";
}

TEST(InternetChecker, CheckEndsFalseWhenItsCheckerIsDisabledOrDestroyed) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disabled");
        CheckerFixture f;
        f.checker->Timeout = 5;
        const engine::TaskOf<bool> task = f.checker->CheckNetwork();
        // One second of a five-second budget, so the check is still waiting on its first address
        // when the checker goes away.
        f.driver.StepSeconds(1);
        ASSERT_FALSE(task.IsCompleted());
        if (destroy)
            engine::Destroy(f.checker->gameObject());
        else
            f.checker->gameObject().SetActive(false);
        // The frames let the disabling or destruction take effect and the pending check notice it.
        f.driver.Step(2);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_FALSE(task.Result());
        EXPECT_EQ(f.pings->activeCount(), 0u);

        // Only the disabled checker can be called again; after the destroying run the pointer no
        // longer refers to a live component.
        if (!destroy) {
            const engine::TaskOf<bool> refused = f.checker->CheckNetwork();
            f.driver.Step();
            ASSERT_TRUE(refused.IsCompleted()) << "a check on an inactive checker cannot probe";
            EXPECT_FALSE(refused.Result());
        }
    }
}

TEST(InternetChecker, SampleManagerAwaitsOneCheckAndLogsAMissingChecker) {
    CheckerFixture f;
    f.pings->answerAtOnce = true;
    auto& manager = engine::CreateGameObject("InternetManager").AddComponent<kit::InternetManager>();
    manager.InternetChecker = InternetChecker::Instance();
    f.driver.Step(2);
    // The probe answers at once, so one check records exactly one address. A second check would
    // add another.
    EXPECT_EQ(f.pings->addresses(), std::vector<std::string>{kBoth[0]});

    std::vector<std::string> errors;
    // The sink captures `errors` by reference, so the previous sink has to be restored before that
    // vector goes out of scope.
    auto previous = engine::Log::SetSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    engine::CreateGameObject("Unwired").AddComponent<kit::InternetManager>();
    f.driver.Step(2);
    engine::Log::SetSink(previous);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("missing reference"), std::string::npos) << errors[0];
    // Still the one probe from the wired manager: the unwired one logged its error without
    // starting a check.
    EXPECT_EQ(f.pings->probes.size(), 1u);
}
