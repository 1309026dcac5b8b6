#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

// One request as the backend runs it. The engine polls the backend once a frame on the main thread; nothing
// here blocks.
class WebRequestOperation {
public:
    virtual ~WebRequestOperation() = default;
    virtual bool isDone() const = 0;
    // Empty while running and after a success; otherwise what went wrong (no connection, a name or certificate
    // refused, "HTTP 500", ...).
    virtual const std::string& error() const = 0;
    virtual long responseCode() const = 0;  // 0 until a response arrived
    // Stops the transfer if it still runs and frees what it holds (its connection, its handle). Safe to repeat.
    virtual void Release() = 0;
};

class WebRequestBackend {
public:
    virtual ~WebRequestBackend() = default;
    // An HTTP GET of `url`: certificates and host names checked, redirects followed, a status of 400 or more
    // reported as an error. It starts at once.
    virtual std::shared_ptr<WebRequestOperation> Get(const std::string& url) = 0;
    virtual std::size_t activeCount() const = 0;  // requests started and not yet released
};

// The game's handle on one request. Its request is released when the handle is disposed or destroyed, so a
// request held by a routine goes when the routine ends or is stopped.
class WebRequest {
public:
    static WebRequest Get(const std::string& url);  // through the backend in use

    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<WebRequestOperation> op) : op_(std::move(op)) {}
    WebRequest(WebRequest&& o) noexcept = default;
    WebRequest& operator=(WebRequest&& o) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest() { Dispose(); }

    bool isDone() const { return op_ && op_->isDone(); }
    const std::string& error() const;
    long responseCode() const { return op_ ? op_->responseCode() : 0; }
    void Dispose();

    // The backend in use: libcurl unless another was set (a test's fake).
    static WebRequestBackend& backend();
    static void SetBackend(std::shared_ptr<WebRequestBackend> backend);  // nullptr: libcurl again

private:
    std::shared_ptr<WebRequestOperation> op_;
};

}  // namespace engine
