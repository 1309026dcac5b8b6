/*
 * Checks how InternetConnectionChecker keeps its online flag, first with recorded web requests and
 * then over libcurl with a local HTTPS server. The checker's loop sends a probe, sets the flag
 * from the result, and pauses five seconds before the next. A watchdog measures from the time the
 * loop last stamped: after ten seconds without a new stamp it drops the flag, abandons a running
 * request and restarts the loop. The tests advance game time frame by frame, and a request that is
 * made to succeed or fail takes effect when the checker reads it in a later frame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/base/Time.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/CurlWebRequests.h"
#include "game/Scripts/Utility/InternetConnectionChecker.h"
#include "tests/game/DeviceServicesSupport.h"
#include "tests/support/TlsServer.h"

using engine::Time;
using engine::fakes::FakeWebRequests;

namespace {

// A checker on its own object with recorded web requests, stepped at 1/64 s.
struct ProbeFixture {
    // The recording backend goes in before the checker exists, and the endpoint is set before the
    // first step, since the first probe leaves in that frame.
    ProbeFixture() {
        web = Install<FakeWebRequests>([](auto b) { engine::WebRequest::SetBackend(std::move(b)); });
        checker = &engine::CreateGameObject("InternetConnectionChecker").AddComponent<InternetConnectionChecker>();
        checker->probeEndpoint = "https://probe.test/";
    }
    // Steps until `done` holds (at most `limit` seconds); returns the game time it first held.
    float StepUntil(const std::function<bool()>& done, float limit = 60) {
        const float end = Time::time() + limit;
        while (!done() && Time::time() < end) driver.Step();
        return Time::time();
    }
    std::size_t requestCount() const { return web->requests.size(); }

    engine::FrameDriver driver;
    std::shared_ptr<FakeWebRequests> web;
    // Not owned here: the component belongs to the game object made in the constructor.
    InternetConnectionChecker* checker = nullptr;
};

// One frame of the driver, used as the unit for tolerances. As a power of two it adds up in float
// without rounding over these short times.
constexpr float kFrame = 1.f / 64.f;

}  // namespace

// Shows that the pause runs from a probe's end and not from its start.
TEST(ConnectivityProbe, SucceedingProbesRepeatFiveSecondsAfterEachCompletes) {
    ProbeFixture f;
    f.driver.Step();  // the first frame: the first probe goes out at once
    ASSERT_EQ(f.requestCount(), 1u);
    EXPECT_EQ(f.web->last().url, "https://probe.test/");
    EXPECT_FALSE(f.checker->IsInternetAvailable()) << "false before the first probe completes";

    // The two seconds in flight tell the cases apart: counted from the start, the next probe would
    // come 3 s after completion instead of 5.
    f.driver.StepSeconds(2);
    f.web->last().Succeed();
    const float completed = Time::time();
    f.driver.Step();
    EXPECT_TRUE(f.checker->IsInternetAvailable());
    EXPECT_TRUE(f.web->last().released) << "the request is released once read";

    const float next = f.StepUntil([&] { return f.requestCount() == 2; });
    EXPECT_NEAR(next - completed, 5, 3 * kFrame);
    EXPECT_TRUE(f.checker->IsInternetAvailable()) << "the flag holds while the next probe runs";
    f.web->last().Succeed(204);
    // 4.5 s falls inside the five-second pause, and one more second makes 5.5 and passes its end.
    f.driver.StepSeconds(4.5f);
    EXPECT_EQ(f.requestCount(), 2u) << "no probe during the pause";
    f.driver.StepSeconds(1);
    EXPECT_EQ(f.requestCount(), 3u);
    EXPECT_EQ(f.web->activeCount(), 1u) << "one probe at a time";
}

// Starts with a success, so that the flag has something to lose, then lets three probes in a row
// fail and checks that the rhythm holds.
TEST(ConnectivityProbe, FailingProbesKeepTheFlagFalseAndGoOnEveryFiveSecondsPlusTheFailure) {
    ProbeFixture f;
    f.driver.Step();
    f.web->last().Succeed();
    f.driver.StepSeconds(1);
    ASSERT_TRUE(f.checker->IsInternetAvailable());

    float lastStart = 0;
    for (int probe = 0; probe < 3; ++probe) {
        // n is captured by value and keeps the count from before the wait, while the lambda's own
        // requestCount() call reads the live one.
        f.StepUntil([&, n = f.requestCount()] { return f.requestCount() == n + 1; });
        lastStart = Time::time();
        f.driver.StepSeconds(1);  // the request takes a second to fail
        f.web->last().FailWith("Could not resolve host: probe.test");
        f.driver.Step();
        EXPECT_FALSE(f.checker->IsInternetAvailable());
    }
    // One successful and three failed probes make four, so the fifth request is the next one. It
    // is due 6 s after the last start: 1 s to fail and 5 s of pause.
    const float next = f.StepUntil([&] { return f.requestCount() == 5; });
    EXPECT_NEAR(next - lastStart, 1 + 5, 4 * kFrame);
    EXPECT_EQ(f.web->activeCount(), 1u);
}

// The ten seconds count from the last stamp, not from the start of the hung probe. That probe
// begins about 5 s after the stamp, so it is given up after hanging for roughly 5 s.
TEST(ConnectivityProbe, HungProbeIsAbandonedByTheWatchdogAndAFreshOneStartsInTheSameFrame) {
    ProbeFixture f;
    f.driver.Step();
    f.web->last().Succeed();
    f.driver.Step(2);  // the probe's end is read, then the loop stamps the time
    // Goes back one frame, to the first of the two just stepped.
    const float stamp = Time::time() - kFrame;
    ASSERT_TRUE(f.checker->IsInternetAvailable());

    f.StepUntil([&] { return f.requestCount() == 2; });  // the second probe hangs
    const float abandoned = f.StepUntil([&] { return f.requestCount() == 3; });
    EXPECT_NEAR(abandoned - stamp, 10, 2 * kFrame);
    EXPECT_FALSE(f.checker->IsInternetAvailable());
    // Index 1 is the hung second probe and index 2 the one that replaced it.
    EXPECT_TRUE(f.web->requests[1]->released) << "the abandoned request is released at once";
    EXPECT_FALSE(f.web->requests[2]->released);
    EXPECT_EQ(f.web->activeCount(), 1u);

    // An answer to the new probe raises the flag again, so the restarted loop works like the
    // first.
    f.web->last().Succeed();
    f.driver.Step();
    EXPECT_TRUE(f.checker->IsInternetAvailable());
}

// Switching the loop off stops new probes but leaves the flag alone until the watchdog runs out.
TEST(ConnectivityProbe, SwitchedOffLoopEndsAndTheWatchdogOnlyDropsTheFlag) {
    ProbeFixture f;
    f.driver.Step();
    f.web->last().Succeed();
    f.driver.Step(2);
    ASSERT_TRUE(f.checker->IsInternetAvailable());
    f.checker->SetRunInternetCheckLoop(false);  // during the pause

    // Long enough for the five-second pause to end, when a running loop would have probed again,
    // yet short of the watchdog's ten.
    f.driver.StepSeconds(9.5f);
    EXPECT_EQ(f.requestCount(), 1u) << "the loop ended at its next iteration";
    EXPECT_TRUE(f.checker->IsInternetAvailable());
    f.driver.StepSeconds(1);
    EXPECT_FALSE(f.checker->IsInternetAvailable()) << "the watchdog fires 10 s after the last stamp";
    // Time for several more watchdog periods, none of which may send a request.
    f.driver.StepSeconds(40);
    EXPECT_EQ(f.requestCount(), 1u) << "each restarted loop ends at once";

    // Switching on sends nothing by itself. The wait is at most one watchdog period, and the limit
    // of 15 s leaves room for it.
    f.checker->SetRunInternetCheckLoop(true);
    const float resumed = Time::time();
    const float next = f.StepUntil([&] { return f.requestCount() == 2; }, 15);
    EXPECT_EQ(f.requestCount(), 2u) << "the next watchdog restart probes again";
    EXPECT_LE(next - resumed, 10 + kFrame);
}

// The first checker stays the instance: a second one removes its own object, and a scene change
// neither destroys the first nor loses its request.
TEST(ConnectivityProbe, LaterCheckerDestroysItselfAndTheFirstGoesOnAcrossLoads) {
    ProbeFixture f;
    f.driver.Step();
    InternetConnectionChecker& second =
        engine::CreateGameObject("InternetConnectionChecker").AddComponent<InternetConnectionChecker>();
    // Taken while the object is alive, because the Ref turns false once the object is destroyed,
    // whereas the plain reference must not be used after that.
    const engine::Ref<engine::GameObject> secondObject(second.gameObject());
    f.driver.Step(2);
    EXPECT_FALSE(secondObject) << "the duplicate's object is gone";
    EXPECT_EQ(f.requestCount(), 1u) << "the duplicate started no probe";
    EXPECT_EQ(InternetConnectionChecker::GetInstance().Get(), f.checker);

    engine::SceneManager::CreateEmptyScene();  // another scene replaces the first
    f.driver.Step();
    ASSERT_TRUE(InternetConnectionChecker::GetInstance());
    // This is still the probe sent before the scene change, so the flag rising shows that its loop
    // went on waiting for it.
    f.web->last().Succeed();
    f.driver.Step();
    EXPECT_TRUE(f.checker->IsInternetAvailable());
}

// The probe over libcurl against an HTTPS server on 127.0.0.1 that the test starts with its own certificate.
TEST(ConnectivityProbeOverHttps, ServerAnswersOrHangsUntilTheWatchdog) {
    const testsupport::TestCertificate cert("IP:127.0.0.1");
    // The server's certificate is made by the test, so libcurl has to be told to trust it or the
    // handshake would fail.
    const std::string trust = cert.WriteTrustFile();
    testsupport::TlsServer server(cert);
    engine::CurlWebRequests::Shared().SetCertificateAuthorityFile(trust);
    // Frames advance 1/64 s of game time each; the wall clock gives the loopback transfer a moment per frame.
    auto frame = [](engine::FrameDriver& d) {
        d.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    {
        SCOPED_TRACE("a page that answers");
        engine::FrameDriver driver;
        auto& checker = engine::CreateGameObject("Checker").AddComponent<InternetConnectionChecker>();
        checker.probeEndpoint = server.Url("/ok");
        EXPECT_TRUE(
            testsupport::TlsServer::WaitFor([&] { return checker.IsInternetAvailable(); }, 5, [&] { frame(driver); }));
    }
    {
        SCOPED_TRACE("HTTP 500");
        engine::FrameDriver driver;
        auto& checker = engine::CreateGameObject("Checker").AddComponent<InternetConnectionChecker>();
        checker.probeEndpoint = server.Url("/fail");
        // The server counts requests across all three blocks, so the later ones compare against
        // the count at their start.
        const int before = server.requests();
        EXPECT_TRUE(
            testsupport::TlsServer::WaitFor([&] { return server.requests() > before; }, 5, [&] { frame(driver); }));
        // The request reaching the server says nothing about the reply, so 20 more frames let the
        // 500 come back and be read.
        for (int i = 0; i < 20; ++i) frame(driver);
        EXPECT_FALSE(checker.IsInternetAvailable());
    }
    {
        SCOPED_TRACE("a server that never answers");
        engine::FrameDriver driver;
        auto& checker = engine::CreateGameObject("Checker").AddComponent<InternetConnectionChecker>();
        checker.probeEndpoint = server.Url("/hang");
        const int before = server.requests();
        ASSERT_TRUE(testsupport::TlsServer::WaitFor([&] { return server.requests() == before + 1; }, 5,
                                                    [&] { frame(driver); }));
        // Each block has its own driver and so its own game time. The hung request must be in
        // place before the watchdog is due, or the steps below would prove nothing.
        ASSERT_LT(Time::time(), InternetConnectionChecker::kWatchdogSeconds);
        EXPECT_EQ(server.closedByClient(), 0);
        while (Time::time() < InternetConnectionChecker::kWatchdogSeconds + 2 * kFrame) driver.Step();
        EXPECT_EQ(engine::CurlWebRequests::Shared().activeCount(), 1u)
            << "the abandoned request is gone, a fresh one runs";
        EXPECT_TRUE(testsupport::TlsServer::WaitFor([&] { return server.closedByClient() == 1; }, 5))
            << "the abandoned request's connection was closed";
        // Polling moves the transfers on without stepping a frame, so game time stands still and
        // the watchdog can't fire a second time meanwhile.
        EXPECT_TRUE(testsupport::TlsServer::WaitFor([&] { return server.requests() == before + 2; }, 5,
                                                    [&] { engine::CurlWebRequests::PollShared(); }))
            << "the fresh probe reached the server";
        EXPECT_FALSE(checker.IsInternetAvailable());
    }
    EXPECT_EQ(engine::CurlWebRequests::Shared().activeCount(), 0u) << "an engine reset releases every request";
    // The shared backend outlives this test, so it gives up the path before the file is deleted.
    engine::CurlWebRequests::Shared().SetCertificateAuthorityFile("");
    std::filesystem::remove(trust);
}
