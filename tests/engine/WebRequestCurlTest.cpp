// libcurl web requests against an HTTPS server on 127.0.0.1 that the test starts with a certificate of its own.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "engine/platform/CurlWebRequests.h"
#include "tests/support/Isolation.h"
#include "tests/support/TlsServer.h"

using testsupport::TestCertificate;
using testsupport::TlsServer;

namespace {

// Polls until the request is done, by the wall clock (at most 10 s; every case here settles in milliseconds).
bool Settle(engine::CurlWebRequests& curl, const engine::WebRequestOperation& op) {
    return TlsServer::WaitFor([&] { return op.isDone(); }, 10, [&] { curl.Poll(); });
}

struct TrustFile {
    explicit TrustFile(const TestCertificate& c) : path(c.WriteTrustFile()) {}
    ~TrustFile() { std::filesystem::remove(path); }
    std::string path;
};

}  // namespace

TEST(CurlWebRequests, OutcomeByResponseAndCertificate) {
    const TestCertificate good("IP:127.0.0.1,DNS:localhost");
    const TestCertificate otherName("DNS:other.test");
    const TrustFile goodTrust(good), otherTrust(otherName);
    TlsServer server(good);
    TlsServer misnamed(otherName);

    struct Case {
        const char* name;
        std::string url;
        std::string trust;  // empty: the system's certificates
        bool ok;
        long status;
        const char* errorHas;
    };
    const Case cases[] = {
        {"200 is a success", server.Url("/ok"), goodTrust.path, true, 200, ""},
        {"a redirect is followed", server.Url("/redirect"), goodTrust.path, true, 200, ""},
        {"500 is an error", server.Url("/fail"), goodTrust.path, false, 500, "HTTP 500"},
        {"404 is an error", server.Url("/missing"), goodTrust.path, false, 404, "HTTP 404"},
        {"a certificate for another name is refused", misnamed.Url("/ok"), otherTrust.path, false, 0, "certificate"},
        {"a certificate nobody vouches for is refused", server.Url("/ok"), "", false, 0, "certificate"},
        {"a closed port fails", "https://127.0.0.1:1/ok", goodTrust.path, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::CurlWebRequests curl;
        curl.SetCertificateAuthorityFile(c.trust);
        const auto op = curl.Get(c.url);
        ASSERT_TRUE(Settle(curl, *op));
        EXPECT_EQ(op->error().empty(), c.ok) << op->error();
        EXPECT_NE(op->error().find(c.errorHas), std::string::npos) << op->error();
        EXPECT_EQ(op->responseCode(), c.status);
        EXPECT_EQ(curl.activeCount(), 0u) << "a finished request holds no handle";
    }
}

TEST(CurlWebRequests, ReleasingAHungRequestClosesItsConnectionAtOnce) {
    const TestCertificate cert("IP:127.0.0.1");
    const TrustFile trust(cert);
    TlsServer server(cert);
    engine::CurlWebRequests curl;
    curl.SetCertificateAuthorityFile(trust.path);

    const auto op = curl.Get(server.Url("/hang"));
    ASSERT_TRUE(TlsServer::WaitFor([&] { return server.requests() == 1; }, 10, [&] { curl.Poll(); }));
    for (int i = 0; i < 50; ++i) curl.Poll();
    EXPECT_FALSE(op->isDone()) << "the server never answers";
    EXPECT_EQ(curl.activeCount(), 1u);

    op->Release();
    EXPECT_EQ(curl.activeCount(), 0u);
    EXPECT_TRUE(TlsServer::WaitFor([&] { return server.closedByClient() == 1; }, 5))
        << "the server saw the connection closed";
    op->Release();  // again: nothing happens
    curl.Poll();
    EXPECT_FALSE(op->isDone());
}

// A request still looking its host name up is let go at once: the lookup is not waited for. The name server
// here is a socket on 127.0.0.1 that never answers, in a private mount and network namespace of the test's own
// (its /etc/resolv.conf names that socket).
TEST(CurlWebRequests, ReleasingARequestThatStillLooksItsNameUpDoesNotWait) {
    const testsupport::ChildResult child = testsupport::RunInChild([](std::ostream& report) {
        const std::string conf = "/tmp/territory-test-resolv-" + std::to_string(getpid());
        std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:5 attempts:3\n";
        const bool isolated = unshare(CLONE_NEWNS | CLONE_NEWNET) == 0 &&
                              mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                              mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
        std::remove(conf.c_str());
        if (!isolated) return testsupport::kNoIsolation;
        if (!testsupport::BringLoopbackUp()) return testsupport::kNoIsolation;
        const int silent = socket(AF_INET, SOCK_DGRAM, 0);  // the name server that never answers
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(53);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return testsupport::kNoIsolation;

        // Left to the child's _exit, as the request is: tearing them down is not what is timed here.
        engine::CurlWebRequests& curl = *new engine::CurlWebRequests;
        const auto op = curl.Get("https://probe.test/");
        for (int i = 0; i < 100; ++i) {
            curl.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto start = std::chrono::steady_clock::now();
        const bool running = !op->isDone();
        op->Release();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        report << (running ? "running" : "done: " + op->error()) << " " << ms << "\n";
        return 0;
    });
    ASSERT_TRUE(child.exited);
    if (child.code == testsupport::kNoIsolation) GTEST_SKIP() << "needs private mount and network namespaces (root)";
    std::istringstream in(child.report);
    std::string state;
    double ms = -1;
    in >> state >> ms;
    EXPECT_EQ(state, "running") << "the lookup was still under way when the request was let go: " << child.report;
    EXPECT_LT(ms, 50) << "releasing took " << ms << " ms";
}
