// The comparisons of groups of vigsystem4-plot: Welch's t test, the Mann-Whitney U test (exact
// without ties for small groups, else the normal approximation corrected for ties and for
// continuity), a percentile bootstrap interval of the difference of means, Hedges' g and Holm's
// adjustment. The distributions are Boost.Math's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vig::plot {

double Mean(const std::vector<double>& x);
// The sample standard deviation (n - 1); nullopt below two values.
std::optional<double> Sd(const std::vector<double>& x);
// The standard error of the mean, sd / sqrt(n); nullopt below two values.
std::optional<double> Sem(const std::vector<double>& x);

struct WelchResult {
    double t = 0, df = 0, p = 0;  // of b - a; p two-sided
};
// Needs two values or more in each group and some spread in one of them.
std::optional<WelchResult> Welch(const std::vector<double>& a, const std::vector<double>& b);

struct MannWhitneyResult {
    double u = 0;  // of b: the pairs (a, b) with b above a, ties counted one half
    double p = 0;  // two-sided
    bool exact = false;
};
// Exact when there is no tie and both groups hold fewer than 50 values; otherwise the normal
// approximation with the variance corrected for ties and a continuity correction of 1/2.
std::optional<MannWhitneyResult> MannWhitney(const std::vector<double>& a,
                                             const std::vector<double>& b);

// Hedges' g of b - a: the difference of means over the pooled standard deviation, times the
// exact small-sample correction Gamma(m/2) / (sqrt(m/2) Gamma((m-1)/2)), m = n_a + n_b - 2.
std::optional<double> HedgesG(const std::vector<double>& a, const std::vector<double>& b);

struct Interval {
    double low = 0, high = 0;
};
inline constexpr int kBootstrapResamples = 10000;
inline constexpr std::uint64_t kBootstrapSeed = 20260303;
// The 95% percentile interval of mean(b) - mean(a) over `resamples` resamples of each group with
// replacement, drawn by a 64-bit Mersenne twister from `seed` (the draws are made here, not by a
// library distribution, so that the interval is the same with any standard library).
std::optional<Interval> BootstrapDifference(const std::vector<double>& a,
                                            const std::vector<double>& b,
                                            int resamples = kBootstrapResamples,
                                            std::uint64_t seed = kBootstrapSeed);

// Holm's step-down adjustment of p values, in their order.
std::vector<double> Holm(const std::vector<double>& p);

struct Analysis;
// stats.csv: for each of sleep total, light, dark, bouts, mean bout and latency (the animals'
// all-days values), every group after the first against the first: n, means, the difference
// (group minus first) with its bootstrap interval, Hedges' g, Welch's t and the Mann-Whitney U
// test, their p values adjusted by Holm over the comparisons of the measure (the same p with two
// groups). Empty without two groups.
std::string StatsTable(const Analysis& a);

}  // namespace vig::plot
