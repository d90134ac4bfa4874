// The read-only HTTP side of the status page: a request head read from the bytes a client sent,
// bounded and strict, and the answer to it. Every answer closes the connection.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "status/status_snapshot.h"

namespace vig::status {

// A request head may not be longer than this, nor have more header lines.
inline constexpr std::size_t kMaxHeadBytes = 8192;
inline constexpr std::size_t kMaxHeaderLines = 50;

struct HttpRequest {
    std::string method;
    std::string path;                                          // the target up to '?'
    std::string query;                                         // after '?', without it
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

    // The first header of that name (lower case), or nullptr.
    const std::string* Header(std::string_view name) const;
};

struct HeadParse {
    enum class State { kIncomplete, kComplete, kRefused };
    State state = State::kIncomplete;
    HttpRequest request;  // kComplete
    int status = 0;       // kRefused: 400, 414, 431, 505
};

// Reads the head at the start of `bytes`; kIncomplete while more bytes may still make it whole.
HeadParse ParseRequestHead(std::string_view bytes);

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // besides length and connection
    std::string body;

    // The bytes on the wire; a HEAD request gets the same head with no body.
    std::string Serialize(bool head_only) const;
};

// The names a server is reached by, which a request's Host header must give. A web page of
// another site whose name was made to resolve to this machine ("DNS rebinding") gets its own name
// in Host: refusing unknown names keeps such pages from reading the rig.
struct HostNames {
    // Host names and IP addresses in lower case, an IPv6 address in brackets.
    std::vector<std::string> names = {"localhost", "127.0.0.1", "[::1]"};
    int port = 0;              // the listening port, which a Host that gives one must give; 0: any
    bool on_loopback = true;   // only this machine can connect: a request without Host is answered
    bool any_address = false;  // listening on every address: any IP address is one of its names
};

// The names of a server listening on `address` (an IPv4 or IPv6 address, without brackets) and
// `port`: the address, localhost, 127.0.0.1, [::1] and `more` (the host name, the rig's name, the
// names the operator gave). `more` may hold anything: what is no name never matches a Host.
HostNames NamesOf(const std::string& address, int port, const std::vector<std::string>& more);

// Empty when `host` (the Host header's value; nullptr without one) names this server, with or
// without the listening port, in any case; else why not, in one line.
std::string MisdirectedWhy(const std::string* host, const HostNames& names);

// Who may read. A request must name this server in its Host header (421 otherwise, before
// anything else is looked at); off the loopback it must carry the token, as "Authorization:
// Bearer TOKEN" or "?token=TOKEN"; an empty token lets everyone read.
struct Access {
    Access() = default;
    explicit Access(std::string t, HostNames h = {}) : token(std::move(t)), hosts(std::move(h)) {}
    std::string token;
    HostNames hosts;
    // Where the token is kept on the rig, which the refusal of a request without it names.
    std::string token_file;
};

// The answer to a parsed request. `snapshot` is called only for a route that shows the status.
HttpResponse Respond(const HttpRequest& request, const Access& access,
                     const std::function<StatusSnapshot()>& snapshot);
// The answer when the head was refused (its status from ParseRequestHead).
HttpResponse Refusal(int status);

// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace vig::status
