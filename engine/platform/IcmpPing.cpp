/*
 * Measures round-trip times with ICMP echo. A probe sends at once when its address is an IPv4
 * literal and otherwise waits for an asynchronous name lookup first; Poll then moves each active
 * probe on, from lookup to send to reply, without blocking. The backend and its probes share one
 * State through shared_ptr, so a probe can still take itself off the list after the backend is
 * gone. A probe leaves the active list through Release, not by finishing or failing.
 */
#include "engine/platform/IcmpPing.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPayload = 16;

// A name lookup under way. It stays at one address until the resolver is done with it, so a lookup whose probe
// went away before the answer is kept until the answer, then freed.
struct Lookup {
    // The request points into this string and into `hints`, so both must stay alive and unmoved
    // while the resolver works.
    std::string name;
    addrinfo hints{};
    gaicb request{};
    gaicb* list[1] = {&request};
    ~Lookup() {
        if (request.ar_result) freeaddrinfo(request.ar_result);
    }
};

class IcmpProbe;

}  // namespace

struct IcmpPing::State {
    IcmpSocketChoice choice;
    // Plain pointers that own nothing. Start adds a probe and Release, which the probe's
    // destructor also calls, takes it out, so no entry outlives its probe.
    std::vector<IcmpProbe*> active;
    std::vector<std::unique_ptr<Lookup>> abandonedLookups;
    IcmpSocketKind lastKind = IcmpSocketKind::None;
};

