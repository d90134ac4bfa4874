// The system's words for an error code of the file layer ("No space left on device"), for the log
// and the reading report to say why a file could not be written.
#pragma once

#include <cstring>
#include <string>

namespace vig {

// Empty for 0 (no reason known).
inline std::string SystemReason(int code) {
    if (code == 0) return {};
    const char* text = std::strerror(code);
    return text != nullptr ? std::string(text) : "error " + std::to_string(code);
}

// "File write error: Read-only file system", or the text alone when no reason is known.
inline std::string WithReason(const std::string& text, int code) {
    const std::string reason = SystemReason(code);
    return reason.empty() ? text : text + ": " + reason;
}

}  // namespace vig
