// The frame scanner alone: bytes in, frames and counts of bad input out.
#include "link/frame_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "link/frame_layout.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

std::string Frame(int monitor, int tube = 1) {
    return fake::MakeFrame(monitor, tube, 128);
}

std::string BadChecksum(int monitor) {
    std::string f = Frame(monitor);
    // The modulo keeps the wrong checksum within 0 to 254, so 254 becomes 0 and never 0xFF, which
    // the scanner would see as a start byte. The cast is needed because plain char may be signed.
    f[frame::kChecksum] =
        static_cast<char>((static_cast<unsigned char>(f[frame::kChecksum]) + 1) % 255);
    return f;
}

struct ScanCase {
    const char* name;
    std::vector<std::string> reads;  // one scan each; the last one ends the stream when `ended`
    bool ended;
    std::vector<int> monitors;  // of the valid frames, in order, over all scans
    // A run of stray bytes counts once, not per byte: "abc" before the first start gives a
    // no_start of 1.
    int no_start, not_a_frame_on, checksum_wrong;
    // Bytes still held after the last scan: 64 where a whole frame waits for the next start, 0
    // once the stream has ended.
    std::size_t kept;
};

class FrameScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FrameScannerCases, FramesAndBadInput) {
    const ScanCase& c = GetParam();
    FrameScanner scanner;
    std::vector<int> monitors;
    int no_start = 0, not_a_frame_on = 0, checksum_wrong = 0;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        // Only the last read may end the stream; the earlier ones must leave a torn frame waiting
        // for its rest.
        const bool last = i + 1 == c.reads.size();
        const FrameScanner::Result& r = scanner.Scan(c.reads[i], last && c.ended);
        for (const FrameBytes& f : r.frames) monitors.push_back(f[frame::kMonitor]);
        // Each result covers its own scan, so the counts are summed over the reads.
        no_start += r.no_start;
        not_a_frame_on += r.not_a_frame_on;
        checksum_wrong += r.checksum_wrong;
    }
    EXPECT_EQ(monitors, c.monitors);
    EXPECT_EQ(no_start, c.no_start);
    EXPECT_EQ(not_a_frame_on, c.not_a_frame_on);
    EXPECT_EQ(checksum_wrong, c.checksum_wrong);
    EXPECT_EQ(scanner.Kept().size(), c.kept);
}

// In the torn case the reads hold 30, 74 and 88 bytes. The second completes frame 1 and brings the
// start of frame 2, so frame 1 is taken there; the third does the same for frame 2 and leaves
// frame 3 waiting.
INSTANTIATE_TEST_SUITE_P(
    Scans, FrameScannerCases,
    ::testing::Values(
        // A frame is judged once the next one's start is in: the last waits for more.
        ScanCase{"two frames, the second waits", {Frame(1) + Frame(2)}, false, {1}, 0, 0, 0, 64},
        ScanCase{"the stream ends: both taken", {Frame(1) + Frame(2)}, true, {1, 2}, 0, 0, 0, 0},
        ScanCase{"torn across three reads",
                 {Frame(1).substr(0, 30), Frame(1).substr(30) + Frame(2).substr(0, 40),
                  Frame(2).substr(40) + Frame(3)},
                 false,
                 {1, 2},
                 0,
                 0,
                 0,
                 64},
        ScanCase{
            "bytes before the first start", {"abc" + Frame(1) + Frame(2)}, false, {1}, 1, 0, 0, 64},
        ScanCase{"a start byte that is no frame's",
                 {std::string(1, '\xFF') + "0123456789" + Frame(1) + Frame(2)},
                 false,
                 {1},
                 0,
                 1,
                 0,
                 64},
        ScanCase{
            "a wrong checksum", {BadChecksum(1) + Frame(2) + Frame(3)}, false, {2}, 0, 0, 1, 64},
        ScanCase{"a torn frame at the end of the stream is dropped",
                 {Frame(1) + Frame(2).substr(0, 20)},
                 true,
                 {1},
                 0,
                 0,
                 0,
                 0}),
    [](const ::testing::TestParamInfo<ScanCase>& param) {
        // Test names may hold only letters, digits and underscores, so everything else in the
        // description becomes an underscore. Two descriptions must not become equal this way, as
        // names within a suite have to be unique.
        std::string name = param.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(FrameScanner, SizesOfTheReadsUntilTaken) {
    FrameScanner scanner;
    // The starting values lie the wrong way round, fewest above most, so the first ordinary read
    // replaces both.
    EXPECT_EQ(scanner.Sizes().fewest, 999);
    EXPECT_EQ(scanner.Sizes().most, 0);
    scanner.Scan("abc", false);
    scanner.Scan(std::string(200, 'x'), false);
    // An empty read counts as well and brings the fewest down to 0.
    scanner.Scan("", false);
    const FrameScanner::ReadSizes taken = scanner.TakeSizes();
    EXPECT_EQ(taken.fewest, 0);
    EXPECT_EQ(taken.most, 200);
    EXPECT_EQ(scanner.Sizes().fewest, 999) << "taken: they start again";
    EXPECT_EQ(scanner.Sizes().most, 0);
}

TEST(FrameScanner, DropKeptForgetsATornFrame) {
    FrameScanner scanner;
    scanner.Scan(Frame(1).substr(0, 50), false);
    EXPECT_EQ(scanner.Kept().size(), 50u);
    scanner.DropKept();
    // The 14 bytes left of frame 1 no longer have a start before them and count as one piece of
    // bad input. Had the first 50 been kept, frame 1 would have been completed and taken. Frame 3
    // is there to let frame 2 be judged and itself waits.
    const FrameScanner::Result& r = scanner.Scan(Frame(1).substr(50) + Frame(2) + Frame(3), false);
    EXPECT_EQ(r.no_start, 1);  // the rest of the dropped frame
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0][frame::kMonitor], 2);
}

}  // namespace
}  // namespace vig
