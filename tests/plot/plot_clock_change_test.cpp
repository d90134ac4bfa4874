// vigsystem4-plot across the changes of summer time (Europe/London, 2026: forward at 01:00 UTC on
// 29 March, back at 01:00 UTC on 25 October): files stamped on the wall clock and files stamped in
// standard time all year are placed on one time line, and the first turn into the second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "plot/plot_fixture.h"

namespace vig::plot {
namespace {

namespace fs = std::filesystem;
using plottest::At;
using plottest::LondonFile;
using plottest::LondonRun;

const std::string kLondon = "Europe/London";

// The instants of the readings of the runs, in order: London's standard time is UTC.
std::vector<std::int64_t> Instants(const std::vector<LondonRun>& runs) {
    std::vector<std::int64_t> out;
    for (const LondonRun& run : runs) {
        for (int k = 0; k < run.readings; ++k) out.push_back(run.first + k * run.interval);
    }
    return out;
}

// A folder of its own under the system's temporary folder, removed at the end.
struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& name)
        : path(fs::temp_directory_path() / (name + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 70 minutes of 1-minute readings across each change, and a night of 30-minute readings.
struct Across {
    const char* name;
    std::vector<LondonRun> runs;
};
const Across kAcross[] = {
    {"autumn, every minute", {{At(2026, 10, 25, 0, 25), 70, 60}}},
    {"autumn, every 30 minutes", {{At(2026, 10, 24, 22, 0), 12, 1800}}},
    {"spring, every minute", {{At(2026, 3, 29, 0, 25), 70, 60}}},
    {"spring, every 30 minutes", {{At(2026, 3, 28, 22, 0), 12, 1800}}},
};

TEST(PlotClockChange, LocalAndStandardStampsOfOneRunGiveTheSameReadings) {
    for (const Across& c : kAcross) {
        SCOPED_TRACE(c.name);
        MonitorData local = ParseMonitorText(LondonFile(c.runs, true), "Monitor1.txt");
        MonitorData standard = ParseMonitorText(LondonFile(c.runs, false), "Monitor1.txt");
        const std::string local_note = PlaceOnStandardTime(local, kLondon, std::nullopt);
        PlaceOnStandardTime(standard, kLondon, std::nullopt);
        EXPECT_NE(local_note.find("read as local time"), std::string::npos) << local_note;
        EXPECT_NE(local_note.find("standard time of Europe/London, UTC+0"), std::string::npos)
            << local_note;
        EXPECT_TRUE(local.messages.empty()) << local.messages.front();

        // Every reading kept, in the file's order, each at the instant it was taken.
        const std::vector<std::int64_t> instants = Instants(c.runs);
        ASSERT_EQ(local.readings.size(), instants.size());
        ASSERT_EQ(standard.readings.size(), instants.size());
        for (std::size_t i = 0; i < instants.size(); ++i) {
            EXPECT_EQ(local.readings[i].time, instants[i]) << "reading " << i + 1;
            EXPECT_EQ(standard.readings[i].time, instants[i]) << "reading " << i + 1;
        }
        EXPECT_EQ(local.interval, c.runs[0].interval);

        // Nothing missing, and the same summary and bins as the standard stamps give.
        const auto tubes = *ParseTubes("1-16");
        const auto a = Summarise(local, tubes, std::nullopt);
        const auto b = Summarise(standard, tubes, std::nullopt);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a[0].missing, 0);
        EXPECT_EQ(a[0].readings, static_cast<std::int64_t>(instants.size()));
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(SummaryLine(a[k]), SummaryLine(b[k]));
        EXPECT_NE(SummaryLine(a[0]).find(",standard time of Europe/London UTC+0"),
                  std::string::npos);
        const Binned bin_a = Bin(local, 0), bin_b = Bin(standard, 0);
        EXPECT_EQ(bin_a.first_day, bin_b.first_day);
        EXPECT_EQ(bin_a.sums, bin_b.sums);
        EXPECT_EQ(bin_a.state, bin_b.state);
    }
}

// Which stamps a file holds: what the stamps show, else the settings file beside the data folder.
// A summer's file stamped on the wall clock, unless said otherwise, so that the choice moves it.
TEST(PlotClockChange, StampsAreJudgedFromTheFileThenFromTheSettingsFile) {
    const std::vector<LondonRun> summer = {{At(2026, 7, 1, 8, 0), 30, 60}};
    const std::vector<LondonRun> autumn_hourly = {{At(2026, 10, 24, 22, 0), 6, 3600}};
    std::string both = LondonFile(kAcross[2].runs, true);
    both += plottest::CountsLine(1, At(2026, 3, 29, 1, 30), 1, 1, plottest::Tube1(1));
    struct Case {
        const char* name;
        std::string file;
        bool in_data_folder;
        std::optional<std::string> settings;  // beside the data folder
        Stamps expect;
        std::string why;
        std::int64_t first;  // where the first reading is placed
    };
    const std::string kStandardLine = "Time Stamps: Standard\r\n";
    const Case cases[] = {
        {"the stamps go back every minute", LondonFile(kAcross[0].runs, true), true, std::nullopt,
         Stamps::kLocal, "the stamps go back between lines 35 and 36", At(2026, 10, 25, 0, 25)},
        {"the stamps go back every 30 minutes, against the settings",
         LondonFile(kAcross[1].runs, true), true, kStandardLine, Stamps::kLocal,
         "the stamps go back between lines 6 and 7, where the clock went back on 25 Oct 26",
         At(2026, 10, 24, 22, 0)},
        {"one stamp twice, hourly", LondonFile(autumn_hourly, true), true, std::nullopt,
         Stamps::kLocal, "the stamps go back between lines 3 and 4", At(2026, 10, 24, 22, 0)},
        {"the stamps jump forward every minute", LondonFile(kAcross[2].runs, true), true,
         kStandardLine, Stamps::kLocal, "the stamps jump forward between lines 35 and 36",
         At(2026, 3, 29, 0, 25)},
        {"the stamps jump forward every 30 minutes", LondonFile(kAcross[3].runs, true), true,
         std::nullopt, Stamps::kLocal, "jump forward between lines 6 and 7",
         At(2026, 3, 28, 22, 0)},
        {"a stamp in the skipped hour", LondonFile(kAcross[2].runs, false), true,
         "Monitor Min: 1\n", Stamps::kStandard, "line 36 is stamped 29 Mar 26 01:00:00",
         At(2026, 3, 29, 0, 25)},
        {"the settings say standard", LondonFile(summer, true), true,
         "VIGSystem4 Settings File\r\n" + kStandardLine + "End of File\r\n", Stamps::kStandard,
         "says \"Time Stamps: Standard\"", At(2026, 7, 1, 9, 0)},
        {"the settings say local, in any case", LondonFile(summer, true), true,
         "time stamps:  local\n", Stamps::kLocal, "says \"Time Stamps: Local\"",
         At(2026, 7, 1, 8, 0)},
        {"settings without the line", LondonFile(summer, true), true,
         "VIGSystem4 Settings File\r\nUpdate Interval: 60\r\nEnd of File\r\n", Stamps::kLocal,
         "has no \"Time Stamps: Standard\" line", At(2026, 7, 1, 8, 0)},
        {"the line commented out", LondonFile(summer, true), true, "# " + kStandardLine,
         Stamps::kLocal, "has no \"Time Stamps: Standard\" line", At(2026, 7, 1, 8, 0)},
        {"no settings file", LondonFile(summer, true), true, std::nullopt, Stamps::kStandard,
         "there is no", At(2026, 7, 1, 9, 0)},
        {"not in a data folder", LondonFile(summer, true), false, "Time Stamps: Local\r\n",
         Stamps::kStandard, "not in a \"VIGSystem4 Data\" folder", At(2026, 7, 1, 9, 0)},
        {"the stamps disagree", both, true, std::nullopt, Stamps::kStandard, "the stamps disagree",
         At(2026, 3, 29, 0, 25)},
    };
    const TempFolder tmp("plot_stamps_");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path lab = tmp.path / std::to_string(++n) / "lab";
        const fs::path folder = lab / (c.in_data_folder ? "VIGSystem4 Data" : "copies");
        fs::create_directories(folder);
        ASSERT_TRUE(plottest::WriteFile((folder / "Monitor1.txt").string(), c.file));
        if (c.settings) {
            ASSERT_TRUE(
                plottest::WriteFile((lab / "VIGSystem4 Settings.txt").string(), *c.settings));
        }
        MonitorData d = ReadMonitorFile((folder / "Monitor1.txt").string());
        ASSERT_FALSE(d.readings.empty());
        const std::string note = PlaceOnStandardTime(d, kLondon, std::nullopt);
        EXPECT_NE(note.find(std::string("read as ") + StampsName(c.expect)), std::string::npos)
            << note;
        EXPECT_NE(note.find(c.why), std::string::npos) << note;
        EXPECT_EQ(d.readings.front().time, c.first);
    }
}

// A run that begins inside the hour the clock repeated (the program started again there): the
// readings around it tell which of the two hours it is, and where nothing tells, it is said.
TEST(PlotClockChange, ARestartInTheRepeatedHourIsPlacedByWhatTheFileTells) {
    struct Case {
        const char* name;
        std::vector<LondonRun> runs;
        std::uint64_t undecided_line;  // 0: nothing to tell
    };
    const LondonRun before{At(2026, 10, 24, 23, 0), 40, 60};  // ends at 00:39 summer time
    const Case cases[] = {
        {"its run goes on past the hour", {before, {At(2026, 10, 25, 1, 10), 60, 60}}, 0},
        {"its run goes back an hour", {before, {At(2026, 10, 25, 0, 50), 30, 60}}, 0},
        {"the run before it went back already",
         {{At(2026, 10, 25, 0, 0), 70, 60}, {At(2026, 10, 25, 1, 20), 10, 60}},
         0},
        {"the run after it is stamped earlier",
         {before, {At(2026, 10, 25, 0, 50), 5, 60}, {At(2026, 10, 25, 1, 10), 60, 60}},
         0},
        {"nothing tells", {before, {At(2026, 10, 25, 1, 20), 10, 60}}, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorData d = ParseMonitorText(LondonFile(c.runs, true), "Monitor1.txt");
        PlaceOnStandardTime(d, kLondon, Stamps::kLocal);
        const std::vector<std::int64_t> instants = Instants(c.runs);
        ASSERT_EQ(d.readings.size(), instants.size());
        for (std::size_t i = 0; i < instants.size(); ++i) {
            // Where nothing tells, the restart is taken for the first of the two hours.
            const bool guessed = c.undecided_line != 0 && i + 1 >= c.undecided_line;
            EXPECT_EQ(d.readings[i].time, instants[i] - (guessed ? 3600 : 0)) << "reading " << i;
        }
        if (c.undecided_line == 0) {
            EXPECT_TRUE(d.messages.empty()) << d.messages.front();
        } else {
            ASSERT_EQ(d.messages.size(), 1u);
            const std::string head = "Monitor1.txt:" + std::to_string(c.undecided_line) +
                                     ": reading 1, stamped 25 Oct 26 01:20:00, begins a run in "
                                     "the hour the clock repeated";
            EXPECT_EQ(d.messages[0].substr(0, head.size()), head) << d.messages[0];
        }
    }
}

// The converter: every line as it was, but its stamp, which becomes the one the program writes
// with "Time Stamps: Standard"; all kinds of line, and lines it cannot read copied as they are.
TEST(PlotConvert, ALocalFileBecomesTheStandardFileOfTheSameRun) {
    const TempFolder tmp("plot_convert_");
    const fs::path data = tmp.path / "VIGSystem4 Data";
    const fs::path out = tmp.path / "standard";
    fs::create_directories(data);
    fs::create_directories(out);
    int n = 0;
    for (const Across& c : kAcross) {
        SCOPED_TRACE(c.name);
        const std::string name = "Monitor" + std::to_string(++n) + ".txt";
        const std::string odd = "not a line of the program\r\n";
        const std::string tail = "12\t25 Oct 2";  // a line still being written
        const std::string local = odd + LondonFile(c.runs, true, true) + odd + tail;
        const std::string standard = odd + LondonFile(c.runs, false, true) + odd + tail;
        ASSERT_TRUE(plottest::WriteFile((data / name).string(), local));
        const Conversion done =
            ConvertToStandard((data / name).string(), (out / name).string(), kLondon, std::nullopt);
        ASSERT_TRUE(done.written);
        const std::string written = Slurp(out / name);
        EXPECT_EQ(written.size(), standard.size());
        EXPECT_TRUE(written == standard);
        EXPECT_EQ(Slurp(data / name), local);  // the original as it was
        bool told = false;
        for (const std::string& m : done.messages) {
            told = told || m.find("read as local time") != std::string::npos;
        }
        EXPECT_TRUE(told);
        // Converted again, a standard file stays as it is.
        const Conversion again = ConvertToStandard(
            (out / name).string(), (tmp.path / name).string(), kLondon, std::nullopt);
        ASSERT_TRUE(again.written);
        EXPECT_TRUE(Slurp(tmp.path / name) == standard);
    }
}

TEST(PlotConvert, RefusesARestartItCannotPlaceAndLeavesNothingBehind) {
    const TempFolder tmp("plot_refuse_");
    const std::vector<LondonRun> runs = {{At(2026, 10, 24, 23, 0), 40, 60},
                                         {At(2026, 10, 25, 1, 20), 10, 60}};
    const fs::path in = tmp.path / "Monitor1.txt";
    const fs::path out = tmp.path / "out";
    fs::create_directories(out);
    ASSERT_TRUE(plottest::WriteFile(in.string(), LondonFile(runs, true, true)));
    const Conversion done =
        ConvertToStandard(in.string(), (out / "Monitor1.txt").string(), kLondon, Stamps::kLocal);
    EXPECT_FALSE(done.written);
    ASSERT_FALSE(done.messages.empty());
    // Each reading has 51 lines: the restart is on line 40 * 51 + 1.
    EXPECT_NE(done.messages.front().find(in.string() + ":2041: reading 1, stamped 25 Oct 26 "
                                                       "01:20:00"),
              std::string::npos)
        << done.messages.front();
    EXPECT_NE(done.messages.back().find("not converted"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(out));
    // Written over itself, a file is refused too.
    EXPECT_FALSE(ConvertToStandard(in.string(), in.string(), kLondon, Stamps::kStandard).written);
}

TEST(PlotZone, LondonInstantsOffsetsAndNames) {
    std::string why;
    const auto zone = LoadZone(kLondon, At(2026, 3, 1), At(2026, 11, 1), why);
    ASSERT_TRUE(zone) << why;
    EXPECT_TRUE(zone->Saves());
    EXPECT_EQ(zone->StandardOffset(), 0);
    const auto changes = zone->Changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].at, At(2026, 3, 29, 1));
    EXPECT_EQ(changes[1].at, At(2026, 10, 25, 1));
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(zone->InstantsOf(At(2026, 10, 25, 1, 30)),
              (V{At(2026, 10, 25, 0, 30), At(2026, 10, 25, 1, 30)}));
    EXPECT_EQ(zone->InstantsOf(At(2026, 10, 25, 2, 0)), (V{At(2026, 10, 25, 2, 0)}));
    EXPECT_EQ(zone->InstantsOf(At(2026, 3, 29, 1, 30)), V{});
    EXPECT_EQ(zone->InstantsOf(At(2026, 7, 1, 12, 0)), (V{At(2026, 7, 1, 11, 0)}));
    EXPECT_EQ(zone->StandardOf(At(2026, 7, 1, 11, 0)), At(2026, 7, 1, 11, 0));

    const auto berlin = LoadZone("Europe/Berlin", At(2026, 7, 1), At(2026, 7, 2), why);
    ASSERT_TRUE(berlin) << why;
    EXPECT_EQ(OffsetText(berlin->StandardOffset()), "UTC+1");
    EXPECT_EQ(OffsetText(5 * 3600 + 1800), "UTC+5:30");
    EXPECT_EQ(OffsetText(-3 * 3600 - 1800), "UTC-3:30");
    for (const char* bad : {"Europe/Lndon", "../../etc/passwd", "", "/etc/localtime"}) {
        EXPECT_FALSE(ZoneExists(bad, why)) << bad;
    }
    EXPECT_FALSE(LoadZone("Europe/Lndon", 0, 0, why));
    EXPECT_NE(why.find("no such zone"), std::string::npos) << why;
}

}  // namespace
}  // namespace vig::plot
