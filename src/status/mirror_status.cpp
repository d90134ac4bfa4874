/*
 * Turns the mirror's key=value text into a MirrorSnapshot, and that into a sentence and a warning
 * flag. Parsing fills in only what the text holds, and SetMirrorAges then derives the age from the
 * caller's Unix time. MirrorSummary and MirrorNeedsAttention look at that age and not at the time
 * stamp, so until SetMirrorAges has run even a good mirror reads as "Not mirrored yet".
 */
#include "status/mirror_status.h"

#include <algorithm>
#include <charconv>

namespace vig::status {

namespace {

template <typename Int>
std::optional<Int> Number(std::string_view text) {
    // The whole text must be the number: "42x", " 42", an empty text or a value too large for Int
    // gives nullopt.
    Int value{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "42 s", "4 min", "2 h 5 min", "3 d 4 h": as precise as a person reading an age needs.
std::string Duration(double seconds) {
    // Fractions are dropped: 7500.9 becomes 7500, so h = 2 and m = 125 % 60 = 5, "2 h 5 min".
    const auto s = static_cast<std::int64_t>(std::max(seconds, 0.0));
    const std::int64_t d = s / 86400, h = s / 3600 % 24, m = s / 60 % 60;
    if (d > 0) return std::to_string(d) + " d " + std::to_string(h) + " h";
    if (h > 0) return std::to_string(h) + " h " + std::to_string(m) + " min";
    if (m > 0) return std::to_string(m) + " min";
    return std::to_string(s) + " s";
}

}  // namespace

MirrorSnapshot ParseMirrorStatus(std::string_view text) {
    MirrorSnapshot m;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        // Only the first '=' splits, so a value may hold more of them. When a key comes twice, the
        // later line wins.
        const std::string_view value = line.substr(eq + 1);
        if (key == "destination") {
            m.destination = value;
        } else if (key == "last_success") {
            m.last_success = Number<std::int64_t>(value);
        } else if (key == "last_success_bytes") {
            m.last_success_bytes = Number<std::uint64_t>(value);
        } else if (key == "last_failure") {
            m.last_failure = Number<std::int64_t>(value);
        } else if (key == "last_failure_reason") {
            m.last_failure_reason = value;
        } else if (key == "failures_in_a_row") {
            // An unreadable count becomes 0, while an unreadable time or size above becomes empty.
            m.failures_in_a_row = Number<std::uint64_t>(value).value_or(0);
        } else if (key == "failures_total") {
            m.failures_total = Number<std::uint64_t>(value).value_or(0);
        }
    }
    return m;
}

void SetMirrorAges(MirrorSnapshot& m, std::int64_t now_unix) {
    // A clock set back makes a success look as if from the future: it is then just done.
    if (m.last_success) {
        m.last_success_age_seconds =
            static_cast<double>(std::max<std::int64_t>(now_unix - *m.last_success, 0));
    } else {
        // Clears an age left from an earlier call on the same snapshot.
        m.last_success_age_seconds.reset();
    }
}

std::string MirrorSummary(const MirrorSnapshot& m) {
    const std::string to = m.destination.empty() ? "" : " to " + m.destination;
    std::string out = m.last_success_age_seconds
                          ? "Mirrored " + Duration(*m.last_success_age_seconds) + " ago" + to
                          : "Not mirrored yet" + to;
    if (m.failures_in_a_row > 0) {
        out += m.failures_in_a_row == 1
                   ? "; the last run failed"
                   : "; the last " + std::to_string(m.failures_in_a_row) + " runs failed";
        if (!m.last_failure_reason.empty()) out += ": " + m.last_failure_reason;
    }
    return out;
}

bool MirrorNeedsAttention(const MirrorSnapshot& m) {
    // An age of exactly 3600 s is still fine.
    return m.failures_in_a_row > 0 ||
           (m.last_success_age_seconds && *m.last_success_age_seconds > 3600);
}

}  // namespace vig::status
