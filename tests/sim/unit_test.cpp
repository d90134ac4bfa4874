// The simulated unit on the wire: frames, passes, levels, dumps, pacing, animals and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "sim/sim_test_support.h"

namespace vig::simtest {
namespace {

using sim::Options;

// Clears the default set of monitors and switches on just the listed addresses, so a test knows
// exactly who can answer. The address is used directly as the index. A fixed default seed keeps
// runs repeatable.
Options Answering(std::vector<int> addresses, std::uint64_t seed = 7) {
    Options o;
    o.answering.fill(false);
    for (int m : addresses) o.answering[m] = true;
    o.seed = seed;
    return o;
}

TEST(SimFrames, EveryFrameIsWellFormedAndNumberedAcrossTheWrap) {
    Options o;
    o.start_time_of_day = 8 * 3600;  // the busiest hour
    Driver d(o);
    d.Run(20000, Request(1, 8, 128));
    const auto frames = Frames(d.stream);
    // At 23040 bytes a second a line kept busy for 20 s carries 460800 bytes, exactly 7200 frames
    // of 64. A run of another length can stop inside a frame: one 40 ms step alone carries about
    // 921 bytes.
    ASSERT_EQ(d.stream.size() % 64, 0u) << "a stream taken between frames ends on a frame";
    ASSERT_GT(frames.size(), 3 * 255u);
    int expected = 1;
    int wraps = 0;
    for (const Frame& f : frames) {
        ASSERT_TRUE(WellFormed(f));
        // Byte 4 is the sequence number. The first frame carries 1, and the count runs modulo 255,
        // so 253, 254, 0, 1: the value 255 is left out because it marks the start of a frame.
        ASSERT_EQ(f[4], expected);
        if (f[4] == 254) ++wraps;
        expected = (expected + 1) % 255;
        // Monitor 0 is the unit's own frame, which has no tube blocks to check.
        if (f[1] != 0) {
            for (int i = 0; i < 4; ++i) {
                // Tube blocks are 9 bytes long and start at byte 9. With f[2] = 8 and i = 3 the
                // block starts at byte 36, and its low four bits hold 11, for tube 12.
                EXPECT_EQ(f[9 + 9 * i] & 15, f[2] + i) << "tube number minus 1";
                // This byte holds beam 17's count in bits 6 and 7 and the animal's position in
                // bits 0 to 4. With bit 5 clear it can reach at most 192 + 31 = 223, so it can
                // never look like a frame start.
                EXPECT_EQ(f[9 + 9 * i + 5] & 32, 0);
                EXPECT_LE(PositionOf(f, i), 17);
            }
        }
    }
    EXPECT_GE(wraps, 3);
}

// Which frames make a polling pass, for ranges asked and monitors present.
TEST(SimFrames, PassHasFourGroupsPerAnsweringMonitorThenTheUnit) {
    struct Case {
        std::vector<int> answering;
        int first, last;
        std::vector<int> expected;  // monitors in pass order
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{1, 2, 5}, 1, 8, {1, 2, 5}},
        {{1, 2, 5}, 2, 4, {2}},
        {{1, 2, 5}, 6, 8, {}},
        {{254}, 250, 254, {254}},
        {{3}, 5, 1, {}},  // a range upside down: only the unit answers
    };
    for (const Case& c : cases) {
        Driver d(Answering(c.answering));
        d.Run(2000, Request(c.first, c.last, 128));
        const auto frames = Frames(d.stream);
        // Collects (monitor, first tube minus 1) pairs until the unit's frame closes the pass. A
        // pass still open when the run ends is never compared, so the run may stop anywhere.
        std::vector<std::pair<int, int>> pass;
        int passes = 0;
        for (const Frame& f : frames) {
            EXPECT_EQ(f[3], 128);
            if (f[1] != 0) {
                pass.emplace_back(f[1], f[2]);
                continue;
            }
            std::vector<std::pair<int, int>> expected;
            for (int m : c.expected) {
                // Each group frame covers four tubes, so 0, 4, 8 and 12 stand for tubes 1-4, 5-8,
                // 9-12 and 13-16. The order matters, because the two lists are compared element by
                // element.
                for (int g : {0, 4, 8, 12}) expected.emplace_back(m, g);
            }
            EXPECT_EQ(pass, expected) << "range " << c.first << ".." << c.last;
            pass.clear();
            ++passes;
        }
        // Guards against passing on an empty stream. The longest pass here is 33 frames, 2112
        // bytes or about 92 ms of the line, so 2 s leaves room for about 21.
        EXPECT_GE(passes, 10);
    }
}

TEST(SimFrames, LevelsOneFramePerTubeWithTheAnimalDark) {
    Options o = Answering({3});
    // The position is read after the frames were made, so the animal must not move in between or
    // the dark beam would be looked for in the wrong place.
    o.still = true;
    Driver d(o);
    d.unit.Receive(Request(3, 1, 131));
    // Sixteen frames are 1024 bytes, about 44 ms of the line, so 100 ms is enough for the whole
    // answer.
    d.unit.Advance(100000);
    const auto frames = Frames(d.unit.TakeOutput());
    ASSERT_EQ(frames.size(), 16u);
    for (int t = 0; t < 16; ++t) {
        const Frame& f = frames[t];
        EXPECT_TRUE(WellFormed(f));
        EXPECT_EQ(f[1], 3);
        EXPECT_EQ(f[2], t);
        EXPECT_EQ(f[3], 131);
        const int animal = d.unit.AnimalPosition(3, t + 1);
        for (int i = 0; i < 17; ++i) {
            // A level is split into a high part and a low four bits: 2047 travels as 127 and 15.
            // Neither byte can then reach 255 and be taken for a frame start.
            const int level = 16 * f[9 + 2 * i] + f[10 + 2 * i];
            EXPECT_LT(f[10 + 2 * i], 16);
            EXPECT_LE(level, 2047);
            // Beams count from 1 and the loop from 0. The limits of 400 and 900 leave a wide gap,
            // so noise in the levels cannot blur which beam is dark.
            if (i + 1 == animal) {
                EXPECT_LT(level, 400);
            } else {
                EXPECT_GT(level, 900);
            }
        }
    }
    // A monitor that is not on the chain answers nothing.
    d.unit.Receive(Request(4, 1, 131));
    // Waits as long as for the full answer above, so an empty output means no answer rather than a
    // late one.
    d.unit.Advance(100000);
    EXPECT_TRUE(d.unit.TakeOutput().empty());
}

TEST(SimFrames, DumpFramesOfTheAskedMonitorAndTube) {
    Options o = Answering({2});
    o.still = true;
    Driver d(o);
    d.Run(400, Request(2, 7, 5));
    const auto frames = Frames(d.stream);
    // 400 ms in 40 ms steps makes 10 requests. Each brings 4 frames, 256 bytes, well under the 921
    // bytes a step can carry, so no answer is still queued at the end.
    ASSERT_EQ(frames.size(), 10u * 4) << "four samples a request";
    for (const Frame& f : frames) {
        EXPECT_TRUE(WellFormed(f));
        EXPECT_EQ(f[1], 2);
        EXPECT_EQ(f[2], 6);
        EXPECT_EQ(f[3], 5);
        EXPECT_EQ((f[20] & 31) + 1, d.unit.AnimalPosition(2, 7));
        // Checks five byte pairs, at bytes 9 and 10 up to 17 and 18. The first of a pair stays
        // below 128 and the second may use only bits 0 to 3 and bit 6, at most 79, so no pair can
        // contain a frame start.
        for (int k = 1; k <= 5; ++k) {
            EXPECT_LT(f[7 + 2 * k], 128);
            EXPECT_EQ(f[8 + 2 * k] & ~(15 | 64), 0);
        }
    }
    // Tubes beyond 1..16 are not asked for.
    for (int tube : {0, 17}) {
        d.unit.Receive(Request(2, tube, 5));
        d.unit.Advance(100000);
        EXPECT_TRUE(d.unit.TakeOutput().empty()) << tube;
    }
}

TEST(SimLine, NeverFasterThanTheLineAndBusyWhenAskedForMore) {
    // 32 monitors ask for more than the line carries, so the line runs flat out.
    for (int step_ms : {1, 7, 40, 333}) {
        Options o;
        o.SetAnswering(1, 32);
        Driver d(o);
        // A pass over 32 monitors is 129 frames, 8256 bytes or about 358 ms. That is longer than
        // the longest step, so the next request arrives before the line can run dry.
        d.Run(10000, Request(1, 32, 128), step_ms);
        // Bytes by the end of every step never run ahead of the line.
        std::size_t total = 0;
        for (std::size_t i = 0; i < d.bytes_per_step.size(); ++i) {
            total += d.bytes_per_step[i];
            const double elapsed = static_cast<double>((i + 1) * step_ms) / 1000.0;
            // The bound is on the running total, so a step may catch up on a fraction of a byte
            // left by earlier ones but never borrow from later ones. At 40 ms the line carries
            // 921.6 bytes a step; the extra 1 allows for rounding.
            ASSERT_LE(static_cast<double>(total), elapsed * 23040 + 1)
                << step_ms << " ms, step " << i;
        }
        // ... and in every window of a second.
        const std::size_t w = static_cast<std::size_t>(std::max(1, 1000 / step_ms));
        // The total alone would allow a burst after an idle stretch, so a window slides over the
        // steps as well. It holds whole steps only: 142 steps of 7 ms make 994 ms, and the limit
        // is computed from that length, not from a full second.
        for (std::size_t i = 0; i + w <= d.bytes_per_step.size(); ++i) {
            const std::size_t sum = std::accumulate(
                d.bytes_per_step.begin() + i, d.bytes_per_step.begin() + i + w, std::size_t{0});
            ASSERT_LE(sum, static_cast<std::size_t>(w * step_ms * 23040 / 1000 + 1));
        }
        // The lower bound keeps a unit that sends too little from passing the limits above.
        EXPECT_GE(static_cast<double>(total), 0.98 * 10 * 23040) << step_ms << " ms steps";
    }
}

TEST(SimLine, AnswersOnlyWhenAsked) {
    Driver d;
    // An empty request makes the driver skip Receive, so only time passes.
    d.Run(1000, "");
    EXPECT_TRUE(d.stream.empty());
    d.Run(40, Request(1, 8, 128));
    // The pass needs about 92 ms of the line, more than the 40 ms step that asked for it. This run
    // lets the rest out without asking again.
    d.Run(2000, "");
    // One request, one pass: 8 monitors of four frames and the unit's frame.
    EXPECT_EQ(Frames(d.stream).size(), 33u);
}

TEST(SimSeed, SameSeedSameStreamOtherSeedOtherStream) {
    auto run = [](std::uint64_t seed) {
        Options o;
        o.seed = seed;
        // Faults are switched on so that their random draws are compared too, not just the
        // animals' movements.
        o.drop_rate = 0.01;
        o.corrupt_rate = 0.0005;
        o.flaky[3] = 0.3;
        Driver d(o);
        d.Run(60000, Request(1, 8, 128));
        return d.stream;
    };
    const std::string a = run(11);
    EXPECT_EQ(a, run(11));
    EXPECT_NE(a, run(12));
}

// What the frames carried, decoded from the stream, is exactly what the unit's ledger says it
// sent; once the animals keep still, every crossing they made has been sent.
TEST(SimLedger, FramesCarryExactlyTheLedgerAndEveryCrossing) {
    Options o;
    o.start_time_of_day = 7 * 3600 + 1800;
    Driver d(o);
    d.Run(4 * 60 * 1000, Request(1, 8, 128));
    // Stopping the animals has to come before the last polling run. Otherwise crossings made after
    // a monitor's last frame would still be pending, and sent could not equal crossed.
    d.unit.SetStill(true);
    d.Run(2000, Request(1, 8, 128));
    Carried seen;
    for (const Frame& f : Frames(d.stream)) seen.Add(f);
    std::uint64_t total = 0;
    for (int m = 1; m <= 8; ++m) {
        for (int t = 1; t <= 16; ++t) {
            EXPECT_EQ(d.unit.Pending(m, t), 0u);
            for (int b = 1; b <= 17; ++b) {
                // Compares two independent counts: increments decoded from the bytes and the
                // unit's own record. No faults are set, so the next check can also demand that
                // sent equals crossed.
                ASSERT_EQ(seen.at(m, t, b), d.unit.Sent(m, t, b)) << m << "/" << t << "/" << b;
                ASSERT_EQ(d.unit.Sent(m, t, b), d.unit.Crossed(m, t, b));
                total += d.unit.Sent(m, t, b);
            }
        }
    }
    EXPECT_GT(total, 1000u);
}

// Over a day the animals walk by day, rest by night, visit the whole tube and groom in place.
TEST(SimAnimals, PlausibleActivityOverADay) {
    Options o;
    // Starting at midnight makes the loop index h the hour of the day, which the night and morning
    // sums below rely on.
    o.start_time_of_day = 0;
    sim::Unit unit(o);
    std::array<std::uint64_t, 24> by_hour{};
    std::uint64_t before = 0;
    std::array<int, 18> positions_seen{};
    for (int h = 0; h < 24; ++h) {
        for (int s = 0; s < 3600; s += 10) {
            unit.Advance(10 * 1000000LL);
            for (int m = 1; m <= 8; ++m) {
                for (int t = 1; t <= 16; ++t) ++positions_seen[unit.AnimalPosition(m, t)];
            }
        }
        std::uint64_t now = 0;
        for (int m = 1; m <= 8; ++m) {
            // Beam 0 asks for the sum over the tube's beams. The unit's count only grows, so an
            // hour's activity is the difference from the previous total. Nothing is requested
            // here: crossings are counted whether or not anyone polls.
            for (int t = 1; t <= 16; ++t) now += unit.Crossed(m, t, 0);
        }
        by_hour[h] = now - before;
        before = now;
    }
    const std::uint64_t night = by_hour[1] + by_hour[2] + by_hour[3];
    const std::uint64_t morning = by_hour[7] + by_hour[8] + by_hour[9];
    EXPECT_GT(night, 0u);
    EXPECT_GT(morning, 3 * night);
    for (int p = 1; p <= 17; ++p) EXPECT_GT(positions_seen[p], 0) << p;
    // Every tube's animal moved and each beam of the tube was crossed at some time.
    for (int t = 1; t <= 16; ++t) {
        for (int b = 1; b <= 17; ++b) EXPECT_GT(unit.Crossed(1, t, b), 0u) << t << "/" << b;
    }
    // A still animal counts nothing and stays where it is.
    unit.SetStill(true);
    // Taken after SetStill and before the hour passes, so any later movement would show.
    const int pos = unit.AnimalPosition(2, 5);
    unit.Advance(3600 * 1000000LL);
    std::uint64_t after = 0;
    for (int m = 1; m <= 8; ++m) {
        for (int t = 1; t <= 16; ++t) after += unit.Crossed(m, t, 0);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(unit.AnimalPosition(2, 5), pos);
}

// A backlog of many crossings per beam (the unit was silent while the animals were busy) goes
// out three at a time, and never as a byte of 255 in the middle of a frame.
TEST(SimFrames, BacklogDrainsThreeAtATimeWithoutAFrameStartInside) {
    Options o;
    o.start_time_of_day = 8 * 3600;
    o.silent_after = 0;
    o.silent_for = 1800;
    Driver d(o);
    // Covers exactly the silent half hour, in steps of one second because nothing is expected on
    // the line. The crossings meanwhile pile up in the monitors.
    d.Run(1800 * 1000, "", 1000);
    EXPECT_TRUE(d.stream.empty());
    d.Run(60000, Request(1, 8, 128));
    int threes = 0;
    const auto frames = Frames(d.stream);
    ASSERT_FALSE(frames.empty());
    for (const Frame& f : frames) {
        // A byte packs four beams of two bits each, so four counts of 3 would make 255, a frame
        // start. WellFormed refuses 255 anywhere after byte 0; counts of 3, 3, 3 and 2 give 254
        // and still pass.
        ASSERT_TRUE(WellFormed(f));
        if (f[1] == 0) continue;
        for (int i = 0; i < 4; ++i) {
            for (int b = 1; b <= 17; ++b) threes += Increment(f, i, b) == 3;
        }
    }
    // Many counts at the two-bit maximum show that a real backlog was drained. Without this the
    // check for 255 could pass on light traffic alone.
    EXPECT_GT(threes, 100);
}

TEST(SimFaults, DroppedFramesLeaveSequenceGapsAndTakeTheirCountsAlong) {
    Options o;
    o.drop_rate = 0.05;
    Driver d(o);
    d.Run(60000, Request(1, 8, 128));
    // Frames still queued must reach the stream before it is compared with the unit's counters.
    d.Run(1000, "");  // the line drains
    const auto frames = Frames(d.stream);
    int gaps = 0;
    int previous = 0;
    Carried seen;
    for (const Frame& f : frames) {
        ASSERT_TRUE(WellFormed(f));
        // The step is taken modulo 255 so that 254 followed by 0 counts as 1, no gap. From 5 to 8
        // the step is 3: two frames lost in a row make one gap, so gaps are compared with
        // sequence_gaps and not with dropped_frames.
        if ((f[4] - previous + 255) % 255 != 1) ++gaps;
        previous = f[4];
        seen.Add(f);
    }
    const auto& s = d.unit.stats();
    EXPECT_GT(s.dropped_frames, 0u);
    EXPECT_EQ(static_cast<std::uint64_t>(gaps), s.sequence_gaps);
    EXPECT_EQ(frames.size(), s.frames);
    // The unit's frame count leaves out dropped frames, so both are added to get the number made.
    // A busy minute is about 21600 frames, enough to hold the rate within 0.01 of 0.05.
    EXPECT_NEAR(static_cast<double>(s.dropped_frames) / (s.frames + s.dropped_frames), 0.05, 0.01);
    for (int m = 1; m <= 8; ++m) {
        for (int t = 1; t <= 16; ++t) {
            // Sent leaves out the counts of dropped frames, so it must match what the surviving
            // frames carry.
            for (int b = 1; b <= 17; ++b) ASSERT_EQ(seen.at(m, t, b), d.unit.Sent(m, t, b));
        }
    }
}

TEST(SimFaults, CorruptedBytesSpoilFramesAndAreCounted) {
    Options o;
    o.corrupt_rate = 0.001;
    Driver d(o);
    d.Run(60000, Request(1, 8, 128));
    // Cutting at fixed steps of 64 works here because corruption changes bytes without adding or
    // removing any. A spoiled start byte costs its own frame and does not shift the next.
    const auto frames = Frames(d.stream);
    std::size_t spoiled = 0;
    for (const Frame& f : frames) spoiled += !WellFormed(f);
    const auto& s = d.unit.stats();
    EXPECT_EQ(spoiled, s.corrupted_frames) << "one wrong byte always breaks the checksum";
    // The rate applies to single bytes, so the frame count is multiplied by 64. At 0.001 a byte,
    // roughly 6 frames in 100 are hit.
    EXPECT_NEAR(static_cast<double>(s.corrupted_bytes) / (64.0 * s.frames), 0.001, 0.0003);
    std::uint64_t sent = 0, intact = 0;
    for (int m = 1; m <= 8; ++m) {
        for (int t = 1; t <= 16; ++t)
            sent += d.unit.Sent(m, t, 0), intact += d.unit.SentIntact(m, t, 0);
    }
    // Sent includes the crossings in corrupted frames and SentIntact does not, so the two must
    // differ once a frame carrying counts is hit.
    EXPECT_LT(intact, sent);
}

TEST(SimFaults, FlakyMonitorMissesSomePassesOnly) {
    Options o;
    o.flaky[3] = 0.3;
    Driver d(o);
    d.Run(30000, Request(1, 8, 128));
    std::map<int, int> present;
    int passes = 0, missed3 = 0;
    for (const Frame& f : Frames(d.stream)) {
        if (f[1] != 0) {
            // Only the first of a monitor's four group frames is counted, so presence is 1 per
            // pass rather than 4.
            if (f[2] == 0) ++present[f[1]];
            continue;
        }
        ++passes;
        if (present[3] == 0) ++missed3;
        for (int m = 1; m <= 8; ++m) {
            if (m != 3) {
                // The other monitors must appear exactly once in each pass: a fault on one may
                // neither silence nor repeat its neighbours.
                EXPECT_EQ(present[m], 1) << m;
            }
        }
        // Must follow the checks, or a monitor seen in this pass would hide its absence in the
        // next.
        present.clear();
    }
    EXPECT_EQ(static_cast<std::uint64_t>(missed3), d.unit.stats().missed_passes[3]);
    EXPECT_NEAR(static_cast<double>(missed3) / passes, 0.3, 0.08);
}

TEST(SimFaults, SilenceAndPulledPlugStopTheUnitForTheirTime) {
    for (bool plug : {false, true}) {
        Options o;
        if (plug) {
            o.pull_plug_after = 5, o.pull_plug_for = 3;
        } else {
            o.silent_after = 5, o.silent_for = 3;
        }
        Driver d(o);
        d.Run(12000, Request(1, 8, 128));
        // Steps of 40 ms: 0 to 5 s busy, up to 8 s quiet, then busy again.
        const auto& b = d.bytes_per_step;
        auto sum = [&b](int from_ms, int to_ms) {
            // Turns times into step indexes: 1000 to 5000 ms is steps 25 up to but not including
            // 125. Both times must be multiples of 40 to fall on a step's edge.
            return std::accumulate(b.begin() + from_ms / 40, b.begin() + to_ms / 40,
                                   std::size_t{0});
        };
        EXPECT_GT(sum(1000, 5000), 4 * 20000u);
        // The window opens 200 ms after the fault begins, which leaves room for output at the
        // changeover. The busy windows ask for 20000 bytes a second, below the line's 23040, for
        // the same reason.
        EXPECT_EQ(sum(5200, 8000), 0u) << (plug ? "plug" : "silent");
        EXPECT_GT(sum(8200, 12000), 3 * 20000u);
        EXPECT_EQ(d.unit.stats().plug_pulls, plug ? 1u : 0u);
        EXPECT_EQ(d.unit.stats().silences, plug ? 0u : 1u);
        // Requests went unserved meanwhile: ignored by a silent unit, lost with the plug.
        const auto& s = d.unit.stats();
        // The 12 s run makes 300 requests, 75 of them in the 3 s outage; 70 leaves a margin. With
        // the plug out they reach neither counter, so the sum stays near 225, while a silent unit
        // still receives them and counts them as ignored.
        if (plug) {
            EXPECT_LT(s.requests + s.ignored_requests, 300u - 70);
        } else {
            EXPECT_GT(s.ignored_requests, 70u);
        }
    }
}

// Requests are found in any byte stream: junk, broken requests, split deliveries.
TEST(SimRequests, FoundInJunkAndPieces) {
    const std::string good = Request(1, 1, 128);
    std::string bad_sum = good;
    bad_sum[11] = static_cast<char>(bad_sum[11] + 1);
    // A 255 inside a request starts a new candidate, so the bytes before it are abandoned without
    // being counted as a bad request.
    std::string inner_start = good;
    inner_start[5] = static_cast<char>(255);
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t requests, bad;
    };
    // Only a complete request with a wrong checksum counts as bad. Junk, an unknown command and a
    // request cut at 11 of its 12 bytes raise neither counter.
    const std::vector<Case> cases = {
        {"plain", good, 1, 0},
        {"junk before", std::string("\x01\x02\x80", 3) + good, 1, 0},
        {"bad checksum then good", bad_sum + good, 1, 1},
        {"header inside then good", inner_start.substr(0, 5) + good, 1, 0},
        {"a start inside the request", inner_start + good, 1, 0},
        {"twice", good + good, 2, 0},
        {"unknown command", Request(1, 1, 200), 0, 0},
        {"truncated", good.substr(0, 11), 0, 0},
    };
    for (const Case& c : cases) {
        // The same bytes must give the same counts in one piece or one at a time, so an unfinished
        // request has to survive between calls to Receive.
        for (bool bytewise : {false, true}) {
            Options o = Answering({1});
            o.still = true;
            sim::Unit unit(o);
            if (bytewise) {
                for (char ch : c.bytes) unit.Receive(std::string_view(&ch, 1));
            } else {
                unit.Receive(c.bytes);
            }
            EXPECT_EQ(unit.stats().requests, c.requests) << c.name << (bytewise ? " bytewise" : "");
            EXPECT_EQ(unit.stats().bad_requests, c.bad) << c.name;
            unit.Advance(100000);
            // One pass of a single monitor is four group frames and the unit's own, 5 in all. Two
            // requests waiting together also give just one pass: 10 frames would take about 28 ms
            // and would show within the 100 ms.
            EXPECT_EQ(unit.TakeOutput().size(), c.requests > 0 ? 5u * 64 : 0u) << c.name;
        }
    }
}

TEST(SimCommandLine, GoodAndBadOptions) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Besides malformed values, the table fixes rules between options: a fault's start and its
    // length must come together, and exactly one of link and folder is needed unless only the
    // version is asked for. Monitor addresses run from 1 to 254.
    const std::vector<Case> cases = {
        {{"--link", "/tmp/x"}, true},
        {{"--link=/tmp/x", "--monitors", "1-8", "--seed", "5", "--still"}, true},
        {{"--link", "x", "--monitors", "1,3,5-7", "--flaky", "3:0.25", "--flaky", "4:1"}, true},
        {{"--link", "x", "--pull-plug-after", "5", "--pull-plug-for", "3"}, true},
        {{"--link", "x", "--silent-after=2", "--silent-for=1", "--time-of-day", "07:30"}, true},
        {{"--link", "x", "--ledger", "/tmp/ledger.tsv"}, true},
        {{"--link", "x", "--ledger="}, false},
        {{}, false},
        {{"--link"}, false},
        {{"--link", "x", "--monitors", "0-8"}, false},
        {{"--link", "x", "--monitors", "8-1"}, false},
        {{"--link", "x", "--monitors", "1-255"}, false},
        {{"--link", "x", "--monitors", ""}, false},
        {{"--link", "x", "--corrupt-rate", "1.5"}, false},
        {{"--link", "x", "--drop-rate", "abc"}, false},
        {{"--link", "x", "--drop-rate", "nan"}, false},
        {{"--link", "x", "--flaky", "3"}, false},
        {{"--link", "x", "--flaky", "300:0.5"}, false},
        {{"--link", "x", "--seed", "-1"}, false},
        {{"--link", "x", "--silent-after", "5"}, false},
        {{"--link", "x", "--pull-plug-for", "5"}, false},
        {{"--link", "x", "--time-of-day", "25:00"}, false},
        {{"--link", "x", "--still=1"}, false},
        {{"--link", "x", "--frobnicate"}, false},
        {{"--folder", "lab"}, true},
        {{"--folder=lab", "--monitors", "1-4"}, true},
        {{"--folder", "lab", "--link", "x"}, false},
        {{"--link", "x", "--folder", "lab"}, false},
        {{"--folder"}, false},
        {{"--folder="}, false},
        {{"--version"}, true},
    };
    for (const Case& c : cases) {
        const sim::CommandLine cl = sim::ParseCommandLine(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        // An empty error string is the sign of success, so a bad command line is reported to the
        // caller instead of ending the process.
        EXPECT_EQ(cl.error.empty(), c.ok) << joined << ": " << cl.error;
    }
    // Mixes a single address with a range. Monitor 5 being on shows that the end of a range is
    // included, and 3 being off that the gap between the parts is kept.
    const sim::CommandLine cl =
        sim::ParseCommandLine({"--link", "p", "--monitors", "2,4-5", "--flaky", "4:0.5"});
    EXPECT_FALSE(cl.options.answering[1]);
    EXPECT_TRUE(cl.options.answering[2]);
    EXPECT_FALSE(cl.options.answering[3]);
    EXPECT_TRUE(cl.options.answering[5]);
    EXPECT_DOUBLE_EQ(cl.options.flaky.at(4), 0.5);
    EXPECT_TRUE(sim::ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(sim::ParseCommandLine({"--version"}).version);
    // The program's folder: the link goes where the program offers it as OrbelanHBOX.
    const std::pair<std::string, std::string> folders[] = {
        {"lab", "lab/VIGSystem4 Ports/SLAB_USBtoUART"},
        {"/home/a/VIGSystem4/", "/home/a/VIGSystem4/VIGSystem4 Ports/SLAB_USBtoUART"},
        {"/", "/VIGSystem4 Ports/SLAB_USBtoUART"},
    };
    for (const auto& [folder, link] : folders) {
        // A slash at the end of the folder must not be doubled in the link, and the root folder
        // must not lose its only one.
        const sim::CommandLine f = sim::ParseCommandLine({"--folder", folder});
        EXPECT_EQ(f.link, link) << folder;
        EXPECT_EQ(f.ports_folder, link.substr(0, link.rfind('/'))) << folder;
    }
    EXPECT_EQ(sim::ParseCommandLine({"--link", "p"}).ports_folder, "");
    // The help names every option the parser knows.
    for (const char* opt :
         {"--folder",        "--link",  "--monitors",     "--seed",         "--corrupt-rate",
          "--drop-rate",     "--flaky", "--silent-after", "--silent-for",   "--pull-plug-after",
          "--pull-plug-for", "--still", "--time-of-day",  "--dump-frames",  "--report",
          "--ledger",        "--help",  "--version",      "SLAB_USBtoUART", "VIGSystem4 Ports",
          "OrbelanHBOX"}) {
        // The last three strings are not options but names a user must recognise in the help, so
        // changing them in the program also means changing this list.
        EXPECT_NE(sim::HelpText().find(opt), std::string::npos) << opt;
    }
}

}  // namespace
}  // namespace vig::simtest
