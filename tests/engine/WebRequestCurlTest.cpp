// libcurl web requests against an HTTPS server on 127.0.0.1 that the test starts with a certificate of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/CurlWebRequests.h"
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
