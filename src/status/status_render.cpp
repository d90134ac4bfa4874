/*
 * Turns one StatusSnapshot into two texts: the JSON that the status page polls and the metrics
 * text that a monitoring server scrapes. Both renderers only read the snapshot and append to a
 * string, so the two outputs agree when they are given the same one. Free text such as rig names
 * and log entries passes through a shared UTF-8 filter, with an escape rule for each format on
 * top. The formats treat an unknown value differently: JSON writes null, while the metrics leave
 * the sample out or, for some ages, put the uptime in its place. The name functions turn codes and
 * enumerators into the fixed words that both outputs use.
 */
#include "status/status_render.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "status/mirror_status.h"

namespace vig::status {

namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one (a stray
// byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t Utf8Length(std::string_view s) {
    // The first byte is read without a check, so `s` must not be empty; AppendUtf8 calls this only
    // while bytes are left.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    // The high bits of the lead byte give the length, and its low bits start the code point. `min`
    // is the smallest code point that needs this length; it serves to find overlong forms once the
    // whole value is known.
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) with no lead before it and the bytes 0xF8 to 0xFF end
        // here.
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 and
        // then to 0x20AC, the euro sign.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Three examples that fail here: C0 AF gives 0x2F, below the 0x80 a two-byte form needs; ED A0
    // 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000, beyond the last code point.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// U+FFFD, the replacement character, in its three UTF-8 bytes.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Appends `text` as valid UTF-8, escaping each ASCII byte with `escape` (which appends it).
template <typename Escape>
void AppendUtf8(std::string& out, std::string_view text, Escape escape) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = Utf8Length(text.substr(i));
        // Only one byte is skipped, so that valid text right after a bad byte is kept. A sequence
        // cut short therefore gives one replacement for each byte left of it: E2 82 at the end of
        // the text becomes two.
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else if (n == 1) {
            escape(out, text[i]);
            ++i;
        } else {
            // Longer sequences are copied whole and never reach `escape`, which can thus count on
            // a char from 0 to 0x7F.
            out.append(text.substr(i, n));
            i += n;
        }
    }
}

// Gives the shortest decimal text that reads back as the same double, with a point whatever the
// locale. The spellings of NaN and the infinities are those of the metrics format and are not
// valid JSON, so JSON code goes through JsonNumber. The shortest form needs at most 24 characters,
// so the buffer cannot run out and the error code is not looked at.
std::string Number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The longest 64-bit value, signed or not, takes 20 characters, so 32 are enough. to_chars writes
// no terminating NUL, hence the string is built from the pointer range.
template <typename Int>
std::string Integer(Int v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// JSON has no NaN or infinity: such a value is unknown.
std::string JsonNumber(double v) {
    return std::isfinite(v) ? Number(v) : "null";
}

// An empty optional becomes null, while a zero that is present is written as 0, so a reader can
// tell unknown from none. A floating-point value that is not finite becomes null too.
template <typename T>
std::string JsonOptional(const std::optional<T>& v) {
    if (!v) return "null";
    if constexpr (std::is_floating_point_v<T>) {
        return JsonNumber(*v);
    } else {
        return Integer(*v);
    }
}

// The text of a metrics page, one family at a time: a family with no sample is left out whole.
class Metrics {
  public:
    // Only remembers the family; Sample writes the header with the first value. The views are kept
    // and not copied, so the three texts must live until the family's last sample; the callers
    // here pass literals.
    void Family(std::string_view name, std::string_view type, std::string_view help) {
        name_ = name;
        type_ = type;
        help_ = help;
        announced_ = false;
    }
    // The overloads turn each value type into text and meet in the string one. A plain int
    // converts equally well to all three number types and would be ambiguous, which is why callers
    // wrap such values in std::int64_t.
    void Sample(std::string_view labels, double value) { Sample(labels, Number(value)); }
    void Sample(std::string_view labels, std::uint64_t value) { Sample(labels, Integer(value)); }
    void Sample(std::string_view labels, std::int64_t value) { Sample(labels, Integer(value)); }
    void Sample(std::string_view labels, const std::string& value) {
        // The two header lines go out once per family, before its first sample. All samples of a
        // family must follow in one run before the next call of Family, as the metrics format
        // wants them grouped.
        if (!announced_) {
            // HELP texts are the program's own: no backslash or line break to escape.
            out_ += "# HELP ";
            out_ += name_;
            out_ += ' ';
            out_ += help_;
            out_ += "\n# TYPE ";
            out_ += name_;
            out_ += ' ';
            out_ += type_;
            out_ += '\n';
            announced_ = true;
        }
        out_ += name_;
        // The labels arrive as finished name="value" pairs joined by commas, with the values
        // already escaped; only the braces are added here. Without labels the braces are left out.
        if (!labels.empty()) {
            out_ += '{';
            out_ += labels;
            out_ += '}';
        }
        out_ += ' ';
        out_ += value;
        out_ += '\n';
    }
    // Moves the text out, so this is the last call on the object.
    std::string Take() { return std::move(out_); }

  private:
    std::string out_;
    std::string_view name_, type_, help_;
    bool announced_ = false;
};

// Writes its own quotes around the number, which has nothing to escape. Free text goes through
// LabelValue instead, which brings its quotes along.
std::string MonitorLabel(int address) {
    return "monitor=\"" + Integer(address) + "\"";
}

}  // namespace

