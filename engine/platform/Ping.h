#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

// One ICMP echo probe as the backend runs it; the engine polls the backend once a frame, and nothing blocks.
class PingOperation {
public:
    virtual ~PingOperation() = default;
    // True once the matching echo reply came back (never for a probe that failed or is not answered).
    virtual bool isDone() const = 0;
    virtual int time() const = 0;                    // round trip in milliseconds once done, else -1
    virtual const std::string& failure() const = 0;  // why the probe cannot be answered; empty while it may be
    virtual void Release() = 0;                      // closes its socket, drops its name lookup; safe to repeat
};

class PingBackend {
public:
    virtual ~PingBackend() = default;
    // An echo request to an IPv4 address literal or a host name (looked up without blocking).
    virtual std::shared_ptr<PingOperation> Start(const std::string& address) = 0;
    virtual std::size_t activeCount() const = 0;  // probes started and not yet released
};

// The game's handle on one probe; its probe is released when the handle goes (or on Dispose).
class Ping {
public:
    explicit Ping(std::string address);  // starts at once, through the backend in use
    Ping(Ping&&) noexcept = default;
    Ping& operator=(Ping&& o) noexcept;
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;
    ~Ping() { Dispose(); }

    bool isDone() const { return op_ && op_->isDone(); }
    int time() const { return op_ ? op_->time() : -1; }
    const std::string& ip() const { return address_; }
    void Dispose();

    // The backend in use: ICMP sockets unless another was set (a test's fake).
    static PingBackend& backend();
    static void SetBackend(std::shared_ptr<PingBackend> backend);  // nullptr: ICMP again

private:
    std::string address_;
    std::shared_ptr<PingOperation> op_;
};

}  // namespace engine
