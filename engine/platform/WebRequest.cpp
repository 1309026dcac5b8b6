#include "engine/platform/WebRequest.h"

#include "engine/core/Systems.h"
#include "engine/platform/CurlWebRequests.h"

namespace engine {

namespace {
std::shared_ptr<WebRequestBackend>& Current() {
    static std::shared_ptr<WebRequestBackend> current;
    return current;
}

class WebRequestSystem final : public EngineSystem {
public:
    WebRequestSystem() : EngineSystem(750) {}
    void Reset() override {
        Current().reset();
        CurlWebRequests::ReleaseShared();
    }
    void BeginFrame() override { CurlWebRequests::PollShared(); }
};
WebRequestSystem webRequestSystem;
}  // namespace

WebRequest WebRequest::Get(const std::string& url) { return WebRequest(backend().Get(url)); }

WebRequest& WebRequest::operator=(WebRequest&& o) noexcept {
    if (this != &o) {
        Dispose();
        op_ = std::move(o.op_);
    }
    return *this;
}

const std::string& WebRequest::error() const {
    static const std::string none;
    return op_ ? op_->error() : none;
}

void WebRequest::Dispose() {
    if (!op_) return;
    op_->Release();
    op_.reset();
}

WebRequestBackend& WebRequest::backend() {
    auto& current = Current();
    if (current) return *current;
    return CurlWebRequests::Shared();
}

void WebRequest::SetBackend(std::shared_ptr<WebRequestBackend> backend) { Current() = std::move(backend); }

}  // namespace engine
