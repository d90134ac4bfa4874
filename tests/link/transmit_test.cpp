/*
 * Checks the 12-byte request sent to the unit, first as built by UnitRequest alone and then as it
 * leaves the model through a fake serial port. The table of cases feeds screen, monitors, tube and
 * data return code into one Next call and compares the bytes and the code kept afterwards. The
 * later tests cover what depends on earlier calls: the request a screen repeats, the count of
 * dropped ones and the first dump request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frames.h"
#include "link/unit_request.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::ModelRig;
using testing::Bytes;

struct RequestCase {
    const char* what;
    int show_select;
    // Next takes these in another order, the monitor and tube on show before the range; all are
    // ints, so a swap would still compile.
    int monitor_min, monitor_max, monitor_show, tube_show, data_rtn;
    std::vector<int> bytes;
    // The code the request holds after Next: the dump case keeps its 127, while the status case
    // goes from 131 to 128.
    int data_rtn_after;
};

class Request : public ::testing::TestWithParam<RequestCase> {};

// The request alone, from what the screen asks.
TEST_P(Request, BytesOfTheRequest) {
    const auto& c = GetParam();
    UnitRequest request;
    request.SetDataReturn(c.data_rtn);
    const std::string sent =
        request.Next({c.show_select, c.monitor_show, c.tube_show, c.monitor_min, c.monitor_max});
    EXPECT_EQ(Bytes(sent), c.bytes);
    EXPECT_EQ(request.DataReturn(), c.data_rtn_after);
}

const std::vector<int> kZeros7 = {0, 0, 0, 0, 0, 0, 0};
// The check byte is passed in, not computed, so each case states its own sum: for 1, 1, 128 it is
// 255 + 1 + 1 + 128 = 385, less 256 gives 0x81.
std::vector<int> Req(int b1, int b2, int b3, int check) {
    std::vector<int> v = {255, b1, b2, b3};
    v.insert(v.end(), kZeros7.begin(), kZeros7.end());
    v.push_back(check);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Request,
    ::testing::Values(
        RequestCase{"counts 1..1", kScreenCounts, 1, 1, 1, 0, 0, Req(1, 1, 128, 0x81), 128},
        RequestCase{"levels of monitor 3", kScreenLevels, 1, 4, 3, 0, 0, Req(3, 1, 131, 0x86), 131},
        // 255 + 126 + 3 + 127 = 511, whose low byte is 255: the checksum is 0, never 255.
        RequestCase{"dump sum 511", kScreenDump, 100, 130, 126, 3, 127, Req(126, 3, 127, 0), 127},
        RequestCase{"status screen polls the range", kScreenStatus, 5, 36, 7, 2, 131,
                    Req(5, 36, 128, (255 + 5 + 36 + 128) % 256 % 255), 128},
        RequestCase{"preferences", kScreenPrefs, 200, 231, 7, 2, 0,
                    Req(200, 231, 128, (255 + 200 + 231 + 128) % 256 % 255), 128},
        RequestCase{"dwell", kScreenDwell, 2, 3, 2, 0, 0, Req(2, 3, 128, (255 + 2 + 3 + 128) % 256),
                    128},
        RequestCase{"moves", kScreenMoves, 2, 3, 2, 0, 0, Req(2, 3, 128, (255 + 2 + 3 + 128) % 256),
                    128}));

TEST(Transmit, FrameScreenKeepsSendingThePreviousRequest) {
    UnitRequest request;
    const std::string levels = request.Next({kScreenLevels, 3, 0, 1, 1});
    // Monitor and range differ from the first call, so a rebuilt request would not compare equal.
    EXPECT_EQ(request.Next({kScreenFrame, 9, 0, 20, 22}), levels);
    EXPECT_EQ(request.DataReturn(), 131);
}

TEST(Transmit, BusyPortDropsTheRequestAndCountsIt) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    rig.serial.bytes_left_to_send = 12;
    model.Transmit();
    model.Transmit();
    EXPECT_TRUE(rig.serial.sent.empty());
    EXPECT_EQ(model.Table().At(0, cells::kRequestDropped), 2);
    // At 99999 the counter is full: another drop must leave it there.
    model.Table().Set(0, cells::kRequestDropped, 99999);
    model.Transmit();
    EXPECT_EQ(model.Table().At(0, cells::kRequestDropped), 99999);
    // Nothing was queued: once the port is free exactly one request goes out.
    rig.serial.bytes_left_to_send = 0;
    model.Transmit();
    EXPECT_EQ(rig.serial.sent.size(), 1u);
}

TEST(Transmit, FirstDumpRequestAsksForCodeOneOfTubeOne) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    model.ShowMonitor(4);
    model.ShowTube(1);  // what entering the Dump screen sets
    model.SetDataReturn(1);
    model.ShowScreen(kScreenDump);
    model.Transmit();
    EXPECT_EQ(Bytes(rig.serial.sent.at(0)), Req(4, 1, 1, (255 + 4 + 1 + 1) % 256));
}

}  // namespace
}  // namespace vig
