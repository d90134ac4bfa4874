#include "status/http_request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "status/status_render.h"

namespace vig::status {

namespace {

// The characters of a method or a header name (RFC 9110 "token").
bool IsTokenChar(char c) {
    if (std::isalnum(static_cast<unsigned char>(c))) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// Visible ASCII only: a target carries no space, control byte or raw non-ASCII byte.
bool IsTargetText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
    });
}

bool IsFieldValue(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7F);
    });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

HeadParse Refused(int status) {
    HeadParse p;
    p.state = HeadParse::State::kRefused;
    p.status = status;
    return p;
}

// The request line: 0 when good, else the status to refuse it with.
int ParseRequestLine(std::string_view line, HttpRequest& r) {
    const std::size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos) return 400;
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        return 400;
    }
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!IsToken(method) || target.empty() || !IsTargetText(target) || target[0] != '/') {
        return 400;
    }
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
        !std::isdigit(static_cast<unsigned char>(version[5])) ||
        !std::isdigit(static_cast<unsigned char>(version[7]))) {
        return 400;
    }
    if (version[5] != '1') return 505;
    r.method = std::string(method);
    const std::size_t q = target.find('?');
    r.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
    return 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `s` with its %XX escapes decoded; false when an escape is broken.
bool PercentDecode(std::string_view s, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        const int hi = HexDigit(s[i + 1]);
        const int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Whether any "token=" parameter of the query, or the bearer token, is `secret`.
bool CarriesToken(const HttpRequest& r, const std::string& secret) {
    bool match = false;
    if (const std::string* auth = r.Header("authorization")) {
        const std::string_view a = *auth;
        if (a.size() > 7 && Lower(a.substr(0, 7)) == "bearer ") {
            match |= SameSecret(Trim(a.substr(7)), secret);
        }
    }
    std::string_view q = r.query;
    std::string value;
    while (!q.empty()) {
        const std::size_t amp = q.find('&');
        const std::string_view pair = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        if (pair.substr(0, 6) == "token=" && PercentDecode(pair.substr(6), value)) {
            match |= SameSecret(value, secret);
        }
    }
    return match;
}

std::string_view Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 421:
            return "Misdirected Request";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

HttpResponse Plain(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.headers = {{"Content-Type", "text/plain; charset=utf-8"},
                 {"Cache-Control", "no-store"},
                 {"X-Content-Type-Options", "nosniff"}};
    r.body = std::move(body);
    return r;
}

// An IP address as one text whatever way it was written ("::1" and "0:0::1"), IPv6 in
// brackets; nullopt when `name` is no address. An IPv6 address is taken in brackets only, as a
// Host header and a URL write it.
std::optional<std::string> CanonicalAddress(std::string_view name) {
    char text[INET6_ADDRSTRLEN] = {};
    unsigned char bytes[16] = {};
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        const std::string inside(name.substr(1, name.size() - 2));
        if (::inet_pton(AF_INET6, inside.c_str(), bytes) != 1) return std::nullopt;
        ::inet_ntop(AF_INET6, bytes, text, sizeof text);
        return "[" + std::string(text) + "]";
    }
    const std::string plain(name);
    if (::inet_pton(AF_INET, plain.c_str(), bytes) != 1) return std::nullopt;
    ::inet_ntop(AF_INET, bytes, text, sizeof text);
    return std::string(text);
}

// A name as it is compared: lower case, an address in its one form, a host name without the
// dot that may end a fully qualified one.
std::string ComparableName(std::string_view name) {
    if (const auto address = CanonicalAddress(name)) return *address;
    std::string out = Lower(name);
    if (out.size() > 1 && out.back() == '.') out.pop_back();
    return out;
}

// A client's text in a one-line reason: printable ASCII only, and not much of it.
std::string Shown(std::string_view s) {
    std::string out;
    for (const char c : s.substr(0, 80)) out += c >= 0x20 && c < 0x7F ? c : '?';
    if (s.size() > 80) out += "...";
    return out;
}

HttpResponse Misdirected(const std::string& why) {
    return Plain(421, "421 Misdirected Request: " + why + "\n");
}

}  // namespace

HostNames NamesOf(const std::string& address, int port, const std::vector<std::string>& more) {
    HostNames h;
    h.port = port;
    unsigned char bytes[16] = {};
    if (::inet_pton(AF_INET, address.c_str(), bytes) == 1) {
        h.on_loopback = bytes[0] == 127;
        h.any_address = std::all_of(bytes, bytes + 4, [](unsigned char b) { return b == 0; });
        h.names.push_back(address);
    } else if (::inet_pton(AF_INET6, address.c_str(), bytes) == 1) {
        static const unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        h.on_loopback = std::equal(bytes, bytes + 16, kLoopback) ||
                        (std::equal(bytes, bytes + 12, kMapped) && bytes[12] == 127);
        h.any_address = std::all_of(bytes, bytes + 16, [](unsigned char b) { return b == 0; });
        h.names.push_back("[" + address + "]");
    } else {
        h.on_loopback = false;  // no address: nothing is taken for granted
    }
    for (const std::string& name : more) {
        if (!name.empty()) h.names.push_back(ComparableName(name));
    }
    return h;
}

