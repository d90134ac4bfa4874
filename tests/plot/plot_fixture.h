// Data files for the tests and the benchmark of vigsystem4-plot, written line by line in the
// program's format (42 tab-separated fields, CR LF): per-monitor counts lines, and lines of the
// other kinds to be skipped.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plot_data.h"
#include "recording/line_layout.h"

namespace vig::plottest {

// Seconds since 2000 of a wall-clock time.
inline std::int64_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return *plot::ParseIsoDay(text) * plot::kDay + hour * 3600 + minute * 60 + second;
}

// Counts of tube 1 alone.
inline std::array<int, 16> Tube1(int n) {
    std::array<int, 16> c{};
    c[0] = n;
    return c;
}

inline std::string Head(int index, std::int64_t time, int status, int monitor, int tube,
                        std::string_view kind) {
    const auto stamp = plot::StampText(time);
    return std::to_string(index) + "\t" + stamp[0] + "\t" + stamp[1] + "\t" +
           std::to_string(status) + "\t0\t" + std::to_string(monitor) + "\t" +
           std::to_string(tube) + "\t" + std::string(kind) + "\t0\t0";
}

// The counts-per-monitor line of a reading.
inline std::string CountsLine(int index, std::int64_t time, int status, int monitor,
                              const std::array<int, 16>& counts) {
    std::string s = Head(index, time, status, monitor, line::kMonitorLine, line::kCounts);
    for (int c : counts) s += "\t" + std::to_string(c);
    for (int f = line::kFirstValue + line::kTubes; f <= line::kFields; ++f) s += "\t0";
    return s + "\r\n";
}

// The lines of the other kinds of a reading (tube counts, moves, positions, dwell), all zeros
// but their heads: a reader of the counts per monitor must pass over them.
inline std::string OtherLines(int index, std::int64_t time, int status, int monitor) {
    std::string out;
    const auto line_of = [&](int tube, std::string_view kind) {
        std::string s = Head(index, time, status, monitor, tube, kind);
        for (int f = line::kFirstValue; f <= line::kFields; ++f) s += "\t0";
        out += s + "\r\n";
    };
    for (int t = 1; t <= 16; ++t) line_of(t, line::kCounts);
    line_of(0, line::kMoves);
    for (int t = 1; t <= 16; ++t) line_of(t, line::kMoves);
    line_of(0, line::kPositions);
    for (int t = 1; t <= 16; ++t) line_of(t, line::kDwell);
    return out;
}

// Crossings of a tube in a minute with a day and night rhythm, lights on 08:00 to 20:00: busy by
// day, mostly still by night with now and then a short bout of activity. Deterministic.
inline int RhythmCount(int monitor, int tube, std::int64_t minute_start) {
    std::uint64_t x = static_cast<std::uint64_t>(minute_start) * 2654435761u +
                      static_cast<std::uint64_t>(monitor * 97 + tube) * 40503u;
    x ^= x >> 13;
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    const int hour = static_cast<int>((minute_start % plot::kDay) / 3600);
    const bool day = hour >= 8 && hour < 20;
    const int r = static_cast<int>(x % 100);
    if (day) return r < 15 ? 0 : 2 + r % 9;  // mean about 5 a minute
    return r < 90 ? 0 : 1 + r % 3;           // mostly asleep
}

// `days` of 1-minute readings of a monitor from `start` (its first reading a minute later),
// counts per monitor lines only.
inline std::string RhythmFile(int monitor, std::int64_t start, int days) {
    std::string out;
    out.reserve(static_cast<std::size_t>(days) * 1440 * 130);
    for (int i = 1; i <= days * 1440; ++i) {
        const std::int64_t time = start + i * 60;
        std::array<int, 16> counts{};
        for (int t = 0; t < 16; ++t) counts[t] = RhythmCount(monitor, t + 1, time - 60);
        out += CountsLine(i, time, line::kStatusComplete, monitor, counts);
    }
    return out;
}

// London's clock in 2026, from its own rule rather than the zone database: an hour ahead of UTC
// (summer time) from 01:00 UTC on 29 March to 01:00 UTC on 25 October.
inline std::int64_t LondonWall(std::int64_t utc) {
    const bool summer = utc >= At(2026, 3, 29, 1) && utc < At(2026, 10, 25, 1);
    return utc + (summer ? 3600 : 0);
}

// A run of readings of monitor 1: the instant (UTC, which is London's standard time) of its first,
// how many, the seconds between them and the number of the first.
struct LondonRun {
    std::int64_t first = 0;
    int readings = 0;
    int interval = 60;
    int first_index = 1;
};

// Counts that follow the instant a reading covers, the same whichever clock stamps it.
inline std::array<int, 16> CountsAt(std::int64_t utc) {
    std::array<int, 16> c{};
    c[0] = static_cast<int>(utc / 60 % 7);
    c[4] = static_cast<int>(utc / 60 % 3);
    return c;
}

// The file of the runs as the program writes it with its stamps in London's local time (`local`)
// or in its standard time all year; every kind of line when `all_kinds`.
inline std::string LondonFile(const std::vector<LondonRun>& runs, bool local,
                              bool all_kinds = false) {
    std::string out;
    for (const LondonRun& run : runs) {
        for (int k = 0; k < run.readings; ++k) {
            const std::int64_t utc = run.first + static_cast<std::int64_t>(k) * run.interval;
            const std::int64_t stamp = local ? LondonWall(utc) : utc;
            out += CountsLine(run.first_index + k, stamp, line::kStatusComplete, 1, CountsAt(utc));
            if (all_kinds) out += OtherLines(run.first_index + k, stamp, line::kStatusComplete, 1);
        }
    }
    return out;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

}  // namespace vig::plottest
