// Certificate checks of the HTTP facility against a TLS server on 127.0.0.1 whose self-signed
// certificate is made for the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "framework/http.hpp"
#include "loopback_listener.hpp"

using namespace framework;
using namespace framework::http;

namespace {

// Holds an EC key and a certificate signed with it, in memory for the server and as a PEM file for
// a client's ca_file. The destructor removes that file, so the object has to outlive the clients
// that are told to read it.
struct SelfSigned {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::filesystem::path pem;

    SelfSigned() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // X.509 versions are stored from zero, so 2 means version 3, the one that allows
        // extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // The start lies a minute back, so the certificate is already valid when the first
        // handshake checks it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // A check against an IP address looks for it in the subject alternative name, and CA:TRUE
        // lets the certificate stand as its own issuer when it is loaded as a CA file.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            // X509_add_ext stores a copy, so this one is still ours to free.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers the names, dates, key and extensions set
        // above.
        X509_sign(cert, key, EVP_sha256());
        pem = std::filesystem::temp_directory_path() / ("korvane-http-tls-" + std::to_string(::getpid()) + ".pem");
        FILE* out = std::fopen(pem.c_str(), "w");
        PEM_write_X509(out, cert);
        std::fclose(out);
    }
    ~SelfSigned() {
        std::filesystem::remove(pem);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// Answers every connection with one fixed reply over TLS.
class TlsServer {
public:
    explicit TlsServer(const SelfSigned& identity) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, identity.cert);
        SSL_CTX_use_PrivateKey(ctx_, identity.key);
        LoopbackListener listener;
        // LoopbackListener does not close its descriptor, so the socket outlives this local and
        // belongs to the server from here on.
        listener_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~TlsServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        // Freed only after the join, since serve() makes an SSL object from it for each
        // connection.
        SSL_CTX_free(ctx_);
    }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        for (;;) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            // A client that refuses the certificate shows up here as a failed handshake; the loop
            // drops that connection and goes on to the next client.
            if (SSL_accept(ssl) == 1) {
                char buffer[4096];
                std::string request;
                while (request.find("\r\n\r\n") == std::string::npos) {
                    int n = SSL_read(ssl, buffer, sizeof buffer);
                    if (n <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(n));
                }
                std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
        }
    }
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

Result<ResponseMeta> send_sync(Client& client, RequestId id) {
    std::promise<Result<ResponseMeta>> done;
    // The callback writes to a promise on this stack frame, which stays alive because get() blocks
    // until the value is set.
    client.send(id, [&](Result<ResponseMeta> meta) { done.set_value(std::move(meta)); });
    return done.get_future().get();
}

}  // namespace

TEST(HttpTls, RefusesAnUntrustedCertificateAndAcceptsATrustedOne) {
    SelfSigned identity;
    TlsServer server(identity);
    ClientOptions options;
    options.scope.allow = {{ScopeEntry::Kind::Url, server.origin() + "/*"}};

    Client untrusting(options);
    auto first = untrusting.fetch({.url = server.origin() + "/"});
    ASSERT_TRUE(first) << first.error();
    auto refused = send_sync(untrusting, *first);
    ASSERT_FALSE(refused);
    // Looking for the word in the error tells a failed certificate check from, say, a refused
    // connection.
    EXPECT_NE(refused.error().find("certificate"), std::string::npos) << refused.error();

    options.ca_file = identity.pem.string();
    options.legacy_renegotiation_origin = server.origin();  // the portal's setting must not weaken the checks
    Client trusting(options);
    auto second = trusting.fetch({.url = server.origin() + "/"});
    ASSERT_TRUE(second);
    auto meta = send_sync(trusting, *second);
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(meta->status, 200);
}