namespace {

// The Internet checksum: 16-bit big-endian words are summed, carries are folded back into the low
// half and the result is inverted. The bytes 08 00 00 01 sum to 0x0801 and give 0xF7FE. An odd
// last byte counts as the high half of a word.
std::uint16_t Checksum(const unsigned char* data, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (n % 2) sum += static_cast<std::uint32_t>(data[n - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(static_cast<std::uint16_t>(~sum & 0xFFFF));
}

std::string PingGroupRange() {
    std::ifstream in("/proc/sys/net/ipv4/ping_group_range");
    std::string low, high;
    if (!(in >> low >> high)) return "unknown";
    return low + " " + high;
}

// The counter is shared by all probes and starts at a random value, so probes that follow each
// other differ in sequence number; after 65535 it wraps to 0.
std::uint16_t NextSequence() {
    static std::uint16_t sequence = static_cast<std::uint16_t>(std::random_device{}());
    return ++sequence;
}

class IcmpProbe final : public PingOperation {
public:
    IcmpProbe(std::shared_ptr<IcmpPing::State> owner, std::string address)
        : owner_(std::move(owner)), address_(std::move(address)) {
        std::random_device rd;
        // The random payload comes back in the echo reply, so a reply meant for another sender is
        // told apart even when its id and sequence number happen to agree.
        for (auto& b : token_) b = static_cast<unsigned char>(rd());
    }
    ~IcmpProbe() override { Release(); }

    bool isDone() const override { return done_; }
    int time() const override { return done_ ? timeMs_ : -1; }
    const std::string& failure() const override { return failure_; }

    // Ends the probe in any state and may be called more than once, as the destructor calls it
    // again after an explicit release.
    void Release() override {
        if (released_) return;
        released_ = true;
        CloseSocket();
        if (lookup_) {
            // The lookup may be freed only if it was cancelled or has finished. The status is
            // asked again after the cancel because the answer can arrive in between; a lookup
            // still in progress is parked in the shared state.
            const int r = gai_cancel(&lookup_->request);
            if (r == EAI_CANCELED || r == EAI_ALLDONE || gai_error(&lookup_->request) != EAI_INPROGRESS)
                lookup_.reset();
            else
                owner_->abandonedLookups.push_back(std::move(lookup_));
        }
        std::erase(owner_->active, this);
    }

    void Begin() {
        in_addr literal{};
        if (inet_pton(AF_INET, address_.c_str(), &literal) == 1) {
            Send(literal);
            return;
        }
        lookup_ = std::make_unique<Lookup>();
        lookup_->name = address_;
        lookup_->hints.ai_family = AF_INET;
        lookup_->hints.ai_socktype = SOCK_DGRAM;
        lookup_->request.ar_name = lookup_->name.c_str();
        lookup_->request.ar_request = &lookup_->hints;
        // No signal or thread announces the answer; PollLookup finds it by asking gai_error.
        sigevent none{};
        none.sigev_notify = SIGEV_NONE;
        const int r = getaddrinfo_a(GAI_NOWAIT, lookup_->list, 1, &none);
        if (r != 0) {
            lookup_.reset();
            Fail(std::string("cannot look the name up: ") + gai_strerror(r));
        }
    }

    void Poll() {
        // A finished or failed probe stays in the active list until it is released, so it has to
        // ignore further polls.
        if (done_ || !failure_.empty()) return;
        if (lookup_) {
            PollLookup();
            return;
        }
        if (fd_ >= 0) Receive();
    }

private:
    void PollLookup() {
        const int r = gai_error(&lookup_->request);
        if (r == EAI_INPROGRESS) return;
        if (r != 0) {
            lookup_.reset();
            Fail(std::string("cannot look the name up: ") + gai_strerror(r));
            return;
        }
        in_addr found{};
        bool any = false;
        for (addrinfo* a = lookup_->request.ar_result; a; a = a->ai_next) {
            if (a->ai_family != AF_INET) continue;
            // The address is copied out because resetting the lookup below frees the whole result
            // list. The first IPv4 entry wins.
            found = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
            any = true;
            break;
        }
        // An empty lookup_ is also what makes later polls read the socket instead of the resolver.
        lookup_.reset();
        if (!any) {
            Fail("the name has no IPv4 address");
            return;
        }
        Send(found);
    }

    bool OpenSocket() {
        const IcmpSocketChoice choice = owner_->choice;
        int datagramError = 0, rawError = 0;
        if (choice != IcmpSocketChoice::RawOnly) {
            fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd_ >= 0) {
                kind_ = IcmpSocketKind::Datagram;
                return true;
            }
            // Saved at once, since the attempt at a raw socket would overwrite errno.
            datagramError = errno;
        }
        if (choice != IcmpSocketChoice::DatagramOnly) {
            fd_ = socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
            if (fd_ >= 0) {
                kind_ = IcmpSocketKind::Raw;
                return true;
            }
            rawError = errno;
        }
        std::string why = "no ICMP socket:";
        if (choice != IcmpSocketChoice::RawOnly)
            why += " a datagram ICMP socket was refused (" + std::string(std::strerror(datagramError)) +
                   "; net.ipv4.ping_group_range is \"" + PingGroupRange() + "\", group " + std::to_string(getgid()) +
                   ")";
        if (choice == IcmpSocketChoice::Any) why += " and";
        if (choice != IcmpSocketChoice::DatagramOnly)
            why += " a raw socket was refused (" + std::string(std::strerror(rawError)) + "; it needs root)";
        Fail(why);
        return false;
    }

    void Send(in_addr target) {
        target_ = target;
        if (!OpenSocket()) return;
        owner_->lastKind = kind_;
        sequence_ = NextSequence();
        // On a raw socket nothing else fills in the id, so the probe picks a random one. A
        // datagram probe sends 0 here and learns its real id after sending.
        if (kind_ == IcmpSocketKind::Raw) id_ = static_cast<std::uint16_t>(std::random_device{}());

        unsigned char packet[sizeof(icmphdr) + kPayload]{};
        icmphdr header{};
        header.type = ICMP_ECHO;
        header.code = 0;
        header.un.echo.id = htons(id_);
        header.un.echo.sequence = htons(sequence_);
        std::memcpy(packet, &header, sizeof header);
        std::memcpy(packet + sizeof header, token_, kPayload);
        // The checksum is taken over the packet while its own field is still zero, then the header
        // is copied in a second time with the result.
        header.checksum = Checksum(packet, sizeof packet);
        std::memcpy(packet, &header, sizeof header);

        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = target;
        // Read before the send, so the time spent in sendto counts and a very fast reply cannot
        // precede the start.
        sent_ = Clock::now();
        if (sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
            Fail(std::string("cannot send: ") + std::strerror(errno));
            return;
        }
        if (kind_ == IcmpSocketKind::Datagram) {
            // The system puts the socket's own number in the id field; the reply carries it back.
            sockaddr_in local{};
            socklen_t len = sizeof local;
            if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) == 0) id_ = ntohs(local.sin_port);
        }
    }

