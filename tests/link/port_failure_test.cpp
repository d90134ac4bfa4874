// A port whose far end goes away (a pulled plug) while it still holds bytes that arrived before:
// those frames reach the decoders, the last one included, whether the cycle reads the port next
// or a port search closes it first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frames.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::MakeFrame;
using fake::ModelRig;
using testing::CountsFrame;
using testing::OpenPort;
using testing::TubeBlock;

enum class When { NextTick, SearchFirst };

struct FailureCase {
    const char* what;
    bool failed;       // the far end went away
    When when;         // what comes next: the cycle's read, or a search that closes the port
    std::string torn;  // bytes of a frame cut off by the plug, after the whole frames
    bool pass_closed;  // the unit's frame at the very end reached the decoders
};

class HeldBytes : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HeldBytes, ReachTheDecodersBeforeThePortCloses) {
    const FailureCase& c = GetParam();
    ModelRig rig;
    OpenPort(rig);
    Acquisition& model = rig.Model();
    ASSERT_TRUE(model.Ports().Open());
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 2;
    TubeBlock one;
    one.inc.fill(1);
    one.position = 3;
    // One whole polling pass: all four counts frames of both monitors, then the unit's own
    // frame that closes it, with nothing after it but the torn start of the next frame.
    std::string pass;
    int sequence = 0;
    for (int m = 1; m <= 2; ++m) {
        for (int g = 0; g < 16; g += 4) pass += CountsFrame(m, g, ++sequence, {one, one, one, one});
    }
    rig.serial.incoming = pass + MakeFrame(0, 0, 0, ++sequence) + c.torn;
    rig.serial.failed = c.failed;
    if (c.when == When::SearchFirst) {
        model.SearchPortAgain();
        model.Messages().ShowNow("Port Search",
                                 model.Time().Ticks());  // the search runs on this tick
    }
    const int closes = rig.serial.closes;
    rig.Tick();

    for (int m = 1; m <= 2; ++m) {
        for (int t = 1; t <= 16; ++t)
            EXPECT_EQ(model.Values().Live(m).counts[t][0], 17) << m << " tube " << t;
    }
    const int status = c.pass_closed ? 1 : 0;
    EXPECT_EQ(model.Passes().Of(1).status, status);
    EXPECT_EQ(model.Passes().Of(2).status, status);
    if (c.failed) {
        // Nothing of a finished stream is kept to be joined to the bytes of another port.
        EXPECT_EQ(model.Scanner().Kept(), "");
        EXPECT_EQ(model.Table().At(0, cells::kChecksumWrong), 0) << "no frame was cut wrongly";
    } else {
        // A live port keeps the last frame until the next frame start shows where it ends.
        EXPECT_EQ(model.Scanner().Kept().size(), 64 + c.torn.size());
    }
    if (c.when == When::SearchFirst) {
        EXPECT_EQ(rig.serial.closes, closes + 1);
        EXPECT_FALSE(model.Watch().SearchAsked());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Unplug, HeldBytes,
    ::testing::Values(
        FailureCase{"failed, read by the next tick", true, When::NextTick, "", true},
        FailureCase{"failed, a torn frame after the last whole one", true, When::NextTick,
                    std::string(1, '\xff') + std::string(20, '\x01'), true},
        FailureCase{"failed while a search was asked for", true, When::SearchFirst, "", true},
        FailureCase{"failed while a search was asked for, torn frame", true, When::SearchFirst,
                    std::string(1, '\xff') + "abc", true},
        FailureCase{"live port: the last frame waits", false, When::NextTick, "", false}));

TEST(HeldBytes, FailedPortIsReadEveryTickUntilTheSilenceSearchClosesIt) {
    ModelRig rig;
    OpenPort(rig);
    Acquisition& model = rig.Model();
    rig.serial.incoming = MakeFrame(0, 0, 0, 1);
    rig.serial.failed = true;
    const std::size_t sent = rig.serial.sent.size();
    rig.Tick();
    EXPECT_EQ(model.Watch().TicksWithoutFrame(), 0) << "the last frame counts as received";
    EXPECT_EQ(model.Passes().Of(1).status, 51);
    EXPECT_EQ(rig.serial.sent.size(), sent) << "a failed port sends nothing";
    // The port stays silent; the usual silence rule searches for it again.
    for (int i = 0; i < 260 && !model.Watch().SearchAsked(); ++i) rig.Tick();
    EXPECT_TRUE(model.Watch().SearchAsked());
}

// Fault-log entries that name `text`, without their stamps.
std::vector<std::string> EntriesAbout(const ModelRig& rig, const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : rig.files.lines("VIGSystem4 Log.txt")) {
        const auto at = line.find(text);
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

// A flaky USB link for half a day: every minute the port fails and the next search opens it again,
// and every third search finds the list of ports shrinking under it. The fault log gets a few
// entries an hour of each fault, not one each time.
TEST(PortFailure, StormOfPortErrorsStaysWithinTheRateLimit) {
    ModelRig rig;
    OpenPort(rig);
    Acquisition& model = rig.Model();
    ASSERT_TRUE(model.Ports().Open());
    int failures = 0, shrunk = 0;
    for (int minute = 0; minute < 12 * 60; ++minute) {
        rig.clock.Advance(60 * 1000);
        rig.serial.FailWith("Resource error");
        ++failures;
        if (minute % 3 == 0) {
            // The list shrinks while it is read: the port is not found this time.
            rig.serial.shrink_after_count = 0;
            model.SetSerialPort();
            ++shrunk;
            ASSERT_FALSE(model.Ports().Open());
            rig.serial.shrink_after_count = -1;
            rig.clock.Advance(10 * 1000);
        }
        model.SetSerialPort();
        ASSERT_TRUE(model.Ports().Open());
    }
    model.Close();
    const std::size_t hours = static_cast<std::size_t>(rig.clock.elapsed_ms / 3600000 + 1);
    const struct {
        std::string text;
        int happened;
    } faults[] = {{"Serial port error: Resource error on ttyUSB0", failures},
                  {"Port reset name exception", shrunk}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.text);
        const auto entries = EntriesAbout(rig, f.text);
        // At most two an hour, and the first and the last.
        EXPECT_LE(entries.size(), 2u * hours + 2);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.front(), f.text);
        // The last entry, at quit, still counts every time.
        int times = 1;
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const std::string rest = entries[i].substr(f.text.size() + 2);
            times = rest.rfind("cleared after ", 0) == 0 ? std::stoi(rest.substr(14))
                                                         : times + std::stoi(rest);
        }
        EXPECT_EQ(times, f.happened);
    }
}

}  // namespace
}  // namespace vig
