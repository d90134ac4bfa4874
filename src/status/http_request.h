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

// Who may read: off the loopback a request must carry the token, as "Authorization: Bearer
// TOKEN" or "?token=TOKEN"; an empty token lets everyone read.
struct Access {
    std::string token;
};

// The answer to a parsed request. `snapshot` is called only for a route that shows the status.
HttpResponse Respond(const HttpRequest& request, const Access& access,
                     const std::function<StatusSnapshot()>& snapshot);
// The answer when the head was refused (its status from ParseRequestHead).
HttpResponse Refusal(int status);

// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace vig::status