// The code is a plain int and not an enumeration, so a value outside the four cases has to give a
// text as well.
std::string_view StatusCodeName(int code) {
    switch (code) {
        case kStatusNotJudged:
            return "not judged";
        case kStatusAnswered:
            return "answered";
        case kStatusUnitSilent:
            return "unit silent";
        case kStatusNoAnswer:
            return "no answer";
        default:
            return "unknown";
    }
}

// These words are an interface: they are the JSON's "state", the value of the metrics' state
// label, and the cases and CSS classes of the status page. The switch has no default, so that a
// compiler that checks enumerations can warn when a new state has no name; the return after it
// catches a value that is no enumerator.
std::string_view MonitorStateName(MonitorState state) {
    switch (state) {
        case MonitorState::kAnswering:
            return "answering";
        case MonitorState::kMissedPasses:
            return "missed_passes";
        case MonitorState::kSilent:
            return "silent";
        case MonitorState::kNeverAnswered:
            return "never_answered";
    }
    return "unknown";
}

// The words appear as "kind" in the JSON and as the fault label in the metrics, where alert rules
// may match on them. The page shows the fault's text instead of this word.
std::string_view RigFaultName(RigFaultKind kind) {
    switch (kind) {
        case RigFaultKind::kLinkClosed:
            return "link_closed";
        case RigFaultKind::kFilesWaiting:
            return "files_waiting";
        case RigFaultKind::kFolderReadOnly:
            return "folder_read_only";
        case RigFaultKind::kDiskFull:
            return "disk_full";
        case RigFaultKind::kLowSpace:
            return "low_space";
        case RigFaultKind::kClockStepped:
            return "clock_stepped";
    }
    return "unknown";
}

// The status page uses the word as the CSS class of the log line, which gives the line its color.
std::string_view LogKindName(LogKind kind) {
    switch (kind) {
        case LogKind::kRoutine:
            return "routine";
        case LogKind::kFault:
            return "fault";
        case LogKind::kCleared:
            return "cleared";
    }
    return "unknown";
}

// Returns the text with its surrounding quotes, so callers add none. Broken UTF-8 in the input
// comes out as replacement characters, which keeps the whole JSON document decodable whatever a
// log entry or a device name contains.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    AppendUtf8(out, text, [](std::string& o, char c) {
        switch (c) {
            case '"':
                o += "\\\"";
                break;
            case '\\':
                o += "\\\\";
                break;
            case '\n':
                o += "\\n";
                break;
            case '\r':
                o += "\\r";
                break;
            case '\t':
                o += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    o += buf;
                } else if (c == '<') {
                    // The JSON may be read by a page: no "</script>" can close anything.
                    o += "\\u003c";
                } else {
                    o += c;
                }
        }
    });
    out += '"';
    return out;
}

