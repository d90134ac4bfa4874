// The status file that vigsystem4-mirror leaves in the rig's folder after each run, read for the
// status page, the JSON and the metrics: lines of key=value, written whole by the mirror (a
// temporary file renamed over it), so a reader never sees half of one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "status/status_snapshot.h"

namespace vig::status {

inline constexpr std::string_view kMirrorStatusName = "VIGSystem4 Mirror.txt";
// A status file is a few hundred bytes; anything beyond this is not one.
inline constexpr std::size_t kMirrorStatusMaxBytes = 8192;

// The keys it knows of `text`; a line that is not key=value, an unknown key or a number that is
// not one is passed over (left at its default), so a damaged file shows what it still holds.
// The ages are left empty: they need the time now.
MirrorSnapshot ParseMirrorStatus(std::string_view text);

// Fills in the ages from the wall clock's Unix time now.
void SetMirrorAges(MirrorSnapshot& m, std::int64_t now_unix);

// One line for a person: "Mirrored 4 min ago to labserver:/data/rig-7", with the failures since
// when there are any.
std::string MirrorSummary(const MirrorSnapshot& m);

// True when the page should show the mirror in red: the last run failed, or the last success is
// more than an hour old.
bool MirrorNeedsAttention(const MirrorSnapshot& m);

}  // namespace vig::status