    void Receive() {
        unsigned char buffer[1500];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            // Reads until the socket is empty or the reply is found. A raw socket also receives
            // ICMP packets meant for others, and these must be passed over for the right one to be
            // reached in the same poll.
            const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) return;  // nothing more now (EAGAIN), or an error the next poll meets again
            if (Matches(buffer, static_cast<std::size_t>(n), from)) {
                // Whole milliseconds, rounded down, so 0.9 ms gives 0. The clock is read when the
                // poll picks the reply up, so the wait for that poll is included.
                timeMs_ = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_).count());
                done_ = true;
                CloseSocket();
                return;
            }
        }
    }

    bool Matches(const unsigned char* data, std::size_t n, const sockaddr_in& from) const {
        if (from.sin_addr.s_addr != target_.s_addr) return false;
        std::size_t offset = 0;
        if (kind_ == IcmpSocketKind::Raw) {  // a raw socket hands over the IP header too
            if (n < sizeof(iphdr)) return false;
            // The low four bits of the first byte give the IP header's length in 32-bit words:
            // 0x45 means 5 words, so the ICMP part starts at byte 20.
            offset = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        }
        // With a 20-byte IP header at least 20 + 8 + 16 = 44 bytes are needed; on a datagram
        // socket 24 are enough. The copy and the comparison below rely on this.
        if (n < offset + sizeof(icmphdr) + kPayload) return false;
        icmphdr reply{};
        std::memcpy(&reply, data + offset, sizeof reply);
        return reply.type == ICMP_ECHOREPLY && reply.code == 0 && ntohs(reply.un.echo.id) == id_ &&
               ntohs(reply.un.echo.sequence) == sequence_ &&
               std::memcmp(data + offset + sizeof reply, token_, kPayload) == 0;
    }

    // A non-empty failure text is what marks the probe as failed. done_ stays false, so time()
    // keeps returning -1.
    void Fail(std::string why) {
        failure_ = "ping " + address_ + ": " + why;
        CloseSocket();
        Log::Warning(failure_);
    }

    void CloseSocket() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

    std::shared_ptr<IcmpPing::State> owner_;
    std::string address_;
    std::unique_ptr<Lookup> lookup_;
    int fd_ = -1;
    IcmpSocketKind kind_ = IcmpSocketKind::None;
    in_addr target_{};
    std::uint16_t id_ = 0;
    std::uint16_t sequence_ = 0;
    unsigned char token_[kPayload];
    Clock::time_point sent_;
    int timeMs_ = -1;
    bool done_ = false;
    bool released_ = false;
    std::string failure_;
};

}  // namespace

IcmpPing::IcmpPing(IcmpSocketChoice choice) : state_(std::make_shared<State>()) { state_->choice = choice; }

IcmpPing::~IcmpPing() {
    ReleaseAll();
    // What the resolver still holds must outlive this backend; it goes when its answer has come.
    for (auto& lookup : state_->abandonedLookups) {
        if (gai_error(&lookup->request) == EAI_INPROGRESS) (void)lookup.release();
    }
}

std::shared_ptr<PingOperation> IcmpPing::Start(const std::string& address) {
    auto probe = std::make_shared<IcmpProbe>(state_, address);
    // The list does not keep the probe alive: the caller must hold the returned pointer, and
    // dropping the last one ends the ping. A probe that fails inside Begin is still returned, with
    // its reason set, and counts as active until released.
    state_->active.push_back(probe.get());
    probe->Begin();
    return probe;
}

std::size_t IcmpPing::activeCount() const { return state_->active.size(); }

void IcmpPing::Poll() {
    for (IcmpProbe* p : std::vector(state_->active)) p->Poll();
    // Parked lookups are freed here once the resolver has finished with them.
    std::erase_if(state_->abandonedLookups,
                  [](const std::unique_ptr<Lookup>& l) { return gai_error(&l->request) != EAI_INPROGRESS; });
}

void IcmpPing::ReleaseAll() {
    // Walks a copy, because each Release erases its probe from the active list and would
    // invalidate iterators into it.
    for (IcmpProbe* p : std::vector(state_->active)) p->Release();
}

IcmpSocketKind IcmpPing::lastSocketKind() const { return state_->lastKind; }

namespace {
std::unique_ptr<IcmpPing>& SharedSlot() {
    static std::unique_ptr<IcmpPing> shared;
    return shared;
}
}  // namespace

IcmpPing& IcmpPing::Shared() {
    auto& s = SharedSlot();
    if (!s) s = std::make_unique<IcmpPing>();
    return *s;
}

// Polls the shared backend only if Shared() has already made one; it does not create it.
void IcmpPing::PollShared() {
    if (SharedSlot()) SharedSlot()->Poll();
}

void IcmpPing::ReleaseShared() {
    if (SharedSlot()) SharedSlot()->ReleaseAll();
}

}  // namespace engine
