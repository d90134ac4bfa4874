// libFuzzer target: any bytes a client may send to the status server, and any text from outside in
// the status. The head is read or refused with a known status, every answer is well framed, and
// the JSON and the metrics stay valid UTF-8 whatever the names hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "status/http_request.h"
#include "status/status_render.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if ((b & 0xF8) == 0xF8 || (b & 0xC0) == 0x80 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

void CheckFramed(const vig::status::HttpResponse& r, bool head_only) {
    const std::string text = r.Serialize(head_only);
    Check(text.rfind("HTTP/1.1 ", 0) == 0);
    const std::size_t end = text.find("\r\n\r\n");
    Check(end != std::string::npos);
    Check(text.find("Content-Length: " + std::to_string(r.body.size()) + "\r\n") < end);
    Check(text.size() == end + 4 + (head_only ? 0 : r.body.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vig::status::HeadParse p = vig::status::ParseRequestHead(bytes);
    using State = vig::status::HeadParse::State;
    if (p.state == State::kIncomplete) {
        Check(size < vig::status::kMaxHeadBytes);
    } else if (p.state == State::kRefused) {
        Check(p.status == 400 || p.status == 414 || p.status == 431 || p.status == 505);
        CheckFramed(vig::status::Refusal(p.status), false);
    } else {
        Check(p.request.headers.size() <= vig::status::kMaxHeaderLines);
        Check(!p.request.path.empty() && p.request.path[0] == '/');
        const std::string text(bytes);
        const auto r = vig::status::Respond(p.request, vig::status::Access{"secret"}, [&text] {
            vig::status::StatusSnapshot s;
            s.rig_name = text;
            s.fault_log_tail = {{text, vig::status::LogKind::kFault}};
            return s;
        });
        Check(r.status == 200 || r.status == 401 || r.status == 404 || r.status == 405 ||
              r.status == 413 || r.status == 421);
        CheckFramed(r, p.request.method == "HEAD");
    }
    // The same bytes as names from outside.
    vig::status::StatusSnapshot s;
    s.rig_name = std::string(bytes);
    s.port_name = std::string(bytes);
    Check(ValidUtf8(vig::status::RenderStatusJson(s)));
    Check(ValidUtf8(vig::status::RenderMetrics(s)));
    return 0;
}
