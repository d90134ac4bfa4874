// The comparisons of groups against values worked out by hand for a small table:
//   a = 1 2 3 4 5 (mean 3, variance 2.5), b = 3 5 6 8 10 11 (mean 43/6, variance 9.3667).
// Welch: se^2 = 2.5/5 + 9.3667/6 = 2.06111, t = 4.16667 / 1.43566 = 2.90227,
//   df = 2.06111^2 / (0.5^2/4 + 1.56111^2/5) = 7.72518, p from the t density integrated by
//   Simpson's rule = 0.0205774.
// Mann-Whitney with ties (3 and 5 stand in both): mid-ranks of b 3.5 6.5 8 9 10 11, sum 48,
//   U = 48 - 21 = 27; var = 30/12 (12 - 12/110) = 29.7273; z = (27 - 15 - 0.5) / 5.45227 =
//   2.10921; p = erfc(z / sqrt 2) = 0.0349263.
// Without ties (b = 3.5 5.5 6 8 10 11): U = 28 of 30; the orderings of 5 and 6 values with U of
//   28 or more number 1 + 1 + 2, so p = 2 * 4 / C(11, 5) = 8 / 462.
// Hedges: pooled sd = sqrt((4 * 2.5 + 5 * 9.3667) / 9) = 2.51293, J = Gamma(4.5) / (sqrt(4.5)
//   Gamma(4)) = 0.913875, g = 0.913875 * 4.16667 / 2.51293 = 1.51529.
// Holm of 0.01, 0.04, 0.03: 3 * 0.01 = 0.03, 2 * 0.03 = 0.06, then max(0.06, 1 * 0.04) = 0.06.
#include "plot_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "plot/plot_days.h"
#include "plot_groups.h"

namespace vig::plot {
namespace {

const std::vector<double> kA = {1, 2, 3, 4, 5};
const std::vector<double> kB = {3, 5, 6, 8, 10, 11};

TEST(PlotStats, MeansAndErrors) {
    EXPECT_DOUBLE_EQ(Mean(kA), 3);
    EXPECT_NEAR(*Sd(kB), std::sqrt(46.8333333333 / 5), 1e-9);
    EXPECT_NEAR(*Sem(kA), std::sqrt(2.5 / 5), 1e-12);
    EXPECT_FALSE(Sem({4}));
}

TEST(PlotStats, WelchAgainstTheHandWorkedTable) {
    const auto w = Welch(kA, kB);
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->t, 2.9022716, 1e-6);
    EXPECT_NEAR(w->df, 7.7251757, 1e-6);
    EXPECT_NEAR(w->p, 0.0205774, 1e-6);
    // The other way round: the sign turns, p stays.
    const auto back = Welch(kB, kA);
    EXPECT_NEAR(back->t, -w->t, 1e-12);
    EXPECT_NEAR(back->p, w->p, 1e-12);
    EXPECT_FALSE(Welch({1}, kB));
    EXPECT_FALSE(Welch({2, 2}, {2, 2, 2}));  // no spread: no test
}

TEST(PlotStats, MannWhitneyWithAndWithoutTies) {
    const auto tied = MannWhitney(kA, kB);
    ASSERT_TRUE(tied);
    EXPECT_FALSE(tied->exact);
    EXPECT_DOUBLE_EQ(tied->u, 27);
    EXPECT_NEAR(tied->p, 0.0349263, 1e-6);

    const auto exact = MannWhitney(kA, {3.5, 5.5, 6, 8, 10, 11});
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->exact);
    EXPECT_DOUBLE_EQ(exact->u, 28);
    EXPECT_NEAR(exact->p, 8.0 / 462, 1e-12);
    // All of b above all of a, 3 and 3: p = 2 / C(6, 3).
    EXPECT_NEAR(MannWhitney({1, 2, 3}, {4, 5, 6})->p, 2.0 / 20, 1e-12);
    // Every value the same: nothing to tell.
    EXPECT_DOUBLE_EQ(MannWhitney({1, 1}, {1, 1, 1})->p, 1);
}

