// The unit's ledger after seeded runs with faults: its text says what the unit's own counters
// say, and its delivered crossings are exactly what a reader takes from the byte stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "sim/sim_test_support.h"
#include "support/ledger_file.h"
#include "terminal.h"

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

// The unit served on a real pseudo-terminal as hbox-sim serves it, and a reader that stops
// taking bytes some way before the end. The bytes it leaves in the terminal go with it when it
// closes: their frames, whole or in part, are lost, and the ledger's delivered crossings are
// exactly those of the bytes the reader took. Beyond the terminal's input queue (4095 bytes) the
// bytes wait inside the kernel, where the queue's count does not see them.
TEST(SimLedger, BytesLeftUnreadWhenTheTerminalClosesAreLostNotDelivered) {
    // A pseudo-terminal takes about 22 KB that nobody reads before it refuses more: every case
    // stays below that, so that every byte is written.
    struct Case {
        const char* name;
        std::size_t left;  // bytes the reader leaves, at most
        int steps;         // of 40 ms of the line, about 920 bytes each
    };
    const Case cases[] = {{"all read", 0, 38},
                          {"a frame and a half left", 100, 38},
                          {"three times the input queue left", 12000, 38},
                          {"nothing read", std::string::npos, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.seed = 23;
        o.start_time_of_day = 8 * 3600;
        sim::Unit unit(o);
        sim::Terminal term;
        std::string why;
        ASSERT_TRUE(sim::OpenTerminal(term, why)) << why;
        // The reader as the program opens it: no minimum, no timeout, never waiting.
        const int reader = open(term.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        termios tio{};
        ASSERT_EQ(tcgetattr(reader, &tio), 0);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ASSERT_EQ(tcsetattr(reader, TCSANOW, &tio), 0);

        const std::string request = Request(1, 8, 128);
        std::string stream, taken;
        const auto read_up_to = [&](std::size_t target) {
            char buffer[4096];
            while (taken.size() < target) {
                const ssize_t n =
                    read(reader, buffer, std::min(sizeof buffer, target - taken.size()));
                if (n > 0) {
                    taken.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                pollfd p{reader, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) return;
            }
        };
        for (int step = 0; step < c.steps; ++step) {
            unit.Receive(request);
            unit.Advance(40000);
            const std::string out = unit.TakeOutput();
            ASSERT_EQ(sim::Put(term, stream.size(), out), out.size());
            stream += out;
            if (c.left != std::string::npos && stream.size() > c.left) {
                read_up_to(stream.size() - c.left);
            }
            sim::NoteWhatWasRead(unit.ledger(), term, unit.OutputTaken());
        }
        ASSERT_EQ(unit.OutputTaken(), stream.size());
        ASSERT_GT(stream.size(), 10000u);
        sim::SettleBeforeClosing(unit.ledger(), term, unit.OutputTaken(), 0);
        close(reader);
        sim::CloseTerminal(term);
        unit.ledger().Close();

        ASSERT_EQ(stream.compare(0, taken.size(), taken), 0);
        const std::size_t left = stream.size() - taken.size();
        EXPECT_EQ(left, std::min(c.left, stream.size()));
        Carried carried = WhatAReaderTakes(taken);
        std::uint64_t delivered = 0, lost = 0;
        for (int m = 1; m <= 8; ++m) {
            for (int t = 1; t <= 16; ++t) {
                for (int b = 1; b <= 17; ++b) {
                    ASSERT_EQ(unit.ledger().Delivered(m, t, b), carried.at(m, t, b))
                        << "monitor " << m << " tube " << t << " beam " << b;
                    delivered += unit.ledger().Delivered(m, t, b);
                    lost += unit.ledger().LostCrossings(m, t, b);
                }
            }
        }
        // Frames left behind, whole or in part, are lost in the terminal; only the last frame
        // written may be cut instead, had the run ended in it.
        const std::uint64_t frames_left = (left + 63) / 64;
        EXPECT_GE(unit.ledger().Losses(sim::Loss::kUnread) + 1, frames_left);
        EXPECT_LE(unit.ledger().Losses(sim::Loss::kUnread), frames_left + 1);
        if (left == 0) {
            EXPECT_EQ(unit.ledger().Losses(sim::Loss::kUnread), 0u);
        }
        if (taken.size() > 5000) {
            EXPECT_GT(delivered, 0u);
        }
        if (left > 5000) {
            EXPECT_GT(lost, 0u);
        }
    }
}

// hbox-sim closes the terminal as soon as the plug is out by the clock, while the unit sees it
// at its next step: what the line carried in between reached nobody, including the rest of a
// frame whose start the reader has.
TEST(SimLedger, OutputAfterTheTerminalClosedIsCutNotDelivered) {
    Options o;
    o.seed = 23;
    o.start_time_of_day = 20 * 3600;
    sim::Unit unit(o);
    sim::Terminal term;
    std::string why;
    ASSERT_TRUE(sim::OpenTerminal(term, why)) << why;
    const int reader = open(term.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    unit.Advance(60'000'000);  // a minute of crossings waiting in the monitors
    unit.Receive(Request(1, 8, 128));
    unit.Advance(40000);
    const std::string out = unit.TakeOutput();
    ASSERT_GE(out.size(), 64u * 9);

    const std::size_t before = 3 * 64 + 21;  // three frames and the start of a fourth
    EXPECT_EQ(sim::PutOutput(unit.ledger(), term, 0, out.substr(0, before)), 0u);
    std::string taken;
    char buffer[4096];
    while (taken.size() < before) {
        pollfd p{reader, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 2000), 0);
        const ssize_t n = read(reader, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        taken.append(buffer, static_cast<std::size_t>(n));
    }
    sim::NoteWhatWasRead(unit.ledger(), term, before);
    close(reader);
    sim::CloseTerminal(term);
    EXPECT_EQ(sim::PutOutput(unit.ledger(), term, before, out.substr(before)), 0u);
    unit.ledger().Close();

    ASSERT_EQ(taken, out.substr(0, before));
    Carried carried = WhatAReaderTakes(taken);
    std::uint64_t delivered = 0, sent = 0;
    for (int m = 1; m <= 8; ++m) {
        for (int t = 1; t <= 16; ++t) {
            for (int b = 1; b <= 17; ++b) {
                ASSERT_EQ(unit.ledger().Delivered(m, t, b), carried.at(m, t, b))
                    << "monitor " << m << " tube " << t << " beam " << b;
                delivered += unit.ledger().Delivered(m, t, b);
                sent += unit.Sent(m, t, b);
                ASSERT_EQ(unit.ledger().Delivered(m, t, b) + unit.ledger().LostCrossings(m, t, b),
                          unit.Sent(m, t, b));
            }
        }
    }
    // The pass carried crossings beyond the reader's part, so some were lost.
    EXPECT_LT(delivered, sent);
}

// The bytes taken back at a close are placed by content: the reader may have read between our
// reads (a held-up program waking just then), so counting them back from the end would lose
// frames the reader has and keep ones it never got.
TEST(SimLedger, BytesTakenBackArePlacedWhereverTheReaderReadBetween) {
    // 64 numbered "frames" of 64 bytes; frame i is 64 bytes of the value i.
    std::string out;
    for (int i = 0; i < 64; ++i) out.append(64, static_cast<char>(i));
    const auto part = [&](std::size_t from, std::size_t to) { return out.substr(from, to - from); };
    using Ranges = std::vector<sim::SentBytes::Range>;
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        Ranges placed;
    };
    const std::vector<Case> cases = {
        {"one piece up to the end", {part(3000, 4096)}, {{3000, 4096}}},
        {"the reader read between our pieces",
         {part(1000, 1500), part(1600, 2500), part(3000, 4096)},
         {{1000, 1500}, {1600, 2500}, {3000, 4096}}},
        {"the reader took the tail after our last read", {part(2000, 2100)}, {{2000, 2100}}},
        {"pieces end to end", {part(100, 2000), part(2000, 4096)}, {{100, 2000}, {2000, 4096}}},
        {"nothing left", {}, {}},
    };
    sim::SentBytes sent;
    sent.Put(0, out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = sent.Place(c.pieces);
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(*placed, c.placed);
    }

    // Bytes the terminal would not take leave a hole in the offsets.
    sim::SentBytes holed;
    holed.Put(0, part(0, 1000));
    holed.Put(1500, part(1500, 2000));
    EXPECT_EQ(holed.Place({part(900, 1000) + part(1500, 1600)}), Ranges({{900, 1600}}));
    EXPECT_EQ(holed.Place({part(1500, 1600)}), Ranges({{1500, 1600}}));
    // Bytes that were never put cannot be placed.
    EXPECT_FALSE(holed.Place({part(1200, 1300)}).has_value());
    // Pieces out of order cannot be either.
    EXPECT_FALSE(sent.Place({part(3000, 3100), part(1000, 1100)}).has_value());

    // On a real terminal, with the unit's own frames: our end reads, the reader reads, we read
    // the rest; our pieces are placed around the reader's.
    Options o;
    o.seed = 23;
    sim::Unit unit(o);
    sim::Terminal term;
    std::string why;
    ASSERT_TRUE(sim::OpenTerminal(term, why)) << why;
    const int reader = open(term.slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    unit.Receive(Request(1, 8, 128));
    unit.Advance(40000);
    const std::string frames = unit.TakeOutput();
    ASSERT_GE(frames.size(), 64u * 9);
    ASSERT_EQ(sim::Put(term, 0, frames), frames.size());
    // Our end takes the first three frames, the reader the next two, and we the rest.
    std::vector<std::string> pieces;
    char buffer[4096];
    const auto take = [&](int fd, std::size_t n) {
        std::string got;
        while (got.size() < n) {
            pollfd p{fd, POLLIN, 1000};
            ASSERT_GT(poll(&p, 1, 1000), 0);
            const ssize_t r = read(fd, buffer, std::min(sizeof buffer, n - got.size()));
            ASSERT_GT(r, 0);
            got.append(buffer, static_cast<std::size_t>(r));
        }
        if (fd == term.slave) pieces.push_back(got);
    };
    take(term.slave, 3 * 64);
    take(reader, 2 * 64);
    take(term.slave, frames.size() - 5 * 64);
    const auto placed = term.sent.Place(pieces);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, Ranges({{0, 3 * 64}, {5 * 64, frames.size()}}));
    close(reader);
    sim::CloseTerminal(term);
}

}  // namespace
}  // namespace vig::simtest

namespace vig::simtest {
namespace {

// A corrupted counts frame whose bytes still pass every check is taken by a reader for what it
// claims, but only when the reader gets all of it: one left in the terminal at the close, cut by
// the plug or never written claims nothing.
TEST(SimLedger, CorruptedFrameThatPassesChecksClaimsOnlyWhenRead) {
    std::string bytes(64, '\0');
    bytes[0] = '\xff';
    bytes[1] = 5;  // claims monitor 5
    bytes[2] = 8;  // tubes 9 to 12
    bytes[3] = '\x80';
    bytes[10] = 0x40;  // beam 1 of tube 9 broken once
    int sum = 0;
    for (int i = 0; i < 63; ++i) sum += static_cast<unsigned char>(bytes[i]);
    bytes[63] = static_cast<char>((sum % 256) % 255);
    const struct {
        const char* name;
        int bytes_out;
        std::function<void(sim::Ledger&)> then;
        std::uint64_t garbled;
    } cases[] = {
        {"read whole", 64, [](sim::Ledger& l) { l.Read(64); }, 1},
        {"left unread at the close", 64, [](sim::Ledger& l) { l.Lost(0, 64, sim::Loss::kUnread); },
         0},
        {"half of it unwritten", 32, [](sim::Ledger& l) { l.Lost(32, 64, sim::Loss::kUnwritten); },
         0},
        {"cut by the plug", 20, [](sim::Ledger& l) { l.LoseCurrent(sim::Loss::kCut); }, 0},
        {"cut by the end of the stream", 40, [](sim::Ledger&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Ledger ledger;
        sim::FrameIncrements real{};
        real[0][3] = 1;  // what the monitor really sent: another beam of monitor 2
        ledger.FrameOnLine(0, 1, 2, 0, real, bytes, true);
        ledger.BytesOut(static_cast<std::uint64_t>(c.bytes_out));
        c.then(ledger);
        ledger.Close();
        EXPECT_EQ(ledger.Garbled(5, 9, 1), c.garbled);
        EXPECT_EQ(ledger.Delivered(2, 1, 3), 0u);
        EXPECT_EQ(ledger.LostCrossings(2, 1, 3), 1u);
    }
}

}  // namespace
}  // namespace vig::simtest
