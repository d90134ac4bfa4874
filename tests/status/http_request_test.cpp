// The read-only HTTP side on bytes: request heads good, broken and hostile, the token off the
// loopback, the routes, and HEAD.
#include "status/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status/status_fixtures.h"
#include "status/status_render.h"

namespace vig {
namespace {

using status::HeadParse;
using State = HeadParse::State;

// A row's status is compared only when it expects kRefused, and its path and query only when it
// expects kComplete. The zeros and empty strings in the other rows are filler and check nothing.
TEST(HttpHead, ReadsGoodHeadsAndRefusesBadOnes) {
    // The loop bound is inclusive, so this head has kMaxHeaderLines + 1 header lines, the smallest
    // count that must be refused. Building it from the constant keeps the row on the boundary when
    // the limit changes.
    const std::string many_headers = [] {
        std::string s = "GET / HTTP/1.1\r\n";
        for (std::size_t i = 0; i <= status::kMaxHeaderLines; ++i) {
            s += "X-" + std::to_string(i) + ": v\r\n";
        }
        return s + "\r\n";
    }();
    // Exactly kMaxHeaderLines lines, the largest head that must still parse. Together with
    // many_headers it shows that the limit itself is allowed and one more is not.
    const std::string just_enough_headers = [] {
        std::string s = "GET / HTTP/1.1\r\n";
        for (std::size_t i = 0; i < status::kMaxHeaderLines; ++i) {
            s += "X-" + std::to_string(i) + ": v\r\n";
        }
        return s + "\r\n";
    }();
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        int status;  // kRefused
        const char* path;
        const char* query;
    };
    // kIncomplete means that more bytes could still make a good head. The two huge rows never
    // reach a blank line and are refused all the same, so size is judged while the head is still
    // arriving: 414 when the target is too long, 431 when the headers are. The binary row passes
    // its length of 9 because the bytes hold zeros, and a string built from a plain literal would
    // stop at the first one.
    const Case cases[] = {
        {"plain GET", "GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n", State::kComplete, 0, "/metrics",
         ""},
        {"LF line ends", "GET / HTTP/1.0\n\n", State::kComplete, 0, "/", ""},
        {"query", "HEAD /api/status?token=ab%20c&x=1 HTTP/1.1\r\n\r\n", State::kComplete, 0,
         "/api/status", "token=ab%20c&x=1"},
        {"nothing yet", "", State::kIncomplete, 0, "", ""},
        {"half a request line", "GET /met", State::kIncomplete, 0, "", ""},
        {"head not ended", "GET / HTTP/1.1\r\nHost: a\r\n", State::kIncomplete, 0, "", ""},
        {"fifty headers", just_enough_headers, State::kComplete, 0, "/", ""},
        {"too many headers", many_headers, State::kRefused, 431, "", ""},
        {"huge header", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), State::kRefused, 431, "",
         ""},
        {"huge target", "GET /" + std::string(9000, 'a'), State::kRefused, 414, "", ""},
        {"binary rubbish", std::string("\x16\x03\x01\x02\x00\x01\x00\r\n", 9), State::kRefused, 400,
         "", ""},
        {"no version", "GET /\r\n\r\n", State::kRefused, 400, "", ""},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", State::kRefused, 400, "", ""},
        {"target not a path", "GET http://x/ HTTP/1.1\r\n\r\n", State::kRefused, 400, "", ""},
        {"control byte in target", "GET /a\x01 HTTP/1.1\r\n\r\n", State::kRefused, 400, "", ""},
        {"lower-case version", "GET / http/1.1\r\n\r\n", State::kRefused, 400, "", ""},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", State::kRefused, 505, "", ""},
        {"bad method characters", "G(T / HTTP/1.1\r\n\r\n", State::kRefused, 400, "", ""},
        {"header without colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", State::kRefused, 400, "", ""},
        {"space before colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", State::kRefused, 400, "", ""},
        {"folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", State::kRefused, 400, "", ""},
        {"control byte in value", "GET / HTTP/1.1\r\nX: a\x02\r\n\r\n", State::kRefused, 400, "",
         ""},
        {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHOST: b\r\n\r\n", State::kRefused, 400, "", ""},
    };
    for (const Case& c : cases) {
        // Names the row in any failure below, since the loop runs on after a failed EXPECT.
        SCOPED_TRACE(c.name);
        const HeadParse p = status::ParseRequestHead(c.bytes);
        EXPECT_EQ(p.state, c.state);
        // The status says which answer the refusal turns into, so it is compared as strictly as
        // the state.
        if (c.state == State::kRefused) {
            EXPECT_EQ(p.status, c.status);
        }
        if (c.state == State::kComplete) {
            EXPECT_EQ(p.request.path, c.path);
            EXPECT_EQ(p.request.query, c.query);
        }
    }
}

TEST(HttpHead, KeepsHeaderNamesInLowerCaseAndValuesTrimmed) {
    // The input goes on past the blank line. Those bytes must neither spoil the head nor end up in
    // a header value.
    const HeadParse p = status::ParseRequestHead(
        "GET / HTTP/1.1\r\nHost: rig\r\nAUTHORIZATION:  Bearer abc \t\r\n\r\nignored body");
    // The lookups below mean nothing unless the head was complete, so the test stops here if it
    // was not.
    ASSERT_EQ(p.state, State::kComplete);
    // Header returns a pointer that is null for an absent header. This must be an ASSERT because
    // the next line dereferences it.
    ASSERT_NE(p.request.Header("authorization"), nullptr);
    // The two spaces before the value and the space and tab after it are gone, while the single
    // space inside it stays.
    EXPECT_EQ(*p.request.Header("authorization"), "Bearer abc");
    // Names are folded when the head is parsed, not when they are looked up. A caller has to ask
    // in lower case, or it finds nothing even though the header was sent.
    EXPECT_EQ(p.request.Header("Authorization"), nullptr);
    EXPECT_EQ(*p.request.Header("host"), "rig");
}

// The status line and the named header of an answer on the wire.
struct Wire {
    // Without its closing CR LF.
    std::string status_line;
    // Whatever follows the first blank line, and empty when there is none.
    std::string body;
    // The whole serialized answer, so that a test can search head and body at once.
    std::string text;
};

// Takes one request through parsing, Respond and Serialize without a socket, then cuts the text
// into a Wire. The count behind snapshots is only added to, never reset, so the caller sets it to
// zero first and may let it run over several requests.
Wire Ask(const std::string& head, const status::Access& access, int* snapshots) {
    const HeadParse p = status::ParseRequestHead(head);
    // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns a Wire. A head that fails to parse is reported and then still passed
    // on.
    EXPECT_EQ(p.state, State::kComplete) << head;
    // The rig's state is handed over as a callback, not as a value, so the tests can see whether
    // Respond asked for it at all.
    const status::HttpResponse r = status::Respond(p.request, access, [snapshots] {
        // The lambda copies the pointer, so the increment reaches the caller's own counter.
        ++*snapshots;
        return statustest::GoodRig();
    });
    Wire w;
    // True leaves the body out. Respond has already built the full answer by then, so HEAD differs
    // from GET only in this last step.
    w.text = r.Serialize(p.request.method == "HEAD");
    w.status_line = w.text.substr(0, w.text.find("\r\n"));
    // The search finds the start of the four bytes CR LF CR LF, hence the + 4. With the match at
    // offset 80 the body starts at 84.
    const std::size_t end = w.text.find("\r\n\r\n");
    w.body = end == std::string::npos ? "" : w.text.substr(end + 4);
    return w;
}

TEST(HttpRespond, RoutesMethodsAndTokens) {
    // Sixteen characters. The rows below vary it by one: same length with another last character,
    // fifteen characters, and seventeen.
    const std::string token = "0123456789abcdef";
    struct Case {
        const char* name;
        std::string head;
        std::string token;  // the listener's; empty on the loopback
        const char* status_line;
        const char* has;  // in the head or body
        // Whether the rig's state is fetched, which only the JSON and metrics routes do. The page
        // and the refusals must leave it alone.
        bool reads_status;
    };
    // The rows also fix the order of checks: with a token required, an unknown path gets 401 and
    // not 404, so the answer does not tell which paths exist. Paths are compared as sent, so
    // /%6detrics is not /metrics although %6d is m. The query token is decoded, so
    // 0123456789%61bcdef matches because %61 is a, while a cut-off escape gets 401. The scheme
    // name may be in any case, but Basic is refused even with the right text after it.
    const Case cases[] = {
        {"page", "GET / HTTP/1.1\r\n\r\n", "", "HTTP/1.1 200 OK", "<!DOCTYPE html>", false},
        {"json", "GET /api/status HTTP/1.1\r\n\r\n", "", "HTTP/1.1 200 OK",
         "Content-Type: application/json", true},
        {"metrics", "GET /metrics HTTP/1.0\r\n\r\n", "", "HTTP/1.1 200 OK",
         "Content-Type: text/plain; version=0.0.4", true},
        {"unknown path", "GET /metrics/ HTTP/1.1\r\n\r\n", "", "HTTP/1.1 404 Not Found", "404",
         false},
        {"path outside the routes", "GET /../../etc/passwd HTTP/1.1\r\n\r\n", "",
         "HTTP/1.1 404 Not Found", "404", false},
        {"encoded route is another path", "GET /%6detrics HTTP/1.1\r\n\r\n", "",
         "HTTP/1.1 404 Not Found", "404", false},
        {"POST", "POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "",
         "HTTP/1.1 405 Method Not Allowed", "Allow: GET, HEAD", false},
        {"lower-case get", "get / HTTP/1.1\r\n\r\n", "", "HTTP/1.1 405 Method Not Allowed",
         "Allow: GET, HEAD", false},
        {"a body", "GET /metrics HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "",
         "HTTP/1.1 413 Content Too Large", "413", false},
        {"chunked body", "GET /metrics HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "",
         "HTTP/1.1 413 Content Too Large", "413", false},
        {"no token off the loopback", "GET /metrics HTTP/1.1\r\n\r\n", token,
         "HTTP/1.1 401 Unauthorized", "WWW-Authenticate: Bearer", false},
        {"no token, unknown path", "GET /nothing HTTP/1.1\r\n\r\n", token,
         "HTTP/1.1 401 Unauthorized", "401", false},
        {"no token, the page", "GET / HTTP/1.1\r\n\r\n", token, "HTTP/1.1 401 Unauthorized", "401",
         false},
        {"wrong token", "GET /metrics HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdeX\r\n\r\n",
         token, "HTTP/1.1 401 Unauthorized", "401", false},
        {"token's prefix", "GET /metrics HTTP/1.1\r\nAuthorization: Bearer 0123456789abcde\r\n\r\n",
         token, "HTTP/1.1 401 Unauthorized", "401", false},
        {"token and more",
         "GET /metrics HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdef0\r\n\r\n", token,
         "HTTP/1.1 401 Unauthorized", "401", false},
        {"token as basic", "GET /metrics HTTP/1.1\r\nAuthorization: Basic 0123456789abcdef\r\n\r\n",
         token, "HTTP/1.1 401 Unauthorized", "401", false},
        {"bearer token", "GET /metrics HTTP/1.1\r\nAuthorization: bearer 0123456789abcdef\r\n\r\n",
         token, "HTTP/1.1 200 OK", "vigsystem4_link_open 1", true},
        {"query token", "GET /api/status?x=1&token=0123456789abcdef HTTP/1.1\r\n\r\n", token,
         "HTTP/1.1 200 OK", "\"schema_version\":1", true},
        {"query token escaped", "GET /?token=0123456789%61bcdef HTTP/1.1\r\n\r\n", token,
         "HTTP/1.1 200 OK", "<!DOCTYPE html>", false},
        {"broken escape", "GET /?token=0123456789abcde%6 HTTP/1.1\r\n\r\n", token,
         "HTTP/1.1 401 Unauthorized", "401", false},
        {"token in another key", "GET /?xtoken=0123456789abcdef HTTP/1.1\r\n\r\n", token,
         "HTTP/1.1 401 Unauthorized", "401", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int snapshots = 0;
        // An empty token means that none is asked for. No host names are given here either, and
        // requests without a Host header are still answered.
        const Wire w = Ask(c.head, status::Access{c.token}, &snapshots);
        EXPECT_EQ(w.status_line, c.status_line);
        EXPECT_NE(w.text.find(c.has), std::string::npos) << w.text.substr(0, 600);
        EXPECT_NE(w.text.find("\r\nConnection: close\r\n"), std::string::npos);
        // The length must equal the bytes that really follow the blank line. The line ends on both
        // sides pin the whole header, so that 12 cannot pass for 120.
        EXPECT_NE(w.text.find("\r\nContent-Length: " + std::to_string(w.body.size()) + "\r\n"),
                  std::string::npos);
        // Exactly one fetch for a status route, so one answer is never put together from two
        // different states.
        EXPECT_EQ(snapshots, c.reads_status ? 1 : 0);
    }
}

// Whoever opens the page without the token is told where the rig keeps it, and nothing of the
// token itself.
TEST(HttpRespond, RefusalWithoutTheTokenNamesItsFile) {
    const std::string token = "0123456789abcdef";
    status::Access access{token};
    // Only the path is given to Access here. The refusal names the file, and nothing in this test
    // creates or reads it.
    access.token_file = "/home/lab/rig-1/VIGSystem4 Token.txt";
    // Shared by both requests, so the check after the loop covers the two together.
    int snapshots = 0;
    // A missing token and a wrong one must lead to the same help text.
    for (const char* head :
         {"GET / HTTP/1.1\r\n\r\n", "GET /metrics?token=wrong HTTP/1.1\r\n\r\n"}) {
        SCOPED_TRACE(head);
        const Wire w = Ask(head, access, &snapshots);
        EXPECT_EQ(w.status_line, "HTTP/1.1 401 Unauthorized");
        EXPECT_NE(w.body.find("\"/home/lab/rig-1/VIGSystem4 Token.txt\" on the rig"),
                  std::string::npos)
            << w.body;
        // TOKEN is literal text in the answer that shows where the real token goes.
        EXPECT_NE(w.body.find("?token=TOKEN"), std::string::npos) << w.body;
        // Searches the head as well as the body, so the token may not slip out in a header either.
        EXPECT_EQ(w.text.find(token), std::string::npos) << w.text;
    }
    EXPECT_EQ(snapshots, 0);
}

// A page of another site whose name resolves here sends its own name as Host: only the server's
// names are answered, however written, and anything else gets 421 before the token or the method
// is looked at.
TEST(HttpRespond, AnswersOnlyRequestsThatNameTheServer) {
    const std::string token = "0123456789abcdef";
    // Rig-7 has a capital on purpose: a row below asks for rig-7, so given names are matched
    // without regard to case too.
    const std::vector<std::string> more = {"rig-host", "Rig-7", "status.lab.example"};
    // The listen address decides what is accepted besides the given names. A loopback address also
    // brings localhost and lets a missing Host pass.
    const status::HostNames loopback = status::NamesOf("127.0.0.1", 8464, more);
    const status::HostNames v6_loopback = status::NamesOf("::1", 8464, {});
    // An IPv4 loopback address written in IPv6 form has to count as loopback, or clients that send
    // no Host would be refused on it.
    const status::HostNames mapped_loopback = status::NamesOf("::ffff:127.0.0.1", 8464, {});
    // Listening on every address, the server cannot list its own, so any literal address is
    // accepted as Host. A name must still be a known one.
    const status::HostNames everywhere = status::NamesOf("0.0.0.0", 8464, {"rig-host"});
    const status::HostNames v6_everywhere = status::NamesOf("::", 8464, {});
    const status::HostNames one_address = status::NamesOf("192.168.1.20", 8464, {});
    // Ends in its own CR LF, so it can follow a Host line or stand alone as the only header.
    const std::string with_token = "Authorization: Bearer " + token + "\r\n";
    struct Case {
        const char* name;
        std::string head;  // after the request line
        const status::HostNames* hosts;
        std::string token;  // the listener's
        int status;
    };
    // Names must match whole, so localhost as a prefix or suffix of a longer name is foreign.
    // Ports are compared as numbers: 08464 equals 8464, 84640 does not, and a missing or empty
    // port passes. Addresses are compared by value, so [0:0:0::1] is [::1]. The order of checks
    // shows in the foreign rows: a valid token still gets 421, a missing one gets 421 and not 401,
    // and a POST gets 421 and not 405.
    const Case cases[] = {
        {"the listen address and port", "Host: 127.0.0.1:8464\r\n", &loopback, "", 200},
        {"localhost", "Host: localhost:8464\r\n", &loopback, "", 200},
        {"localhost in capitals, no port", "Host: LOCALHOST\r\n", &loopback, "", 200},
        {"IPv6 loopback", "Host: [::1]:8464\r\n", &loopback, "", 200},
        {"IPv6 loopback written long", "Host: [0:0:0::1]:8464\r\n", &loopback, "", 200},
        {"host name", "Host: rig-host:8464\r\n", &loopback, "", 200},
        {"host name in another case", "Host: RIG-Host\r\n", &loopback, "", 200},
        {"rig name", "Host: rig-7:8464\r\n", &loopback, "", 200},
        {"given name", "Host: status.lab.example:8464\r\n", &loopback, "", 200},
        {"given name fully qualified", "Host: status.lab.example.:8464\r\n", &loopback, "", 200},
        {"empty port", "Host: localhost:\r\n", &loopback, "", 200},
        {"port with a leading zero", "Host: localhost:08464\r\n", &loopback, "", 200},
        {"no Host on the loopback", "", &loopback, "", 200},
        {"empty Host on the loopback", "Host:\r\n", &loopback, "", 200},
        {"no Host on the IPv6 loopback", "", &v6_loopback, "", 200},
        {"no Host on the mapped loopback", "", &mapped_loopback, "", 200},
        {"foreign name", "Host: evil.example:8464\r\n", &loopback, "", 421},
        {"foreign name without port", "Host: evil.example\r\n", &loopback, "", 421},
        {"own name as a prefix", "Host: localhost.evil.example:8464\r\n", &loopback, "", 421},
        {"own address as a prefix", "Host: 127.0.0.1.nip.io:8464\r\n", &loopback, "", 421},
        {"own name as a suffix", "Host: evil-localhost:8464\r\n", &loopback, "", 421},
        {"another port", "Host: 127.0.0.1:8080\r\n", &loopback, "", 421},
        {"a longer port", "Host: localhost:84640\r\n", &loopback, "", 421},
        {"two ports", "Host: localhost:8464:8464\r\n", &loopback, "", 421},
        {"port not a number", "Host: localhost:http\r\n", &loopback, "", 421},
        {"unclosed bracket", "Host: [::1:8464\r\n", &loopback, "", 421},
        {"text after the bracket", "Host: [::1]x\r\n", &loopback, "", 421},
        {"another address on the loopback", "Host: 192.168.1.20:8464\r\n", &loopback, "", 421},
        {"foreign name, POST", "Host: evil.example\r\nContent-Length: 9\r\n", &loopback, "", 421},
        {"any address of the machine", "Host: 192.168.1.20:8464\r\n" + with_token, &everywhere,
         token, 200},
        {"any IPv6 address of the machine", "Host: [fe80::2]:8464\r\n" + with_token, &v6_everywhere,
         token, 200},
        {"host name, everywhere", "Host: rig-host:8464\r\n" + with_token, &everywhere, token, 200},
        {"foreign name with the token", "Host: evil.example:8464\r\n" + with_token, &everywhere,
         token, 421},
        {"foreign name without the token", "Host: evil.example:8464\r\n", &everywhere, token, 421},
        {"own name without the token", "Host: rig-host:8464\r\n", &everywhere, token, 401},
        {"no Host off the loopback", with_token, &everywhere, token, 421},
        {"the one address", "Host: 192.168.1.20:8464\r\n" + with_token, &one_address, token, 200},
        {"another address", "Host: 10.0.0.1:8464\r\n" + with_token, &one_address, token, 421},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int snapshots = 0;
        // The method comes from the row's name, so renaming the POST row would quietly turn it
        // into a GET.
        const bool post = std::string(c.name).find("POST") != std::string::npos;
        const Wire w =
            Ask(std::string(post ? "POST" : "GET") + " /api/status HTTP/1.1\r\n" + c.head + "\r\n",
                status::Access(c.token, *c.hosts), &snapshots);
        // Twelve characters are the nine of "HTTP/1.1 " and the three digits of the status; the
        // reason phrase is left out.
        EXPECT_EQ(w.status_line.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
        EXPECT_EQ(snapshots, c.status == 200 ? 1 : 0);
        if (c.status == 421) {
            // One line that says why, and nothing of the rig.
            EXPECT_EQ(w.body.rfind("421 Misdirected Request: ", 0), 0U) << w.body;
            // The first line feed being the last character proves that there is exactly one line.
            EXPECT_EQ(w.body.find('\n'), w.body.size() - 1) << w.body;
        }
    }
}

// MisdirectedWhy returns an empty string for a request that may be answered, and otherwise the
// reason that goes to the client.
TEST(HttpRespond, AMisdirectedRequestIsToldWhy) {
    const status::HostNames names = status::NamesOf("127.0.0.1", 8464, {});
    struct Case {
        const char* host;
        const char* says;
    };
    // The name is judged apart from the port: localhost:80 has a good name, so the reason speaks
    // of the port. The accented letter is two bytes in UTF-8 and each becomes a question mark,
    // which keeps the answer plain ASCII.
    const Case cases[] = {
        {"evil.example:8464", "'evil.example' is not a name of this server"},
        {"localhost:80", "port 80 is not the port this server listens on (8464)"},
        {"ev\xC3\xAFl.example", "'ev??l.example'"},
        {"[::1", "is not a host name"},
    };
    for (const Case& c : cases) {
        // MisdirectedWhy takes a pointer to a string, with null standing for a request without
        // Host, so the literal needs an object to point at.
        const std::string host = c.host;
        const std::string why = status::MisdirectedWhy(&host, names);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.host << ": " << why;
    }
    // Off the loopback a request must name the server.
    EXPECT_NE(status::MisdirectedWhy(nullptr, status::NamesOf("0.0.0.0", 8464, {})), "");
    // The same null is accepted for a loopback listener.
    EXPECT_EQ(status::MisdirectedWhy(nullptr, names), "");
}

TEST(HttpRespond, HeadGetsTheHeadOfGetWithoutTheBody) {
    // The last path has no route, so the rule is checked on a 404 as well.
    for (const char* path : {"/", "/api/status", "/metrics", "/none"}) {
        SCOPED_TRACE(path);
        int snapshots = 0;
        const Wire get =
            Ask(std::string("GET ") + path + " HTTP/1.1\r\n\r\n", status::Access{}, &snapshots);
        const Wire head =
            Ask(std::string("HEAD ") + path + " HTTP/1.1\r\n\r\n", status::Access{}, &snapshots);
        // Without this, two empty bodies would let the comparison below pass and prove nothing.
        EXPECT_FALSE(get.body.empty());
        EXPECT_EQ(head.body, "");
        // Cutting the body off the GET answer leaves its head. HEAD must match it byte for byte,
        // so its Content-Length is still the size of the body that GET would send.
        EXPECT_EQ(head.text, get.text.substr(0, get.text.size() - get.body.size()));
    }
}

TEST(HttpRespond, RefusalsSayWhy) {
    // The four statuses that ParseRequestHead refuses with in the first test.
    for (const int status : {400, 414, 431, 505}) {
        const std::string text = status::Refusal(status).Serialize(false);
        EXPECT_EQ(text.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0), 0U) << text;
        // Each status needs a reason phrase of its own, not a general "Error".
        EXPECT_EQ(text.find("HTTP/1.1 " + std::to_string(status) + " Error"), std::string::npos);
    }
}

TEST(HttpRespond, SameSecretComparesWholeTexts) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The differences sit in the first character, in the last one and in the length either way
    // round, so neither a prefix nor a partial match counts as the same.
    const Case cases[] = {{"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
                          {"ab", "abc", false}, {"", "", true},        {"", "a", false},
                          {"xbc", "abc", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(status::SameSecret(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

}  // namespace
}  // namespace vig
