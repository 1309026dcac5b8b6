/*
 * Ties each probe handle to a backend kept in one process-wide slot, using the shared ICMP backend
 * while that slot is empty. An engine system polls the shared ICMP backend every frame, and its
 * reset empties the slot.
 */
#include "engine/platform/Ping.h"

#include "engine/core/Systems.h"
#include "engine/platform/IcmpPing.h"

namespace engine {

namespace {
std::shared_ptr<PingBackend>& Current() {
    static std::shared_ptr<PingBackend> current;
    return current;
}

class PingSystem final : public EngineSystem {
public:
    PingSystem() : EngineSystem(770) {}
    void Reset() override {
        Current().reset();
        IcmpPing::ReleaseShared();
    }
    void BeginFrame() override { IcmpPing::PollShared(); }
};
PingSystem pingSystem;
}  // namespace

Ping::Ping(std::string address) : address_(std::move(address)), op_(backend().Start(address_)) {}

Ping& Ping::operator=(Ping&& o) noexcept {
    if (this != &o) {
        // Assigning op_ alone would drop the old pointer without calling Release() on its probe.
        Dispose();
        address_ = std::move(o.address_);
        op_ = std::move(o.op_);
    }
    return *this;
}

void Ping::Dispose() {
    if (!op_) return;
    op_->Release();
    op_.reset();
}

PingBackend& Ping::backend() {
    if (Current()) return *Current();
    return IcmpPing::Shared();
}

void Ping::SetBackend(std::shared_ptr<PingBackend> backend) { Current() = std::move(backend); }

}  // namespace engine
