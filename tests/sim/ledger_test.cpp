// The unit's ledger after seeded runs with faults: its text says what the unit's own counters
// say, and its delivered crossings are exactly what a reader takes from the byte stream.
#include <gtest/gtest.h>

#include "sim/sim_test_support.h"
#include "support/ledger_file.h"

namespace vig::simtest {
namespace {

using sim::Options;

// Cuts a stream as a reader does: a frame starts with 255 and ends where the next one starts,
// 64 bytes on, or at the end of the stream; its checksum must hold.
Carried WhatAReaderTakes(const std::string& s) {
    Carried carried;
    std::size_t v = s.find('\xff');
    while (v != std::string::npos && v + 64 <= s.size()) {
        const std::size_t next = s.find('\xff', v + 1);
        if (next != v + 64 && !(next == std::string::npos && v + 64 == s.size())) {
            v = next;
            continue;
        }
        Frame f;
        for (int i = 0; i < 64; ++i) f[i] = static_cast<unsigned char>(s[v + i]);
        int sum = 0;
        for (int i = 0; i < 63; ++i) sum += f[i];
        if (f[63] == (sum % 256) % 255) carried.Add(f);
        v = next;
    }
    return carried;
}

struct Ran {
    std::string stream;
    ledger::LedgerFile file;
};

// Runs the unit as the program asks it (a request every 40 ms), everything taken and read at
// once, then reads back the ledger text.
Ran RunWithLedger(sim::Unit& unit, std::int64_t total_ms, int first, int last) {
    Ran ran;
    const std::string request = Request(first, last, 128);
    std::string text = sim::Unit::LedgerHeader();
    for (std::int64_t t = 0; t < total_ms; t += 40) {
        unit.Receive(request);
        unit.Advance(40000);
        ran.stream += unit.TakeOutput();
        unit.ledger().Read(unit.OutputTaken());
        text += unit.ledger().TakeNewRecords();
    }
    unit.ledger().Close();
    text += unit.ledger().TakeNewRecords() + unit.LedgerTotals() + "end\t0\t0\n";
    ran.file = ledger::ReadLedger(text);
    return ran;
}

TEST(SimLedger, TextAgreesWithTheUnitAndWithWhatAReaderTakes) {
    struct Case {
        const char* name;
        Options options;
    };
    std::vector<Case> cases;
    {
        Options o;
        o.seed = 11;
        o.start_time_of_day = 8 * 3600;
        cases.push_back({"clean", o});
        o.drop_rate = 0.05;
        cases.push_back({"dropped", o});
        o.drop_rate = 0;
        o.corrupt_rate = 0.01;
        cases.push_back({"corrupt", o});
        o.corrupt_rate = 0.002;
        o.drop_rate = 0.01;
        o.flaky[3] = 0.2;
        o.pull_plug_after = 20, o.pull_plug_for = 5;
        o.silent_after = 40, o.silent_for = 5;
        cases.push_back({"everything", o});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Unit unit(c.options);
        const Ran ran = RunWithLedger(unit, 60000, 1, 8);
        const ledger::LedgerFile& l = ran.file;
        ASSERT_TRUE(l.complete);
        EXPECT_EQ(l.bad_lines, 0u);
        const auto& s = unit.stats();
        ASSERT_EQ(l.losses.size(), 6u);
        EXPECT_EQ(l.losses[0], s.dropped_frames);
        EXPECT_EQ(l.Count("lost", "dropped"), s.dropped_frames);
        EXPECT_EQ(l.losses[1], s.corrupted_frames);
        EXPECT_EQ(l.Count("lost", "corrupted"), s.corrupted_frames);
        EXPECT_EQ(l.losses[4] + l.losses[5], 0u) << "everything was taken and read";
        EXPECT_GE(l.passes, s.passes);
        for (int m = 1; m <= 8; ++m) {
            std::size_t missed = 0;
            for (const auto& f : l.frames) missed += f.kind == "missed" && f.monitor == m;
            EXPECT_EQ(missed, s.missed_passes[m]) << m;
        }
        Carried taken = WhatAReaderTakes(ran.stream);
        std::uint64_t delivered = 0, sent = 0;
        for (int m = 1; m <= 8; ++m) {
            for (int t = 1; t <= 16; ++t) {
                // Every crossing is sent once, or still waits in the monitor.
                EXPECT_EQ(l.Sum(l.crossed, m, t), unit.Crossed(m, t, 0));
                EXPECT_EQ(l.Sum(l.sent, m, t) + unit.Pending(m, t), unit.Crossed(m, t, 0));
                for (int b = 1; b <= 17; ++b) {
                    const std::size_t i = ledger::LedgerFile::At(m, t, b);
                    ASSERT_EQ(l.sent[i], l.delivered[i] + l.lost[i]);
                    // Frames on the line are those not dropped.
                    ASSERT_GE(l.sent[i], unit.Sent(m, t, b));
                    ASSERT_LE(l.delivered[i], unit.SentIntact(m, t, b));
                    ASSERT_EQ(l.delivered[i] + l.garbled[i], taken.at(m, t, b))
                        << "monitor " << m << " tube " << t << " beam " << b;
                    delivered += l.delivered[i], sent += l.sent[i];
                }
            }
        }
        EXPECT_GT(delivered, 500u);
        if (c.options.drop_rate == 0 && c.options.corrupt_rate == 0) {
            // Only the frame on its way when the run ended is cut short.
            EXPECT_LE(sent - delivered, 3 * 68u);
            EXPECT_EQ(l.frames.size(), l.Count("lost", "cut"));
            EXPECT_LE(l.frames.size(), 1u);
        } else {
            EXPECT_LT(delivered, sent);
        }
        if (c.options.pull_plug_after >= 0) {
            EXPECT_GT(l.Count("unsent", "plug-out") + l.losses[3], 0u) << "the plug cut a pass";
            EXPECT_GT(l.Count("missed"), 0u);
            std::vector<std::string> events;
            for (const auto& e : l.events) events.push_back(e.what);
            EXPECT_EQ(events,
                      (std::vector<std::string>{"plug-out", "plug-in", "silent", "answering"}));
        }
    }
}

}  // namespace
}  // namespace vig::simtest
