// Snapshots of a rig in known states, shared by the tests of the renderers and of the server.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "status/status_snapshot.h"

namespace vig::statustest {

// A rig of monitors 1..3 after a good reading: the link open, every monitor answered.
inline status::StatusSnapshot GoodRig() {
    // The moment of this snapshot is 1797264042, the reading at 1797264000 plus its age of 42 s,
    // and 42 s gone with 258 s to go make up the interval of 300 s. The silent monitor and the
    // faults further down count from the same moment, so a change to one of these numbers must be
    // carried through to them and to the values the renderer tests expect.
    status::StatusSnapshot s;
    s.rig_name = "lab-3";
    s.version = "1.2.3";
    s.uptime_seconds = 4000;
    s.link_open = true;
    s.port_name = "USB Serial 1";
    s.port_device = "/dev/ttyUSB0";
    s.monitor_min = 1;
    s.monitor_max = 3;
    // The states below reach a monitor by its index, so address a has to stay at monitors[a - 1].
    for (int a = 1; a <= 3; ++a) {
        status::MonitorSnapshot m;
        m.address = a;
        m.status = status::kStatusAnswered;
        m.seconds_since_answer = 0.25;
        m.state = status::MonitorState::kAnswering;
        m.last_crossing = 1797264040 - a;
        m.crossing_silence_seconds = a;
        for (int h = 0; h < status::kHistoryHours; ++h) {
            // Each monitor gets a row of its own: monitor 1 has 0 to 23, monitor 2 goes up in
            // twos. Rows given to the wrong monitor or written in reverse order therefore show.
            m.crossings_per_hour[static_cast<std::size_t>(h)] = static_cast<std::uint32_t>(a * h);
        }
        for (int t = 0; t < status::kTubes; ++t) {
            // Monitor and tube can be read off the value. Since t counts from 0, tube 16 of
            // monitor 3 has 315 counts and 3015 crossings.
            m.counts[t] = a * 100 + t;
            m.crossings_total[t] = static_cast<std::uint64_t>(a * 1000 + t);
        }
        s.monitors.push_back(m);
    }
    s.reading_index = 12;
    s.reading_stamp = "13/12/2026\t16:00:00";
    s.reading_wall_time = 1797264000;
    s.reading_age_seconds = 42;
    s.seconds_to_next_reading = 258;
    s.interval_seconds = 300;
    s.data_folder_free_bytes = 52'000'000'000ULL;
    // This comes to 1797179442, which puts the snapshot's moment half an hour into the last of the
    // 24 hours.
    s.history_start = 1797264042 - 23 * 3600 - 1800;
    s.fault_log_tail = {{"13/12/2026 15:58:01 Create data folder", status::LogKind::kRoutine}};
    return s;
}

// The outcome of the mirror's runs as its status file gives it.
inline status::MirrorSnapshot MirrorOf(std::string destination,
                                       std::optional<std::int64_t> last_success,
                                       std::optional<double> age_seconds,
                                       std::optional<std::uint64_t> success_bytes,
                                       std::optional<std::int64_t> last_failure,
                                       std::string failure_reason, std::uint64_t in_a_row,
                                       std::uint64_t total) {
    // An empty optional means that there was no such run, which is different from a zero: without
    // a last success the metrics must leave its series out.
    status::MirrorSnapshot m;
    m.destination = std::move(destination);
    m.last_success = last_success;
    m.last_success_age_seconds = age_seconds;
    m.last_success_bytes = success_bytes;
    m.last_failure = last_failure;
    m.last_failure_reason = std::move(failure_reason);
    m.failures_in_a_row = in_a_row;
    m.failures_total = total;
    return m;
}

// A state is a change made to a fresh GoodRig(), so it sets only what differs from a good reading.
// The tables of the renderer tests pick states by the exact text of the name, so both places must
// change together.
struct RigState {
    const char* name;
    std::function<void(status::StatusSnapshot&)> change;
};

// The states every output must render truly.
inline const RigState kRigStates[] = {
    {"good", [](status::StatusSnapshot&) {}},
    {"link down before the first reading",
     [](status::StatusSnapshot& s) {
         s.link_open = false;
         s.port_name.clear();
         s.port_device.clear();
         s.reading_index = 0;
         s.reading_stamp.clear();
         s.reading_wall_time.reset();
         s.reading_age_seconds.reset();
         for (auto& m : s.monitors) {
             const int address = m.address;
             // A default snapshot stands for a monitor not heard from yet, and the tests expect it
             // to render as status 0 and never_answered. The assignment wipes the address too, so
             // that is kept and put back.
             m = status::MonitorSnapshot();
             m.address = address;
             m.crossing_silence_seconds = 4000;
         }
         s.data_folder_free_bytes.reset();
         s.fault_log_tail.clear();
     }},
    {"a silent monitor",
     [](status::StatusSnapshot& s) {
         s.monitors[1].status = status::kStatusNoAnswer;
         s.monitors[1].seconds_since_answer = 700;
         // Only the counts of the last reading go to zero; the crossings since the start keep
         // their values.
         s.monitors[1].counts = {};
         s.monitors[1].missed_passes = 1400;
         s.monitors[1].state = status::MonitorState::kSilent;
         s.monitors[1].silent_since = 1797264042 - 700;
         // All the passes of a 300 s interval, at 25 passes a second.
         s.monitors[1].passes_missed_last_reading = 7500;
     }},
    {"one flaky, one never answered",
     [](status::StatusSnapshot& s) {
         s.monitors[0].status = status::kStatusNoAnswer;
         s.monitors[0].state = status::MonitorState::kMissedPasses;
         s.monitors[0].passes_missed_last_reading = 31;
         s.monitors[0].missed_passes = 90;
         s.monitors[2].status = status::kStatusNoAnswer;
         s.monitors[2].state = status::MonitorState::kNeverAnswered;
         // Cleared rather than set to zero, since zero seconds would mean an answer just now.
         s.monitors[2].seconds_since_answer.reset();
         s.monitors[2].last_crossing.reset();
         s.monitors[2].crossing_silence_seconds = 4000;
         s.monitors[2].crossings_per_hour = {};
         s.monitors[2].counts = {};
     }},
    {"read-only folder, link closed, clock stepped",
     [](status::StatusSnapshot& s) {
         s.link_open = false;
         // Set before the list of faults, because the files_waiting entry there builds its text
         // from this string.
         s.files_waiting = "M1-M3 waiting, 52 readings, Read-only file system";
         s.readings_waiting = 52;
         s.data_folder_free_bytes = 400'000'000;
         // Each start plus its duration gives the snapshot's moment, as in 1797263000 + 1042 =
         // 1797264042. The disk_full kind is left out on purpose of the tests, which expect it at
         // 0 with no start time, and the byte FF in the folder's path is not valid UTF-8, so the
         // JSON has to replace it.
         s.faults = {
             {status::RigFaultKind::kLinkClosed, "Link closed: no port open (searching for \"A\")",
              1797263000, 1042},
             {status::RigFaultKind::kFilesWaiting, "Readings unwritten: " + s.files_waiting,
              1797260000, 4042.5},
             {status::RigFaultKind::kFolderReadOnly,
              "Data folder refuses writes (Read-only file system): /d\xFF", 1797260000, 4042.5},
             {status::RigFaultKind::kLowSpace, "Free space under 1 GB: 400 MB left", 1797250000,
              14042},
             {status::RigFaultKind::kClockStepped, "Clock set back 3600 s", 1797263500, 542},
         };
         s.fault_log_tail.push_back(
             {"13/12/2026 16:00:01 M1-M3: File write error: Read-only file system",
              status::LogKind::kFault});
     }},
    {"a full buffer",
     [](status::StatusSnapshot& s) {
         s.monitors[2].write_buffer_bytes = 60000;
         // Zero is a known value and must be rendered as 0, unlike the empty optional of the state
         // before the first reading. No fault is listed here, so none may be shown.
         s.data_folder_free_bytes = 0;
         s.fault_log_tail.push_back(
             {"13/12/2026 16:00:01 Cannot write \"Monitor 3.txt\"", status::LogKind::kFault});
     }},
    {"after a clock step back",
     [](status::StatusSnapshot& s) {
         // The wall clock went back an hour after the reading; its age runs on regardless.
         s.reading_wall_time = 1797260400;
         s.reading_age_seconds = 61.5;
     }},
    {"mirrored 4 min ago",
     [](status::StatusSnapshot& s) {
         // An old failure stays on record after a success: its time lies before the last success,
         // the run of failures is back to 0 and the total keeps 2.
         s.mirror = MirrorOf("labserver:/data/rig-7", 1797263760, 240, 5120, 1797200000,
                             "ssh: connect to host labserver port 22: No route to host", 0, 2);
     }},
    {"mirror failing for 2 hours",
     [](status::StatusSnapshot& s) {
         // The last success is 7200 s before 1797264000, the time of the latest failure. The
         // quotes in the destination need escaping wherever it is written.
         s.mirror =
             MirrorOf("/mnt/share \"rig\" 7", 1797256800, 7200, std::nullopt, 1797264000,
                      "rsync: [Receiver] write failed: No space left on device (28)", 24, 30);
     }},
    {"mirror never succeeded",
     [](status::StatusSnapshot& s) {
         s.mirror = MirrorOf("lab@labserver:data", std::nullopt, std::nullopt, std::nullopt,
                             1797264000, "Permission denied (publickey).", 3, 3);
     }},
};

}  // namespace vig::statustest