std::string LabelValue(std::string_view text) {
    std::string out = "\"";
    AppendUtf8(out, text, [](std::string& o, char c) {
        if (c == '\\') {
            o += "\\\\";
        } else if (c == '"') {
            o += "\\\"";
        } else if (c == '\n') {
            o += "\\n";
        } else {
            o += c;
        }
    });
    out += '"';
    return out;
}

// Writes the document by hand in a fixed order, with the commas inside the literals; only the
// loops have to decide whether a comma comes first. Keys are not dropped when a value is unknown,
// they carry null or an empty string instead, and the status page relies on finding them.
std::string RenderStatusJson(const StatusSnapshot& s) {
    std::string o;
    // A first guess to save reallocations, not a limit: ten monitors reserve 5024 bytes, and the
    // string grows if it needs more.
    o.reserve(1024 + s.monitors.size() * 400);
    o += "{\"schema_version\":" + Integer(kStatusSchemaVersion);
    o += ",\"rig\":" + JsonString(s.rig_name);
    o += ",\"version\":" + JsonString(s.version);
    o += ",\"uptime_seconds\":" + JsonNumber(s.uptime_seconds);
    o += ",\"link\":{\"open\":";
    o += s.link_open ? "true" : "false";
    o += ",\"port\":" + JsonString(s.port_name);
    o += ",\"device\":" + JsonString(s.port_device) + "}";
    o += ",\"range\":{\"min\":" + Integer(s.monitor_min) + ",\"max\":" + Integer(s.monitor_max) +
         "}";
    o += ",\"reading\":{\"index\":" + Integer(s.reading_index);
    o += ",\"stamp\":" + JsonString(s.reading_stamp);
    o += ",\"wall_time\":" + JsonOptional(s.reading_wall_time);
    o += ",\"age_seconds\":" + JsonOptional(s.reading_age_seconds);
    o += ",\"next_in_seconds\":" + Integer(s.seconds_to_next_reading);
    o += ",\"interval_seconds\":" + Integer(s.interval_seconds) + "}";
    o += ",\"monitors\":[";
    for (std::size_t i = 0; i < s.monitors.size(); ++i) {
        const MonitorSnapshot& m = s.monitors[i];
        if (i > 0) o += ',';
        o += "{\"address\":" + Integer(m.address);
        o += ",\"status\":" + Integer(m.status);
        o += ",\"status_text\":" + JsonString(StatusCodeName(m.status));
        o += ",\"seconds_since_answer\":" + JsonOptional(m.seconds_since_answer);
        o += ",\"counts\":[";
        // Tube 1 stands at index 0 of the array; the page adds one to the index for its headings
        // and tooltips.
        for (int t = 0; t < kTubes; ++t) {
            if (t > 0) o += ',';
            o += Integer(m.counts[t]);
        }
        o += "],\"crossings_total\":[";
        for (int t = 0; t < kTubes; ++t) {
            if (t > 0) o += ',';
            o += Integer(m.crossings_total[t]);
        }
        o += "],\"missed_passes\":" + Integer(m.missed_passes);
        o += ",\"write_buffer_bytes\":" + Integer(m.write_buffer_bytes);
        o += ",\"state\":" + JsonString(MonitorStateName(m.state));
        o += ",\"passes_missed_last_reading\":" + Integer(m.passes_missed_last_reading);
        o += ",\"silent_since\":" + JsonOptional(m.silent_since);
        o += ",\"last_crossing\":" + JsonOptional(m.last_crossing);
        o += ",\"crossing_silence_seconds\":" + JsonNumber(m.crossing_silence_seconds);
        // The start is the same for every monitor, but is repeated beside the counts so that each
        // history can be read alone. Entry i covers the hour from start + i * 3600, which is how
        // the page labels its bars.
        o += ",\"crossings_per_hour\":{\"start\":" + Integer(s.history_start) + ",\"counts\":[";
        for (std::size_t h = 0; h < m.crossings_per_hour.size(); ++h) {
            if (h > 0) o += ',';
            o += Integer(m.crossings_per_hour[h]);
        }
        o += "]}}";
    }
    o += "],\"counters\":{\"bad_frames\":" + Integer(s.bad_frames);
    o += ",\"unit_silences\":" + Integer(s.unit_silences);
    o += ",\"skipped_readings\":" + Integer(s.skipped_readings);
    o += ",\"faults_logged\":" + Integer(s.faults_logged) + "}";
    o += ",\"data_folder_free_bytes\":" + JsonOptional(s.data_folder_free_bytes);
    o += ",\"files_waiting\":" + JsonString(s.files_waiting);
    o += ",\"readings_waiting\":" + Integer(s.readings_waiting);
    // The limit goes along with the free bytes so that the page compares against the program's own
    // number and holds no copy of it.
    o += ",\"low_space_limit_bytes\":" + Integer(kLowSpaceBytes);
    o += ",\"faults\":[";
    // Only the faults in the snapshot are listed, and an empty array makes the page say that the
    // rig has no fault. The metrics differ here: they write a sample for every kind.
    for (std::size_t i = 0; i < s.faults.size(); ++i) {
        const RigFault& f = s.faults[i];
        if (i > 0) o += ',';
        o += "{\"kind\":" + JsonString(RigFaultName(f.kind));
        o += ",\"text\":" + JsonString(f.text);
        o += ",\"since\":" + Integer(f.since);
        o += ",\"for_seconds\":" + JsonNumber(f.for_seconds) + "}";
    }
    o += ']';
    o += ",\"mirror\":";
    // Null stands for no mirror status, which the page shows as "not set up" and not as an alarm.
    // With a mirror, the summary and the attention flag are worked out on this side, so the page
    // needs no rules of its own for them.
    if (s.mirror) {
        const MirrorSnapshot& m = *s.mirror;
        o += "{\"destination\":" + JsonString(m.destination);
        o += ",\"summary\":" + JsonString(MirrorSummary(m));
        o += ",\"attention\":";
        o += MirrorNeedsAttention(m) ? "true" : "false";
        o += ",\"last_success\":" + JsonOptional(m.last_success);
        o += ",\"last_success_age_seconds\":" + JsonOptional(m.last_success_age_seconds);
        o += ",\"last_success_bytes\":" + JsonOptional(m.last_success_bytes);
        o += ",\"last_failure\":" + JsonOptional(m.last_failure);
        o += ",\"last_failure_reason\":" + JsonString(m.last_failure_reason);
        o += ",\"failures_in_a_row\":" + Integer(m.failures_in_a_row);
        o += ",\"failures_total\":" + Integer(m.failures_total) + "}";
    } else {
        o += "null";
    }
    // The same entries are written twice in the same order: here as plain strings, and below under
    // "log" with their kind. The status page reads "log".
    o += ",\"fault_log\":[";
    for (std::size_t i = 0; i < s.fault_log_tail.size(); ++i) {
        if (i > 0) o += ',';
        o += JsonString(s.fault_log_tail[i].text);
    }
    o += "],\"log\":[";
    for (std::size_t i = 0; i < s.fault_log_tail.size(); ++i) {
        if (i > 0) o += ',';
        o += "{\"text\":" + JsonString(s.fault_log_tail[i].text);
        o += ",\"kind\":" + JsonString(LogKindName(s.fault_log_tail[i].kind)) + "}";
    }
    o += "]}\n";
    return o;
}