TEST(PlotStats, HedgesGAndHolm) {
    EXPECT_NEAR(*HedgesG(kA, kB), 1.5152880, 1e-6);
    EXPECT_NEAR(*HedgesG(kB, kA), -1.5152880, 1e-6);
    const std::vector<double> holm = Holm({0.01, 0.04, 0.03});
    ASSERT_EQ(holm.size(), 3u);
    EXPECT_NEAR(holm[0], 0.03, 1e-12);
    EXPECT_NEAR(holm[1], 0.06, 1e-12);
    EXPECT_NEAR(holm[2], 0.06, 1e-12);
    EXPECT_DOUBLE_EQ(Holm({0.6, 0.7})[1], 1.0);  // capped at 1
}

TEST(PlotStats, BootstrapIsRepeatableAndAroundTheDifference) {
    const auto ci = BootstrapDifference(kA, kB);
    ASSERT_TRUE(ci);
    EXPECT_LT(ci->low, 4.1666667);
    EXPECT_GT(ci->high, 4.1666667);
    EXPECT_GT(ci->low, 0);  // the groups differ: the interval stays above 0
    // The percentile interval of a difference of means is about 1.96 standard errors each side
    // (se 1.43566 less the n-1 the bootstrap leaves out): within a fifth of it.
    EXPECT_NEAR(ci->high - ci->low, 2 * 1.96 * 1.43566, 0.2 * 2 * 1.96 * 1.43566);
    const auto again = BootstrapDifference(kA, kB);
    EXPECT_EQ(again->low, ci->low);
    EXPECT_EQ(again->high, ci->high);
    const auto flat = BootstrapDifference({2, 2, 2}, {5, 5});
    EXPECT_DOUBLE_EQ(flat->low, 3);
    EXPECT_DOUBLE_EQ(flat->high, 3);
}

// Three groups: each against the first, the p values of a measure adjusted together by Holm.
TEST(PlotStats, ThreeGroupsAgainstTheFirstWithHolm) {
    plottest::DaysSet set = plottest::MakeDays(plottest::TypicalSet());
    const std::string second = "typical,2,9-16,short,";
    const std::size_t at = set.sheet.find(second);
    ASSERT_NE(at, std::string::npos);
    set.sheet.replace(at, second.size(), "typical,2,9-16,short2,");
    std::vector<MonitorData> data;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        data.push_back(ParseMonitorText(set.files[i], set.names[i]));
    }
    const Sheet sheet = ParseSheet(set.sheet, "Experiment.csv");
    ASSERT_TRUE(sheet.errors.empty());
    const Analysis a = Analyse(sheet, {&data[0], &data[1]}, 24 * 3600, std::nullopt, std::nullopt);
    ASSERT_EQ(a.groups.size(), 3u);
    std::istringstream table(StatsTable(a));
    std::string line;
    std::getline(table, line);
    std::vector<std::vector<std::string>> sleep;  // the rows of sleep_min
    int rows = 0;
    while (std::getline(table, line)) {
        ++rows;
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string x; std::getline(in, x, ',');) f.push_back(x);
        if (f[0] == "sleep_min") sleep.push_back(f);
    }
    EXPECT_EQ(rows, 6 * 2);
    ASSERT_EQ(sleep.size(), 2u);
    EXPECT_EQ(sleep[0][1], "ctrl;none;F;5;08:00-20:00");
    EXPECT_EQ(sleep[0][2], "short;none;F;5;08:00-20:00");
    EXPECT_EQ(sleep[1][2], "short2;none;F;5;08:00-20:00");
    for (const int p : {13, 16}) {  // Welch's and Mann-Whitney's
        const std::vector<double> holm = Holm({std::stod(sleep[0][p]), std::stod(sleep[1][p])});
        EXPECT_NEAR(std::stod(sleep[0][p + (p == 13 ? 1 : 2)]), holm[0], holm[0] * 1e-3);
        EXPECT_NEAR(std::stod(sleep[1][p + (p == 13 ? 1 : 2)]), holm[1], holm[1] * 1e-3);
        EXPECT_GE(std::stod(sleep[1][p + (p == 13 ? 1 : 2)]), std::stod(sleep[1][p]));
    }
    // Against the first group the differences follow the groups' means.
    EXPECT_NEAR(std::stod(sleep[0][7]), Mean(GroupValues(a, 1, 0)) - Mean(GroupValues(a, 0, 0)),
                0.01);
}

}  // namespace
}  // namespace vig::plot
