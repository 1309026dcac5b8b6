// Frame cost of the game scene while the connectivity probe runs, headless at 1/60 s frames, on the real content
// with the real libcurl backend. Each run plays 30 s of game time (three watchdog periods).
//  - NoProbe: the game scene alone.
//  - HungProbe: plus a probe of an HTTPS address on 127.0.0.1 whose server accepts the connection and never
//    answers (a listening socket nobody reads): every probe hangs until the watchdog abandons it and starts another.
//  - RefusedProbe: plus a probe of a closed port on 127.0.0.1: every probe fails at once, and the loop goes on.
// Counters: frame_us (mean wall time of a frame), p50_frame_us, p99_frame_us and max_frame_us (the median, the
// 99th percentile and the slowest frame), probes (requests started), watchdog_restarts (probes abandoned). A hung
// probe that blocked its frames would show in every frame counter; what a probe costs is the frame in which its
// TLS connection is set up (OpenSSL's first use in the process is the slowest of these).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/content/Content.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/platform/CurlWebRequests.h"
#include "engine/platform/WebRequest.h"
#include "game/Scripts/Utility/InternetConnectionChecker.h"

namespace {
constexpr float kFrame = 1.f / 60.f;
constexpr int kFrames = 30 * 60;
const std::string kContent = std::string(TERRITORY_SOURCE_DIR) + "/content";

// A socket on 127.0.0.1 that listens and never accepts: the system completes each connection, and no byte ever
// comes back.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 128);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Counts the requests the probe starts and hands each to the libcurl backend the engine polls.
class CountingBackend final : public engine::WebRequestBackend {
public:
    std::shared_ptr<engine::WebRequestOperation> Get(const std::string& url) override {
        ++started;
        return engine::CurlWebRequests::Shared().Get(url);
    }
    std::size_t activeCount() const override { return engine::CurlWebRequests::Shared().activeCount(); }
    int started = 0;
};

enum class Probe { None, Hung, Refused };

void GameFrames(benchmark::State& state, Probe probe) {
    SilentListener silent;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Application::ResetAll();
        engine::Content::Reset();
        engine::Content::LoadProject(kContent);
        std::string error;
        engine::AudioBackend::Open("null", &error);
        engine::Random::InitState(7);
        const auto& files = engine::Content::sceneFiles();
        const int index = static_cast<int>(std::find(files.begin(), files.end(), "scenes/game.json") - files.begin());
        engine::SceneManager::LoadSceneNow(index);
        auto backend = std::make_shared<CountingBackend>();
        if (probe != Probe::None) {
            engine::WebRequest::SetBackend(backend);
            auto& checker =
                engine::CreateGameObject("InternetConnectionChecker").AddComponent<InternetConnectionChecker>();
            checker.probeEndpoint =
                "https://127.0.0.1:" + std::to_string(probe == Probe::Hung ? silent.port() : 1) + "/";
        }
        state.ResumeTiming();

        std::ostringstream printed;
        std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
        std::vector<double> walls(kFrames);
        double total = 0;
        for (int i = 0; i < kFrames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            engine::Application::Step(kFrame);
            walls[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += walls[i];
        }
        std::sort(walls.begin(), walls.end());
        std::cout.rdbuf(old);
        state.SetIterationTime(total);
        state.counters["frame_us"] = total / kFrames * 1e6;
        state.counters["p50_frame_us"] = walls[kFrames / 2] * 1e6;
        state.counters["p99_frame_us"] = walls[kFrames * 99 / 100] * 1e6;
        state.counters["max_frame_us"] = walls.back() * 1e6;
        state.counters["probes"] = backend->started;
        state.counters["watchdog_restarts"] = probe == Probe::Hung ? std::max(0, backend->started - 1) : 0;
        state.PauseTiming();
        engine::Application::ResetAll();
        state.ResumeTiming();
    }
}

void BM_NoProbe(benchmark::State& state) { GameFrames(state, Probe::None); }
void BM_HungProbe(benchmark::State& state) { GameFrames(state, Probe::Hung); }
void BM_RefusedProbe(benchmark::State& state) { GameFrames(state, Probe::Refused); }

}  // namespace

BENCHMARK(BM_NoProbe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HungProbe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RefusedProbe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
