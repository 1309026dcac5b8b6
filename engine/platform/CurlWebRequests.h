#pragma once
#include <memory>
#include <string>

#include "engine/platform/WebRequest.h"

namespace engine {

// Web requests on libcurl's multi interface: every transfer advances in Poll(), which never waits (the engine
// calls it once a frame for the shared instance). TLS peers are verified (certificate chain and host name), at
// most 10 redirects are followed, proxies from the environment are not used for loopback addresses.
class CurlWebRequests final : public WebRequestBackend {
public:
    CurlWebRequests();
    ~CurlWebRequests() override;
    CurlWebRequests(const CurlWebRequests&) = delete;
    CurlWebRequests& operator=(const CurlWebRequests&) = delete;

    std::shared_ptr<WebRequestOperation> Get(const std::string& url) override;
    std::size_t activeCount() const override;
    void Poll();
    void ReleaseAll();
    // Trust the certificates in this PEM file instead of the system's (empty: the system's again).
    void SetCertificateAuthorityFile(std::string path);

    // The instance the engine polls; it is made on first use.
    static CurlWebRequests& Shared();
    static void PollShared();
    static void ReleaseShared();  // every request of the shared instance, if it was made

    struct Multi;

private:
    std::shared_ptr<Multi> multi_;
};

}  // namespace engine
