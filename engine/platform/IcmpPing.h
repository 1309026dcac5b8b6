#pragma once
#include <memory>
#include <string>

#include "engine/platform/Ping.h"

namespace engine {

enum class IcmpSocketKind { None, Datagram, Raw };
// Which sockets a backend may open: a datagram ICMP socket where the system allows it for the user's group
// (net.ipv4.ping_group_range), else a raw socket (root or CAP_NET_RAW). Tests pin one of the two.
enum class IcmpSocketChoice { Any, DatagramOnly, RawOnly };

// ICMP echo over non-blocking IPv4 sockets, one socket per probe. A reply counts only when it comes from the
// probed address with the probe's id and sequence number. Host names are looked up with getaddrinfo_a and
// polled. Poll() reads what has arrived and never waits (the engine calls it once a frame for the shared
// instance). A probe that cannot be sent fails with its reason in the log.
class IcmpPing final : public PingBackend {
public:
    explicit IcmpPing(IcmpSocketChoice choice = IcmpSocketChoice::Any);
    ~IcmpPing() override;
    IcmpPing(const IcmpPing&) = delete;
    IcmpPing& operator=(const IcmpPing&) = delete;

    std::shared_ptr<PingOperation> Start(const std::string& address) override;
    std::size_t activeCount() const override;
    void Poll();
    void ReleaseAll();
    // The kind of socket the last probe sent from (None: it could open none, or has not sent yet).
    IcmpSocketKind lastSocketKind() const;

    static IcmpPing& Shared();
    static void PollShared();
    static void ReleaseShared();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