// Each family has its own loop over the monitors instead of one loop for all, because the samples
// of a family must stand together. A family without samples leaves no trace in the text, not even
// its header.
std::string RenderMetrics(const StatusSnapshot& s) {
    Metrics m;
    m.Family("vigsystem4_build_info", "gauge",
             "Always 1 while the program runs; its version and the rig's name as labels.");
    // The value is constant; the information is in the labels. Both are free text and so pass
    // through LabelValue.
    m.Sample("version=" + LabelValue(s.version) + ",rig_name=" + LabelValue(s.rig_name),
             std::int64_t{1});
    m.Family("vigsystem4_uptime_seconds", "gauge", "Seconds since the program started.");
    m.Sample("", s.uptime_seconds);
    m.Family("vigsystem4_link_open", "gauge",
             "1 while the port of the interface unit is open, else 0.");
    m.Sample("", std::int64_t{s.link_open ? 1 : 0});

    m.Family("vigsystem4_monitor_status", "gauge",
             "Status code of the monitor's last reading: 1 answered, 51 no answer, 50 the unit "
             "silent, 0 not judged yet.");
    for (const MonitorSnapshot& mon : s.monitors) {
        m.Sample(MonitorLabel(mon.address), std::int64_t{mon.status});
    }
    // A monitor that never answered has been silent since the start: an alert on this value
    // then fires for it as for one that stopped.
    m.Family("vigsystem4_monitor_silence_seconds", "gauge",
             "Seconds since the monitor last answered (since the start if it never did).");
    for (const MonitorSnapshot& mon : s.monitors) {
        // Example: a monitor that never answered has the value 600 ten minutes after the start,
        // where the JSON gives null.
        m.Sample(MonitorLabel(mon.address), mon.seconds_since_answer.value_or(s.uptime_seconds));
    }
    m.Family("vigsystem4_crossings_total", "counter", "Beam crossings per tube since the start.");
    for (const MonitorSnapshot& mon : s.monitors) {
        const std::string monitor = MonitorLabel(mon.address);
        for (int t = 0; t < kTubes; ++t) {
            // The label counts tubes from 1, the array from 0.
            m.Sample(monitor + ",tube=\"" + Integer(t + 1) + "\"", mon.crossings_total[t]);
        }
    }
    m.Family("vigsystem4_missed_passes_total", "counter",
             "Polling passes the monitor did not answer since the start.");
    for (const MonitorSnapshot& mon : s.monitors) {
        m.Sample(MonitorLabel(mon.address), mon.missed_passes);
    }
    m.Family("vigsystem4_write_buffer_bytes", "gauge",
             "Bytes of the monitor's data-file lines waiting to be written.");
    for (const MonitorSnapshot& mon : s.monitors) {
        m.Sample(MonitorLabel(mon.address), mon.write_buffer_bytes);
    }

    m.Family("vigsystem4_monitor_state", "gauge",
             "1 for the monitor's state now, 0 for the others: answering, missed_passes (in the "
             "last reading), silent (no answer for 10 s), never_answered (since the start).");
    for (const MonitorSnapshot& mon : s.monitors) {
        const std::string monitor = MonitorLabel(mon.address);
        // Writes a sample for each state, so a silent monitor has 1 for silent and 0 for the rest.
        // Without the zeros, the series of the state just left would end instead of dropping to 0.
        for (const MonitorState state : kMonitorStates) {
            m.Sample(monitor + ",state=\"" + std::string(MonitorStateName(state)) + "\"",
                     std::int64_t{state == mon.state ? 1 : 0});
        }
    }
    m.Family("vigsystem4_monitor_passes_missed_last_reading", "gauge",
             "Polling passes the monitor did not answer in the last reading.");
    for (const MonitorSnapshot& mon : s.monitors) {
        m.Sample(MonitorLabel(mon.address), mon.passes_missed_last_reading);
    }
    m.Family("vigsystem4_monitor_last_crossing_timestamp_seconds", "gauge",
             "Unix time of the last beam crossing in any tube of the monitor (absent before the "
             "first).");
    for (const MonitorSnapshot& mon : s.monitors) {
        // The sample is left out rather than written as 0, which would read as a crossing in 1970.
        // While no monitor has had a crossing, the whole family is missing.
        if (mon.last_crossing) m.Sample(MonitorLabel(mon.address), *mon.last_crossing);
    }
    // Since the start when there was none, as with the silence: still animals from the start
    // are as worth an alert as animals that stopped.
    m.Family("vigsystem4_monitor_crossing_silence_seconds", "gauge",
             "Seconds since any tube of the monitor last had a crossing (since the start if "
             "none).");
    for (const MonitorSnapshot& mon : s.monitors) {
        m.Sample(MonitorLabel(mon.address), mon.crossing_silence_seconds);
    }

    m.Family("vigsystem4_bad_frames_total", "counter", "Answer frames refused since the start.");
    m.Sample("", s.bad_frames);
    m.Family("vigsystem4_unit_silences_total", "counter",
             "Times the interface unit ended no polling pass in time, since the start.");
    m.Sample("", s.unit_silences);
    m.Family("vigsystem4_skipped_readings_total", "counter",
             "Readings that fell due but could not be taken, since the start.");
    m.Sample("", s.skipped_readings);
    m.Family("vigsystem4_faults_logged_total", "counter",
             "Entries written to the fault log since the start.");
    m.Sample("", s.faults_logged);

    m.Family("vigsystem4_readings_total", "counter", "Readings taken since the start.");
    m.Sample("", s.reading_index);
    m.Family("vigsystem4_last_reading_timestamp_seconds", "gauge",
             "Unix time of the last reading, as the computer's clock gave it.");
    if (s.reading_wall_time) m.Sample("", *s.reading_wall_time);
    // Before the first reading its age is the time since the start, for the same reason.
    m.Family("vigsystem4_last_reading_age_seconds", "gauge",
             "Seconds since the last reading (since the start before the first).");
    // The age goes on growing from the start when no reading is ever taken, so a rule on a high
    // age catches that case too. The timestamp above has no such substitute and is absent until a
    // reading has set it.
    m.Sample("", s.reading_age_seconds.value_or(s.uptime_seconds));
    m.Family("vigsystem4_next_reading_seconds", "gauge", "Seconds until the next reading.");
    m.Sample("", s.seconds_to_next_reading);
    m.Family("vigsystem4_reading_interval_seconds", "gauge", "The reading interval.");
    m.Sample("", s.interval_seconds);
    m.Family("vigsystem4_data_folder_free_bytes", "gauge",
             "Bytes free for the program on the disk of the data folder.");
    // Left out when the free space is unknown, since a 0 would look like a full disk.
    if (s.data_folder_free_bytes) m.Sample("", *s.data_folder_free_bytes);
    m.Family("vigsystem4_readings_waiting", "gauge",
             "Readings waiting for their data files (the most of any monitor; 0 when all are "
             "written).");
    m.Sample("", s.readings_waiting);
    // Every kind always, 0 when not active, so that a rule can tell "no fault" from "no data".
    m.Family("vigsystem4_rig_fault", "gauge", "1 while the fault of the rig is active, else 0.");
    for (const RigFaultKind kind : kRigFaultKinds) {
        bool active = false;
        // The snapshot lists active faults only, so a kind is active exactly when it is found in
        // the list.
        for (const RigFault& f : s.faults) active = active || f.kind == kind;
        m.Sample("fault=\"" + std::string(RigFaultName(kind)) + "\"", std::int64_t{active ? 1 : 0});
    }
    m.Family("vigsystem4_rig_fault_since_timestamp_seconds", "gauge",
             "Unix time the active fault of the rig began (absent while it is not active).");
    for (const RigFault& f : s.faults) {
        // Runs over the active faults and not over the kinds: the start of a fault that is not
        // active has no value to give.
        m.Sample("fault=\"" + std::string(RigFaultName(f.kind)) + "\"", f.since);
    }
    // Both only where a mirror is set up (its status file is there): a rig without one has
    // nothing to alert on.
    m.Family("vigsystem4_mirror_last_success_timestamp_seconds", "gauge",
             "Unix time of the last run of vigsystem4-mirror that copied everything.");
    if (s.mirror && s.mirror->last_success) m.Sample("", *s.mirror->last_success);
    m.Family("vigsystem4_mirror_failures_total", "counter",
             "Runs of vigsystem4-mirror that failed, as its status file counts them.");
    // Where a mirror is present the count is written even when it is 0, so a rule can see its
    // first rise.
    if (s.mirror) m.Sample("", s.mirror->failures_total);
    return m.Take();
}

}  // namespace vig::status
