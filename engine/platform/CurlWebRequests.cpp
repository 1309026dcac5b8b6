/*
 * Runs HTTP GET requests on one libcurl multi handle without blocking the caller. Get sets up an
 * easy handle, ties it to an operation object and adds both to the shared Multi; Poll then
 * advances the transfers and calls Finish on those that ended. The caller holds the operation and
 * watches isDone(). Dropping the last reference to it cancels the transfer, since the destructor
 * calls Release. The shared instance at the end is made only by Shared(); polling or releasing it
 * does not create it.
 */
#include "engine/platform/CurlWebRequests.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {
class CurlOperation;
}

// State common to the backend and its operations. Each operation holds a shared_ptr to it, so it
// outlives the backend if a caller still keeps an operation. The pointers in active own nothing:
// an operation takes itself off the list in Release or Finish.
struct CurlWebRequests::Multi {
    CURLM* handle = nullptr;
    std::vector<CurlOperation*> active;
    std::string caFile;
    std::string caDirectory;
};

namespace {

class CurlOperation final : public WebRequestOperation {
public:
    CurlOperation(std::shared_ptr<CurlWebRequests::Multi> multi, CURL* easy) : multi_(std::move(multi)), easy_(easy) {
        errorBuffer_[0] = '\0';
    }
    ~CurlOperation() override { Release(); }

    bool isDone() const override { return done_; }
    const std::string& error() const override { return error_; }
    long responseCode() const override { return responseCode_; }

    // Cancels a running transfer, and does nothing once easy_ is null, that is after Finish, after
    // an earlier Release or when no handle could be made. The handle leaves the multi before it is
    // cleaned up, as libcurl requires. done_ is left alone, so a request cancelled midway never
    // reports isDone().
    void Release() override {
        if (!easy_) return;
        curl_multi_remove_handle(multi_->handle, easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        std::erase(multi_->active, this);
    }

    // Needs a live easy_, because the response code is read from the handle before the cleanup.
    // The code stays 0 when no HTTP response arrived.
    void Finish(CURLcode result) {
        done_ = true;
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        responseCode_ = code;
        if (result != CURLE_OK) {
            // The buffer starts empty, so text in it was written by libcurl for this transfer and
            // is more exact than the general message for the result code.
            error_ = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
        } else if (code >= 400) {
            // For libcurl a 404 is a completed transfer with CURLE_OK, so the status is checked
            // here and gives the error "HTTP 404".
            error_ = "HTTP " + std::to_string(code);
        }
        // The handle is done with; the connection stays in the multi's cache for the next request.
        curl_multi_remove_handle(multi_->handle, easy_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
        std::erase(multi_->active, this);
    }

    void Fail(std::string why) {
        done_ = true;
        error_ = std::move(why);
    }

    char* errorBuffer() { return errorBuffer_; }
    CURL* easy() const { return easy_; }

private:
    std::shared_ptr<CurlWebRequests::Multi> multi_;
    CURL* easy_;
    char errorBuffer_[CURL_ERROR_SIZE];
    bool done_ = false;
    long responseCode_ = 0;
    std::string error_;
};

// The body is not kept: the game reads only whether the request succeeded.
std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

bool GlobalInit() {
    // Runs once per process; a failure is remembered and not tried again.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

CurlWebRequests::CurlWebRequests() : multi_(std::make_shared<Multi>()) {
    if (GlobalInit()) multi_->handle = curl_multi_init();
    std::error_code ec;
    if (std::filesystem::is_directory("/etc/ssl/certs", ec)) multi_->caDirectory = "/etc/ssl/certs";
    if (!multi_->handle) Log::Error("web requests: libcurl could not start; every request fails");
}

CurlWebRequests::~CurlWebRequests() {
    // The easy handles must leave the multi before it is cleaned up. Operations that callers still
    // hold then have a null easy_, so their own destructors do not touch the dead multi.
    ReleaseAll();
    if (multi_->handle) curl_multi_cleanup(multi_->handle);
    multi_->handle = nullptr;
}

std::shared_ptr<WebRequestOperation> CurlWebRequests::Get(const std::string& url) {
    CURL* easy = multi_->handle ? curl_easy_init() : nullptr;
    auto op = std::make_shared<CurlOperation>(multi_, easy);
    if (!easy) {
        op->Fail("libcurl is not available");
        return op;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A request let go while its host name is still being looked up would otherwise wait for the lookup (the
    // system's resolver may take seconds) inside the frame that lets it go.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // DiscardBody returns the full byte count because libcurl treats any other number as a write
    // error and aborts the transfer.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, op->errorBuffer());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, op.get());
    // A custom file takes precedence over the system folder, and the other source is set to null
    // so that only one is trusted. The choice is made per request: a later
    // SetCertificateAuthorityFile does not change the options of requests already started.
    if (!multi_->caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, multi_->caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    } else if (!multi_->caDirectory.empty()) {
        // The system's hashed certificate folder is read one certificate at a time, as a chain needs it;
        // the single bundle file would be parsed whole for every new connection (some 25 ms, one frame lost).
        curl_easy_setopt(easy, CURLOPT_CAINFO, static_cast<char*>(nullptr));
        curl_easy_setopt(easy, CURLOPT_CAPATH, multi_->caDirectory.c_str());
    }
    if (curl_multi_add_handle(multi_->handle, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        auto failed = std::make_shared<CurlOperation>(multi_, nullptr);
        failed->Fail("libcurl refused the request");
        return failed;
    }
    multi_->active.push_back(op.get());
    return op;
}

std::size_t CurlWebRequests::activeCount() const { return multi_->active.size(); }

void CurlWebRequests::Poll() {
    if (!multi_->handle || multi_->active.empty()) return;
    int running = 0;
    curl_multi_perform(multi_->handle, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_->handle, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* op = static_cast<CurlOperation*>(priv);
        // Copied out before Finish runs, since removing the handle from the multi invalidates what
        // msg points to.
        const CURLcode result = msg->data.result;
        // Only an operation still listed is ours to finish (a released one has left the multi already).
        if (op && std::find(multi_->active.begin(), multi_->active.end(), op) != multi_->active.end())
            op->Finish(result);
    }
}

void CurlWebRequests::ReleaseAll() {
    // Works on a copy, because each Release erases its entry from multi_->active.
    const auto active = multi_->active;
    for (CurlOperation* op : active) op->Release();
}

void CurlWebRequests::SetCertificateAuthorityFile(std::string path) { multi_->caFile = std::move(path); }

namespace {
std::unique_ptr<CurlWebRequests>& SharedSlot() {
    static std::unique_ptr<CurlWebRequests> shared;
    return shared;
}
}  // namespace

CurlWebRequests& CurlWebRequests::Shared() {
    auto& s = SharedSlot();
    if (!s) s = std::make_unique<CurlWebRequests>();
    return *s;
}

void CurlWebRequests::PollShared() {
    if (SharedSlot()) SharedSlot()->Poll();
}

void CurlWebRequests::ReleaseShared() {
    if (SharedSlot()) SharedSlot()->ReleaseAll();
}

}  // namespace engine
