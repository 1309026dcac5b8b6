/*
 * Makes a throwaway certificate and runs a small HTTPS server with it inside the test process. A
 * test builds the certificate first, gives its PEM text to the client as a trust file, then starts
 * the server and forms request addresses from the port it was given. One thread accepts
 * connections and starts a thread for each, which does the handshake, reads one request and
 * answers by path. Those threads share the list of open sockets, under a mutex, and atomic
 * counters that the test can poll while requests run.
 */
#pragma once
// An HTTPS server on 127.0.0.1 for tests, with a certificate made for the test (OpenSSL). Paths:
//   /ok        200 with a short body
//   /fail      500
//   /redirect  302 to /ok
//   /hang      the request is read, nothing is ever answered (the connection stays open until the client goes)
// It counts the requests it has read and the connections whose client closed them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A key and a self-signed certificate whose subject alternative names are `altNames` (OpenSSL's form:
// "IP:127.0.0.1,DNS:localhost").
struct TestCertificate {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
    std::string pem;  // the certificate, for a client's trust file

    explicit TestCertificate(const std::string& altNames) {
        key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
        cert.reset(X509_new());
        if (!key || !cert) throw std::runtime_error("cannot make a test key");
        // Versions are numbered from zero, so 2 means X.509 v3, the version that allows the
        // extensions added below.
        X509_set_version(cert.get(), 2);
        // The mask keeps 31 bits, so the serial number is not negative even where long has 32
        // bits.
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::random_device{}() & 0x7FFFFFFF));
        // Starting an hour in the past keeps the certificate valid for a client whose clock runs
        // slightly behind.
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
        X509_set_pubkey(cert.get(), key.get());
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("territory test"),
                                   -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate needs; the extension
        // context below likewise gets this certificate in both roles.
        X509_set_issuer_name(cert.get(), name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        // CA:TRUE and keyCertSign let the certificate act as its own trust anchor, while
        // digitalSignature covers its use in the handshake.
        for (const auto& [nid, value] : {std::pair<int, std::string>{NID_subject_alt_name, altNames},
                                         {NID_basic_constraints, "critical,CA:TRUE"},
                                         {NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
            if (!ext) throw std::runtime_error("cannot make a certificate extension");
            // The certificate stores its own copy, so the extension made here still has to be
            // freed.
            X509_add_ext(cert.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers all the fields set above; a later change
        // would invalidate it.
        if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
            throw std::runtime_error("cannot sign the test certificate");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert.get());
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // The bytes belong to the BIO, so they are copied before it is freed.
        pem.assign(data, static_cast<std::size_t>(n));
        BIO_free(bio);
    }

    // Writes the certificate to a file a client can trust; returns its path.
    std::string WriteTrustFile() const {
        const auto path = std::filesystem::temp_directory_path() /
                          ("territory-test-ca-" + std::to_string(std::random_device{}()) + ".pem");
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path) << pem;
        return path.string();
    }
};

class TlsServer {
public:
    explicit TlsServer(const TestCertificate& certificate) {
        // A client that drops a handshake must not end the test process with SIGPIPE on the server's write.
        std::signal(SIGPIPE, SIG_IGN);
        ctx_ = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and key, so the TestCertificate
        // need not outlive the server.
        if (!ctx_ || SSL_CTX_use_certificate(ctx_, certificate.cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(ctx_, certificate.key.get()) != 1)
            throw std::runtime_error("cannot set up the test TLS server");
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port in addr is still 0, so bind lets the system pick a free one, and getsockname
        // reads it back for Url.
        if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
        // Started last, since the loop uses the listening socket and its handlers use the TLS
        // context.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. Once the acceptor is joined, no connection or handler can be added;
    // shutting down the open sockets then wakes handlers blocked in a read, so their joins can
    // finish. The context is freed only after the last handler has stopped using it.
    ~TlsServer() {
        stopping_ = true;
        acceptor_.join();
        {
            // The lock must be released before the joins, because each handler takes it at the end
            // of Serve and would otherwise deadlock.
            std::lock_guard lock(mutex_);
            for (int fd : open_) shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : handlers_) t.join();
        close(listen_);
        SSL_CTX_free(ctx_);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }
    int closedByClient() const { return closedByClient_; }

    // Waits (by the wall clock, at most `seconds`) until `done` holds, calling `each` between looks.
    static bool WaitFor(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the clock, so even a limit of 0 gives it one look. Time
        // spent inside `done` or `each` is not cut short.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (each) each();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    void AcceptLoop() {
        while (!stopping_) {
            pollfd p{listen_, POLLIN, 0};
            // The 20 ms timeout brings the loop back to check stopping_ when no client connects.
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            handlers_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) Answer(ssl);
        SSL_free(ssl);
        // Removing the descriptor and closing it under one lock keeps the destructor from shutting
        // down a number the system has already reused. SSL_free leaves the socket open, as
        // SSL_set_fd does not hand over ownership.
        std::lock_guard lock(mutex_);
        std::erase(open_, fd);
        close(fd);
    }

    void Answer(SSL* ssl) {
        std::string request;
        char buffer[2048];
        // The header may arrive in several pieces, so reading goes on until the blank line; a
        // client that leaves earlier is not counted.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
        // Assumes a four-character "GET " prefix. In "GET /ok HTTP/1.1" the next space is at 7, so
        // 7 - 4 = 3 characters give "/ok". With "POST /ok" the space is at 4, the path is empty
        // and the answer is 404.
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        if (path == "/hang") {
            // Nothing is sent; the read ends when the client closes the connection (or the server stops).
            if (SSL_read(ssl, buffer, sizeof buffer) <= 0 && !stopping_) ++closedByClient_;
            return;
        }
        std::string response;
        if (path == "/ok")
            response = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        else if (path == "/redirect")
            response = "HTTP/1.1 302 Found\r\nLocation: /ok\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else if (path == "/fail")
            response = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail";
        else
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        SSL_write(ssl, response.data(), static_cast<int>(response.size()));
        SSL_shutdown(ssl);
    }

    SSL_CTX* ctx_ = nullptr;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> closedByClient_{0};
    std::mutex mutex_;
    // Sockets of connections still being served, guarded by mutex_.
    std::vector<int> open_;
    // Finished threads stay here until the destructor joins them.
    std::vector<std::thread> handlers_;
    std::thread acceptor_;
};

}  // namespace testsupport
