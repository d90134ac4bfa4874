// The status of the rig as text for its readers: JSON for scripts and the page, Prometheus' text
// format for a monitoring server, and the page itself. Pure functions of a snapshot.
#pragma once

#include <string>
#include <string_view>

#include "status/status_snapshot.h"

namespace vig::status {

// The version of the JSON layout; it grows when a key changes meaning or goes away.
inline constexpr int kStatusSchemaVersion = 1;

std::string RenderStatusJson(const StatusSnapshot& s);
// Prometheus' text exposition format 0.0.4.
std::string RenderMetrics(const StatusSnapshot& s);
// One page with its style and script inside: labs are often offline.
std::string_view StatusPageHtml();

// A short name of a status code: "answered", "no answer", "unit silent", "not judged".
std::string_view StatusCodeName(int code);
// The names of the JSON and the metrics: "answering", "missed_passes", "silent",
// "never_answered"; "link_closed", "files_waiting", "folder_read_only", "disk_full", "low_space",
// "clock_stepped"; "routine", "fault", "cleared".
std::string_view MonitorStateName(MonitorState state);
std::string_view RigFaultName(RigFaultKind kind);
std::string_view LogKindName(LogKind kind);

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD: the fault log
// and the port's name come from outside and the reader must still get valid JSON.
std::string JsonString(std::string_view text);
// `text` as the value of a Prometheus label, quotes included, likewise made valid UTF-8.
std::string LabelValue(std::string_view text);

}  // namespace vig::status
