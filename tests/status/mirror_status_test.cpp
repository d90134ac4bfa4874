// The mirror's status file as the status page reads it: parsed from good, damaged and hostile
// text, told in one line, carried in the JSON, and read by the board from beside the program's
// files (absent: no mirror set up; unreadable; changed by a later run).
#include "status/mirror_status.h"

#include <gtest/gtest.h>

#include <string>

#include "status/status_board.h"
#include "status/status_fixtures.h"
#include "status/status_render.h"
#include "support/sim_serial.h"

namespace vig::simtest {
namespace {

using status::MirrorSnapshot;

// A damaged line costs only its own field: the field stays at its default and the lines after it
// are still read.
TEST(MirrorStatus, ParsesWhatItKnowsAndPassesOverTheRest) {
    struct Case {
        const char* name;
        std::string text;
        MirrorSnapshot want;
    };
    using statustest::MirrorOf;
    // The reason contains an equals sign of its own. Only the first one on a line divides key from
    // value, so "a=b" survives whole.
    const MirrorSnapshot full =
        MirrorOf("lab@labserver:/data/rig 7", 1797263760, std::nullopt, 5120, 1797200000,
                 "ssh: connect to host labserver port 22: a=b", 0, 2);
    // An empty value leaves a field unset, not zero, which is how "never succeeded" is told from a
    // success at time 0. The row's text also has no line end after failures_total=3, and that last
    // line must count.
    const MirrorSnapshot never = MirrorOf("/mnt/share", std::nullopt, std::nullopt, std::nullopt,
                                          1797264000, "Permission denied (publickey).", 3, 3);
    // Numbers are taken whole or not at all: 12abc does not become 12, and -5, a leading space and
    // a value too large for the field are dropped. The good failures_total=4 after them is still
    // taken.
    const MirrorSnapshot damaged =
        MirrorOf("x", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", 0, 4);
    const Case cases[] = {
        {"as the mirror writes it",
         "destination=lab@labserver:/data/rig 7\nlast_run=1797263760\nlast_run_seconds=2\n"
         "last_success=1797263760\nlast_success_bytes=5120\nlast_failure=1797200000\n"
         "last_failure_reason=ssh: connect to host labserver port 22: a=b\nfailures_in_a_row=0\n"
         "failures_total=2\nbytes_sent=900\nbytes_received=400\n",
         full},
        {"with CR LF and no success yet",
         "destination=/mnt/share\r\nlast_success=\r\nlast_success_bytes=\r\n"
         "last_failure=1797264000\r\nlast_failure_reason=Permission denied (publickey).\r\n"
         "failures_in_a_row=3\r\nfailures_total=3",
         never},
        {"damaged: bad numbers, stray lines, unknown keys",
         "garbage without an equals sign\n=no key\ndestination=x\nlast_success=12abc\n"
         "last_success_bytes=-5\nlast_failure= 17\nfailures_in_a_row=99999999999999999999999\n"
         "failures_total=4\nsomething_new=1\n\n\x01\xff=\xfe",
         damaged},
        {"empty", "", MirrorSnapshot{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MirrorSnapshot m = status::ParseMirrorStatus(c.text);
        EXPECT_EQ(m.destination, c.want.destination);
        EXPECT_EQ(m.last_success, c.want.last_success);
        EXPECT_EQ(m.last_success_bytes, c.want.last_success_bytes);
        EXPECT_EQ(m.last_failure, c.want.last_failure);
        EXPECT_EQ(m.last_failure_reason, c.want.last_failure_reason);
        EXPECT_EQ(m.failures_in_a_row, c.want.failures_in_a_row);
        EXPECT_EQ(m.failures_total, c.want.failures_total);
        // The text holds only times, not the present, so parsing cannot know an age. SetMirrorAges
        // fills it in later.
        EXPECT_FALSE(m.last_success_age_seconds);
    }
}

TEST(MirrorStatus, OneLineForAPerson) {
    struct Case {
        const char* state;  // of the fixtures, or "" for the ages below
        // Signed, because a clock that was set back gives a negative age.
        std::int64_t age;   // with state "": seconds since a success at 1797264000
        std::string summary;
        bool attention;
    };
    // Attention is due when runs are failing or when the last success is more than 3600 s old. At
    // 3600 and 3601 s the line reads the same, since the odd second is dropped, but only the
    // second needs attention. Longer ages keep two units: 3 d 4 h and 59 s is told as 3 d 4 h.
    const Case cases[] = {
        {"mirrored 4 min ago", 0, "Mirrored 4 min ago to labserver:/data/rig-7", false},
        {"mirror failing for 2 hours", 0,
         "Mirrored 2 h 0 min ago to /mnt/share \"rig\" 7; the last 24 runs failed: rsync: "
         "[Receiver] write failed: No space left on device (28)",
         true},
        {"mirror never succeeded", 0,
         "Not mirrored yet to lab@labserver:data; the last 3 runs failed: Permission denied "
         "(publickey).",
         true},
        {"", 42, "Mirrored 42 s ago to d", false},
        {"", 3600, "Mirrored 1 h 0 min ago to d", false},
        {"", 3601, "Mirrored 1 h 0 min ago to d", true},
        {"", 3 * 86400 + 4 * 3600 + 59, "Mirrored 3 d 4 h ago to d", true},
        // The wall clock set back below the success: just done, not from the future.
        {"", -600, "Mirrored 0 s ago to d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.age));
        MirrorSnapshot m;
        // Rows with a state take their mirror from the shared fixtures; the others build the
        // smallest one that has succeeded.
        if (c.state[0] != '\0') {
            status::StatusSnapshot s;
            for (const auto& state : statustest::kRigStates) {
                if (std::string(state.name) == c.state) state.change(s);
            }
            // A state name that matches no fixture leaves the mirror unset. The test must stop
            // here, before it is dereferenced.
            ASSERT_TRUE(s.mirror);
            m = *s.mirror;
        } else {
            m.destination = "d";
            m.last_success = 1797264000;
            // The present is passed in and not read from a clock, so the ages are exact.
            status::SetMirrorAges(m, 1797264000 + c.age);
        }
        EXPECT_EQ(status::MirrorSummary(m), c.summary);
        EXPECT_EQ(status::MirrorNeedsAttention(m), c.attention);
    }
}

TEST(MirrorStatus, InTheJson) {
    struct Case {
        const char* state;
        std::string part;
    };
    // No mirror is written as null, and so are single unset values, so the keys are there for a
    // reader either way. The age of 240 s is 1797264000 - 1797263760. The row with quotes in its
    // destination checks that they are escaped.
    const Case cases[] = {
        {"good", "\"mirror\":null,"},
        {"mirrored 4 min ago",
         "\"mirror\":{\"destination\":\"labserver:/data/rig-7\",\"summary\":\"Mirrored 4 min ago "
         "to labserver:/data/rig-7\",\"attention\":false,\"last_success\":1797263760,"
         "\"last_success_age_seconds\":240,\"last_success_bytes\":5120,\"last_failure\":"
         "1797200000,\"last_failure_reason\":\"ssh: connect to host labserver port 22: No route "
         "to host\",\"failures_in_a_row\":0,\"failures_total\":2}"},
        {"mirror failing for 2 hours", "\"destination\":\"/mnt/share \\\"rig\\\" 7\""},
        {"mirror never succeeded",
         "\"attention\":true,\"last_success\":null,\"last_success_age_seconds\":null,"
         "\"last_success_bytes\":null,\"last_failure\":1797264000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The change is laid over a good rig, so the mirror is rendered inside a full status.
        status::StatusSnapshot s = statustest::GoodRig();
        for (const auto& state : statustest::kRigStates) {
            if (std::string(state.name) == c.state) state.change(s);
        }
        const std::string json = status::RenderStatusJson(s);
        EXPECT_NE(json.find(c.part), std::string::npos) << json;
    }
}

// The board reads the status file beside the program's files, at most every 2 s.
TEST(MirrorStatus, TheBoardReadsTheFileBesideTheProgram) {
    sim::Options options;
    options.SetAnswering(1, 1);
    SimRig rig(options);
    rig.Open(1, 1, 60);
    status::StatusBoard board{rig.w->Model(), "9.9", "rig-A"};
    const std::string path = "/prog/VIGSystem4 Mirror.txt";
    // Longer than the 2 s for which the board reuses what it read, so the next Snapshot looks at
    // the file again.
    const auto later = [&] { rig.Ticks(3 * 25); };  // 3 s of 40 ms ticks
    constexpr std::int64_t kUnix2000 = 946684800;
    // The file holds Unix time, while the rig's clock counts local standard seconds from 2000.
    // Taking off the zone offset gives UTC, and adding the seconds between 1970 and 2000 moves the
    // starting point.
    const std::int64_t now =
        rig.clock.StandardSecondsSince2000() - rig.clock.StandardOffsetSeconds() + kUnix2000;

    EXPECT_FALSE(board.Snapshot().mirror) << "no file: no mirror set up";

    rig.files.files[path] =
        "destination=labserver:/data/rig-7\nlast_success=" + std::to_string(now - 240) +
        "\nfailures_total=1\n";
    later();
    status::StatusSnapshot s = board.Snapshot();
    // The mirror is dereferenced from here on, so its absence has to end the test.
    ASSERT_TRUE(s.mirror);
    EXPECT_EQ(s.mirror->destination, "labserver:/data/rig-7");
    EXPECT_EQ(s.mirror->failures_total, 1u);
    ASSERT_TRUE(s.mirror->last_success_age_seconds);
    // The 240 s written into the file plus the 3 s that later() lets pass. The tolerance of 1
    // allows for where the ticks fall within a second.
    EXPECT_NEAR(*s.mirror->last_success_age_seconds, 243, 1);
    EXPECT_EQ(status::MirrorSummary(*s.mirror), "Mirrored 4 min ago to labserver:/data/rig-7");

    // A later run rewrote it: seen within 2 s, not on every request.
    rig.files.files[path] =
        "destination=labserver:/data/rig-7\nfailures_in_a_row=1\n"
        "failures_total=2\n";
    // No tick has passed since the last Snapshot, so the board must still give the old count
    // although the file has changed.
    EXPECT_EQ(board.Snapshot().mirror->failures_total, 1u);
    later();
    EXPECT_EQ(board.Snapshot().mirror->failures_total, 2u);

    // The file stays in place but reading it fails. The board must then drop the mirror and not go
    // on showing the last one it read.
    rig.files.tail_fails.insert(path);
    later();
    EXPECT_FALSE(board.Snapshot().mirror) << "an unreadable file is shown as no mirror";
    // The failure is lifted before the file is removed, so the last check is about an absent file
    // and not an unreadable one.
    rig.files.tail_fails.clear();
    rig.files.files.erase(path);
    later();
    EXPECT_FALSE(board.Snapshot().mirror);
}

}  // namespace
}  // namespace vig::simtest
