// The recorder alone, on the fake files: readings in, lines in the files or waiting, entries in
// the log.
#include "recording/recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording/line_layout.h"
#include "support/fake_platform.h"

namespace vig {
namespace {

constexpr const char* kFolder = "/prog/Data";
const Array1<bool, 6> kCountsOnly = {true, false, false, false, false, false};

struct Bench {
    fake::FakeFiles files;
    fake::FakeClock clock;
    std::vector<std::string> entries;
    FaultLog log{
        files, clock, [] { return std::string("stamp "); },
        [this](const std::string&, const std::string& entry) { entries.push_back(entry); }};
    std::unique_ptr<Recorder> recorder = std::make_unique<Recorder>(files, log);
    MonitorValues values;

    Bench() {
        files.folders.insert(kFolder);
        recorder->Start();
        recorder->SetFolder(kFolder);
    }
    // Reading `index` of monitor m, its first tube's total `count`, range first..last.
    void Save(int index, int m, int count, int first, int last) {
        values.counts[1][0] = count;
        recorder->Save({index, "5 Mar 10", "07:00:0" + std::to_string(index), 1, m, values},
                       kCountsOnly, first, last);
    }
    std::vector<std::string> Lines(int m) const {
        return files.lines("Data/Monitor" + std::to_string(m) + ".txt");
    }
    // Entries of monitors are held to the end of a saving pass, as the model's pass does.
    bool Logged(const std::string& entry) {
        log.WriteHeldFaults();
        for (const std::string& e : entries) {
            if (e.find(entry) != std::string::npos) return true;
        }
        return false;
    }
};

// Each reading is one counts-per-monitor line: its number first, tube 1's total in field 11.
std::string Field(const std::string& line, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = line.find(line::kSeparator, at) + 1;
    return line.substr(at, line.find(line::kSeparator, at) - at);
}

TEST(Recorder, AFullDiskHoldsTheLinesAndTheNextSaveWritesThemInOrder) {
    Bench b;
    const std::string path = std::string(kFolder) + "/Monitor3.txt";
    b.files.room[path] = 0;
    b.Save(1, 3, 11, 1, 4);
    EXPECT_TRUE(b.recorder->AnyWaiting());
    const Recorder::Waiting waiting = b.recorder->WaitingFiles();
    EXPECT_EQ(waiting.readings, 1);
    EXPECT_EQ(waiting.text.rfind("M3 waiting, 1 reading, ", 0), 0u) << waiting.text;
    EXPECT_EQ(b.recorder->TakeBanner(), "File write error");
    EXPECT_EQ(b.recorder->TakeBanner(), "") << "taken once";
    EXPECT_TRUE(b.Logged("M3: File write error")) << testing::PrintToString(b.entries);
    EXPECT_TRUE(b.Lines(3).empty());

    b.files.room.erase(path);
    b.Save(2, 3, 22, 1, 4);
    const auto lines = b.Lines(3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Field(lines[0], 1), "1");
    EXPECT_EQ(Field(lines[0], 11), "11");
    EXPECT_EQ(Field(lines[1], 1), "2");
    EXPECT_EQ(Field(lines[1], 11), "22");
    EXPECT_FALSE(b.recorder->AnyWaiting());
    EXPECT_EQ(b.recorder->WaitingFiles().text, "");
    EXPECT_EQ(b.recorder->Buffer(2).pending, 0);
    EXPECT_EQ(b.recorder->LastLines(), lines[1] + "\r\n");
}

TEST(Recorder, LinesOfAMonitorThatLeftTheRangeGoToItsOwnFile) {
    Bench b;
    const std::string path = std::string(kFolder) + "/Monitor5.txt";
    b.files.write_error.insert(path);
    b.Save(1, 5, 7, 5, 5);
    EXPECT_EQ(b.recorder->BytesWaiting(5), b.recorder->LastLines().size());
    EXPECT_EQ(b.recorder->BytesWaiting(6), 0u);
    b.files.write_error.clear();
    // A pass of another range: monitor 6 is written; 5's lines stay until the pass ends ...
    b.Save(2, 6, 9, 6, 6);
    EXPECT_EQ(b.Lines(6).size(), 1u);
    EXPECT_TRUE(b.Lines(5).empty());
    // ... and then go to monitor 5's file, not monitor 6's.
    b.recorder->WriteLeftRange(6, 6);
    ASSERT_EQ(b.Lines(5).size(), 1u);
    EXPECT_EQ(Field(b.Lines(5)[0], 6), "5");
    EXPECT_EQ(Field(b.Lines(5)[0], 11), "7");
    EXPECT_EQ(b.Lines(6).size(), 1u);
    EXPECT_FALSE(b.recorder->AnyWaiting());
}

TEST(Recorder, QuitCountsWhatCouldNotBeWrittenAndNoFolderIsAFailure) {
    Bench b;
    b.recorder->SetFolder(std::nullopt);
    b.Save(1, 2, 1, 1, 2);
    b.Save(2, 2, 1, 1, 2);
    EXPECT_EQ(b.recorder->WaitingFiles().readings, 2);
    EXPECT_EQ(b.recorder->FailureReason(), "Unable to access data folder");
    b.recorder->Flush();
    EXPECT_TRUE(b.Logged("M2: 2 readings not saved before shutdown"))
        << testing::PrintToString(b.entries);
}

}  // namespace
}  // namespace vig
