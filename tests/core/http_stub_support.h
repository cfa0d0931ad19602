#pragma once
// A tiny HTTP server on 127.0.0.1 for the update check: it serves the given canned responses,
// one per connection, on a thread of its own (the check blocks the event loop).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class HttpStub
{
public:
    // responses_ are served in order, one per accepted connection, so their count is the number of
    // connections the stub will answer.
    explicit HttpStub(std::vector<std::string> responses) : responses_(std::move(responses))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0)
            throw std::runtime_error("socket");
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one it
        // chose, and port_ keeps it in host order.
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(listener_, 4) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The thread starts last, so listener_ and port_ are set before serve() first reads them.
        thread_ = std::thread([this] { serve(); });
    }

    ~HttpStub()
    {
        // serve() polls the listener with a 50 ms timeout, so it sees stop_ within about that
        // time; joining before close keeps the thread from polling a closed descriptor.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    // A whole response with status line, the headers needed and the body.
    static std::string response(int status, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders = "")
    {
        // Content-Length is the body's byte count and the connection is closed after it, so a
        // client knows where the body ends; extraHeaders must end each header in "\r\n" since the
        // blank line follows it directly.
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n"
               + "Content-Type: text/plain\r\n" + "Content-Length: " + std::to_string(body.size())
               + "\r\n" + "Connection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    static std::string ok(const std::string& body) { return response(200, "OK", body); }

    // A port on which nobody listens (bound once, then released).
    static int closedPort()
    {
        // The port is bound and released at once, so a connection to it right after is refused as
        // long as no other socket takes it meanwhile.
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }

private:
    void serve()
    {
        size_t next = 0;
        // With N responses, the loop stops after the Nth connection, and later connections are
        // never accepted.
        while (!stop_ && next < responses_.size()) {
            pollfd p{listener_, POLLIN, 0};
            // A timeout or an error only loops back to check stop_ again.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int conn = ::accept(listener_, nullptr, nullptr);
            if (conn < 0)
                continue;
            std::string request;
            char buf[4096];
            // Only the headers are awaited; a 2 s silence or a closed or failing connection ends
            // the read, and whatever arrived is still recorded.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd c{conn, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0)
                    break;
                ssize_t n = ::recv(conn, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            // The index moves on even if sending fails, so each response is tried on one
            // connection only.
            const std::string& out = responses_[next++];
            size_t sent = 0;
            while (sent < out.size()) {
                // MSG_NOSIGNAL turns a write to a client that already closed into an error return
                // instead of a SIGPIPE that would end the test process.
                ssize_t n = ::send(conn, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::shutdown(conn, SHUT_WR);
            // Let the client read everything before the socket goes.
            pollfd c{conn, POLLIN, 0};
            ::poll(&c, 1, 1000);
            ::close(conn);
        }
    }

    std::vector<std::string> responses_;
    int listener_ = -1;
    int port_ = 0;
    // stop_ is atomic because the destructor writes it on the caller's thread while serve() reads
    // it on its own thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};
