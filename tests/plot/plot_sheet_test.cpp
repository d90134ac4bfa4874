// The experiment sheet of vigsystem4-plot: windows given as dates or times, the sheet read with
// its errors naming line and column, and the template written for a set of files.
#include "plot_sheet.h"

#include <gtest/gtest.h>

#include "plot/plot_fixture.h"

namespace vig::plot {
namespace {

using plottest::At;

TEST(PlotWindow, DatesAndTimesAreTakenAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> want;
        bool date_only;
    };
    const Case cases[] = {
        {"2026-03-03", At(2026, 3, 3), true},
        {"2026-03-03 08:00", At(2026, 3, 3, 8), false},
        {"2026-03-03T08:00", At(2026, 3, 3, 8), false},
        {"2026-03-03 23:59:30", At(2026, 3, 3, 23, 59, 30), false},
        {"2026-03-03 8:00", std::nullopt, false},
        {"2026-03-03 24:00", std::nullopt, false},
        {"2026-03-03 08:60", std::nullopt, false},
        {"2026-02-29 08:00", std::nullopt, false},
        {"2026-03-03 08:00 ", std::nullopt, false},
        {"2026-03-03_08:00", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool date_only = !c.date_only;
        EXPECT_EQ(ParseDateTime(c.text, &date_only), c.want);
        if (c.want) {
            EXPECT_EQ(date_only, c.date_only);
        }
    }
    EXPECT_EQ(MinuteText(At(2026, 3, 3, 8, 5, 59)), "2026-03-03 08:05");
    EXPECT_EQ(SecondText(At(2026, 3, 3, 8, 5, 59)), "2026-03-03 08:05:59");
}

// A window from 08:00 keeps the readings whose minute began at 08:00 or later: the reading
// stamped 08:00 covers 07:59 to 08:00 and is left out, as is the one that begins at the end.
TEST(PlotWindow, KeepsReadingsByTheStartOfTheirInterval) {
    MonitorData d = ParseMonitorText(plottest::RhythmFile(1, At(2026, 3, 2), 3), "m");
    KeepWindow(d, At(2026, 3, 3, 8), At(2026, 3, 4, 8, 30));
    ASSERT_EQ(d.readings.size(), 1440u + 30);
    EXPECT_EQ(d.readings.front().time, At(2026, 3, 3, 8, 1));
    EXPECT_EQ(d.readings.back().time, At(2026, 3, 4, 8, 30));
    // The days of before: --to of a day reads to its end.
    MonitorData days = ParseMonitorText(plottest::RhythmFile(1, At(2026, 3, 2), 3), "m");
    KeepDays(days, ParseIsoDay("2026-03-03"), ParseIsoDay("2026-03-03"));
    EXPECT_EQ(days.readings.size(), 1440u);
}

constexpr const char* kHeader =
    "experiment,monitor,tubes,genotype,treatment,sex,age_days,start,end,lights,exclude,notes";

TEST(PlotSheet, ReadsRowsWithTheLabsOwnColumns) {
    const std::string text = std::string("\xEF\xBB\xBF") + kHeader +
                             ",incubator,batch\r\n"
                             "e1,1,1-8,ctrl,none,M,5,2026-03-02 08:00,2026-03-07 08:00,"
                             "08:00-20:00,,\"fed at 09:00, then \"\"left\"\"\",A,7\r\n"
                             "\r\n"
                             "e1,1,9,mut,none,M,5,2026-03-02 08:00,2026-03-07 08:00,08:00-20:00,"
                             "escaped on day 1,,A,7\r\n"
                             // Tube 9 again, in a later window: another animal.
                             "e2,1,9-16,mut,none,F,,2026-03-07 08:00,2026-03-09 08:00,DD,,,B,8\n";
    const Sheet s = ParseSheet(text, "Experiment.csv");
    ASSERT_TRUE(s.errors.empty()) << s.errors.front();
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.columns.size(), 14u);
    EXPECT_EQ(s.columns[12], "incubator");
    const SheetRow& a = s.rows[0];
    EXPECT_EQ(a.line, 2u);
    EXPECT_EQ(a.monitor, 1);
    EXPECT_TRUE(a.tubes[1] && a.tubes[8] && !a.tubes[9]);
    EXPECT_EQ(a.start, At(2026, 3, 2, 8));
    EXPECT_EQ(a.end, At(2026, 3, 7, 8));
    ASSERT_TRUE(a.lights);
    EXPECT_EQ(a.lights->on, 8 * 3600);
    EXPECT_EQ(a.Field(kColNotes), "fed at 09:00, then \"left\"");
    EXPECT_EQ(a.Field(13), "7");
    EXPECT_FALSE(a.Excluded());
    EXPECT_EQ(s.rows[1].line, 4u);  // the blank line counted
    EXPECT_TRUE(s.rows[1].Excluded());
    ASSERT_TRUE(s.rows[2].lights);
    EXPECT_TRUE(s.rows[2].lights->dark);
    EXPECT_FALSE(s.rows[2].lights->IsLight(12 * 3600));
    // Written back as it was read.
    EXPECT_EQ(CsvLine(a.fields),
              "e1,1,1-8,ctrl,none,M,5,2026-03-02 08:00,2026-03-07 08:00,08:00-20:00,,"
              "\"fed at 09:00, then \"\"left\"\"\",A,7");
}

// Every line that cannot be taken is an error with its line and column; nothing is guessed.
TEST(PlotSheet, EachErrorNamesItsLineAndColumn) {
    const std::string good = "e1,1,1-8,ctrl,,,,2026-03-02 08:00,2026-03-07 08:00,,,";
    struct Case {
        const char* name;
        std::string text;
        std::string error;  // the start of the first error after "s.csv:"
    };
    const std::string h = std::string(kHeader) + "\n";
    const Case cases[] = {
        {"unknown column",
         "experiment,monitor,tubes,genotyp,treatment,sex,age_days,start,end,lights,exclude,notes\n",
         "1:4: unknown column \"genotyp\": column 4 is genotype"},
        {"columns missing", "experiment,monitor,tubes\n", "1:4: column genotype is missing"},
        {"a lab's column twice", std::string(kHeader) + ",batch,batch\n" + good + ",1,2\n",
         "1:14: column \"batch\" stands twice"},
        {"no rows", h, "s.csv: no rows under the header"},
        {"too few columns", h + good + "\n" + "e1,1,9-16,mut\n",
         "3:5: 4 columns, the header has 12"},
        {"bad monitor", h + "e1,0,1-8,ctrl,,,,2026-03-02 08:00,2026-03-07 08:00,,,\n",
         "2:2: monitor \"0\""},
        {"bad tubes", h + "e1,1,1-17,ctrl,,,,2026-03-02 08:00,2026-03-07 08:00,,,\n",
         "2:3: tubes \"1-17\""},
        {"bad start", h + "e1,1,1-8,ctrl,,,,2026-03-02 8:00,2026-03-07 08:00,,,\n",
         "2:8: start \"2026-03-02 8:00\": want a date and time"},
        {"a date without its time", h + "e1,1,1-8,ctrl,,,,2026-03-02,2026-03-07 08:00,,,\n",
         "2:8: start \"2026-03-02\""},
        {"end before start", h + "e1,1,1-8,ctrl,,,,2026-03-07 08:00,2026-03-02 08:00,,,\n",
         "2:9: end \"2026-03-02 08:00\" is not after start"},
        {"bad lights", h + "e1,1,1-8,ctrl,,,,2026-03-02 08:00,2026-03-07 08:00,8-20,,\n",
         "2:10: lights \"8-20\""},
        {"bad age", h + "e1,1,1-8,ctrl,,,5d,2026-03-02 08:00,2026-03-07 08:00,,,\n",
         "2:7: age_days \"5d\""},
        {"overlapping tubes",
         h + good + "\n" + "e2,1,7-9,mut,,,,2026-03-06 08:00,2026-03-08 08:00,,,\n",
         "3:3: tube 7 of monitor 1 is also on line 2 (2026-03-02 08:00 to 2026-03-07 08:00)"},
        {"a control character",
         h + "e1,1,1-8,ct\x1b[31mrl,,,,2026-03-02 08:00,2026-03-07 08:00,,,\n",
         "2:4: column genotype holds a control character \"ct?[31mrl\""},
        {"an unclosed quote", h + good + "\"\n", "2:1: a quote opened here is never closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sheet s = ParseSheet(c.text, "s.csv");
        ASSERT_FALSE(s.errors.empty());
        const std::string want = c.error.rfind("s.csv", 0) == 0 ? c.error : "s.csv:" + c.error;
        EXPECT_EQ(s.errors.front().substr(0, want.size()), want);
    }
    // The same tubes in windows apart, and other tubes in the same window, are fine.
    const Sheet apart =
        ParseSheet(h + good + "\n" + "e2,1,1-8,mut,,,,2026-03-07 08:00,2026-03-08 08:00,,,\n" +
                       "e3,1,9-16,mut,,,,2026-03-02 08:00,2026-03-08 08:00,,,\n",
                   "s.csv");
    EXPECT_TRUE(apart.errors.empty()) << apart.errors.front();
    // A monitor without a file.
    Sheet lonely = ParseSheet(h + good + "\n" +
                                  "e1,7,1-8,ctrl,,,,2026-03-02 08:00,2026-03-07 "
                                  "08:00,,,\n",
                              "s.csv");
    ASSERT_TRUE(lonely.errors.empty());
    CheckSheetMonitors(lonely, {1});
    ASSERT_EQ(lonely.errors.size(), 1u);
    EXPECT_EQ(lonely.errors[0], "s.csv:3:2: monitor 7 has no data file among those read");
}

TEST(PlotSheet, TemplateSpansTheWholeReadingsAndReadsBack) {
    // Monitor 3 from 2026-03-02 00:00 for two days; its first reading is partial, and the last
    // one flagged.
    std::string text = plottest::RhythmFile(3, At(2026, 3, 2), 2);
    const std::size_t last = text.rfind("\r\n", text.size() - 3);
    text = text.substr(0, last + 2);  // the last reading left out
    text += plottest::CountsLine(2880, At(2026, 3, 4), 51, 3, {});
    const MonitorData d = ParseMonitorText(text, "Monitor3.txt");
    const std::string sheet = SheetTemplate({&d});
    EXPECT_EQ(sheet, std::string(kHeader) + "\n,3,1-16,,,,,2026-03-02 00:01,2026-03-03 23:59,,,\n");
    Sheet back = ParseSheet(sheet, "t.csv");
    EXPECT_TRUE(back.errors.empty());
    CheckSheetMonitors(back, {3});
    EXPECT_TRUE(back.errors.empty());
}

}  // namespace
}  // namespace vig::plot