std::string MisdirectedWhy(const std::string* host, const HostNames& names) {
    // A Host header may be empty when the target has no authority: the same as none.
    if (host == nullptr || host->empty()) {
        if (names.on_loopback) return "";  // an HTTP/1.0 client on this machine
        return "a request from another machine must name this server in a Host header";
    }
    std::string_view h = *host;
    std::string_view name = h;
    std::string_view port;
    if (h.front() == '[') {
        const std::size_t close = h.find(']');
        if (close == std::string_view::npos) return "'" + Shown(h) + "' is not a host name";
        name = h.substr(0, close + 1);
        const std::string_view rest = h.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return "'" + Shown(h) + "' is not a host name";
        if (!rest.empty()) port = rest.substr(1);
    } else if (const std::size_t colon = h.find(':'); colon != std::string_view::npos) {
        name = h.substr(0, colon);
        port = h.substr(colon + 1);
    }
    if (!port.empty()) {
        const bool digits = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        if (!digits) return "'" + Shown(h) + "' does not end in a port";
        const int number = std::stoi(std::string(port));
        if (names.port != 0 && number != names.port) {
            return "port " + std::to_string(number) + " is not the port this server listens on (" +
                   std::to_string(names.port) + ")";
        }
    }
    const std::string wanted = ComparableName(name);
    if (names.any_address && CanonicalAddress(wanted)) return "";
    for (const std::string& n : names.names) {
        if (ComparableName(n) == wanted) return "";
    }
    return "'" + Shown(name) + "' is not a name of this server (see --listen-name)";
}

const std::string* HttpRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (n == name) return &v;
    }
    return nullptr;
}

HeadParse ParseRequestHead(std::string_view bytes) {
    // Only the bytes a head may take are looked at; lines end in CRLF or, leniently, LF.
    const std::string_view window = bytes.substr(0, kMaxHeadBytes);
    HeadParse p;
    std::size_t pos = 0;
    bool first = true;
    while (true) {
        const std::size_t nl = window.find('\n', pos);
        if (nl == std::string_view::npos) {
            if (bytes.size() < kMaxHeadBytes) return p;  // kIncomplete
            return Refused(first ? 414 : 431);
        }
        std::string_view line = window.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = nl + 1;
        if (first) {
            if (const int status = ParseRequestLine(line, p.request); status != 0) {
                return Refused(status);
            }
            first = false;
            continue;
        }
        if (line.empty()) break;
        if (p.request.headers.size() == kMaxHeaderLines) return Refused(431);
        const std::size_t colon = line.find(':');
        // A folded line (leading white space) or a space before the colon is refused: a proxy
        // could read either differently.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return Refused(400);
        const std::string_view value = Trim(line.substr(colon + 1));
        if (!IsFieldValue(value)) return Refused(400);
        p.request.headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    }
    // HTTP/1.1 asks for exactly one Host; a second one could name another site.
    const auto hosts = std::count_if(p.request.headers.begin(), p.request.headers.end(),
                                     [](const auto& h) { return h.first == "host"; });
    if (hosts > 1) return Refused(400);
    p.state = HeadParse::State::kComplete;
    return p;
}

bool SameSecret(std::string_view a, std::string_view b) {
    // Every byte of the longer text is looked at, whatever differs first.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
        diff |= x ^ y;
    }
    return diff == 0;
}

std::string HttpResponse::Serialize(bool head_only) const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " ";
    out += Reason(status);
    out += "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (!head_only) out += body;
    return out;
}

HttpResponse Refusal(int status) {
    return Plain(status, std::to_string(status) + " " + std::string(Reason(status)) + "\n");
}

HttpResponse Respond(const HttpRequest& request, const Access& access,
                     const std::function<StatusSnapshot()>& snapshot) {
    // First of all: a page of another site learns nothing, not even which methods or paths
    // exist.
    if (const std::string why = MisdirectedWhy(request.Header("host"), access.hosts);
        !why.empty()) {
        return Misdirected(why);
    }
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r = Refusal(405);
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    // Nothing here takes a body; one that was sent is refused rather than read.
    const std::string* length = request.Header("content-length");
    if ((length != nullptr && *length != "0") || request.Header("transfer-encoding") != nullptr) {
        return Refusal(413);
    }
    if (!access.token.empty() && !CarriesToken(request, access.token)) {
        HttpResponse r = Refusal(401);
        // Whoever opened the page without the token learns where to find it.
        r.body += "This rig's status needs its token, kept in " +
                  (access.token_file.empty() ? std::string("\"VIGSystem4 Token.txt\" in its folder")
                                             : "\"" + access.token_file + "\"") +
                  " on the rig: open the page as /?token=TOKEN, or send \"Authorization: Bearer "
                  "TOKEN\".\n";
        r.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"vigsystem4\"");
        return r;
    }
    HttpResponse r;
    r.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    if (request.path == "/") {
        r.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        // The page may load nothing from anywhere and talk only to this program.
        r.headers.emplace_back("Content-Security-Policy",
                               "default-src 'none'; style-src 'unsafe-inline'; "
                               "script-src 'unsafe-inline'; connect-src 'self'");
        r.body = std::string(StatusPageHtml());
    } else if (request.path == "/api/status") {
        r.headers.emplace_back("Content-Type", "application/json");
        r.body = RenderStatusJson(snapshot());
    } else if (request.path == "/metrics") {
        r.headers.emplace_back("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
        r.body = RenderMetrics(snapshot());
    } else {
        return Refusal(404);
    }
    return r;
}

}  // namespace vig::status
