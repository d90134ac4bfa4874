/*
 * Compares the groups of an analysis and gives the results as CSV text. StatsTable takes group 0
 * as the reference and sets each other group against it, measure by measure, with Welch's t test,
 * the Mann-Whitney test, Hedges' g and a bootstrap interval, then adjusts the p values by Holm's
 * method within each measure. Differences are the second sample minus the first throughout. A
 * statistic that its samples cannot support comes back as nullopt and becomes an empty field. The
 * functions share no state, and the bootstrap seeds its own generator on each call, so the same
 * data gives the same table.
 */
#include "plot_stats.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>

#include "plot_groups.h"

namespace vig::plot {

namespace {

// Sample variance, divided by n - 1. It needs at least two values: one would give 0 / 0, and none
// would wrap the unsigned subtraction. Sd, Welch and HedgesG check the sizes before calling it.
double Variance(const std::vector<double>& x) {
    const double m = Mean(x);
    double s = 0;
    for (const double v : x) s += (v - m) * (v - m);
    return s / static_cast<double>(x.size() - 1);
}

// Draws below n without a library distribution: the same numbers everywhere.
std::size_t Below(std::mt19937_64& rng, std::size_t n) {
    // The limit is a multiple of n, and draws at or above it are thrown away, so each remainder is
    // equally likely; a bare x % n would slightly favour the small ones. For n = 10 the limit ends
    // in 610 where UINT64_MAX ends in 615, so only six values are drawn again. n must not be zero.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x = rng();
    while (x >= limit) x = rng();
    return static_cast<std::size_t>(x % n);
}

double ResampledMean(std::mt19937_64& rng, const std::vector<double>& x) {
    double s = 0;
    // Draws with replacement, as many as the sample holds, so a value may count several times or
    // not at all.
    for (std::size_t i = 0; i < x.size(); ++i) s += x[Below(rng, x.size())];
    return s / static_cast<double>(x.size());
}

// The percentile of sorted values, interpolated between the two nearest (R's type 7).
double Quantile(const std::vector<double>& sorted, double q) {
    // h is a fractional position: with 5 values and q = 0.025 it is 0.1, a tenth of the way from
    // the first value to the second. `hi` is capped so that q = 1 does not read past the end. The
    // values must be sorted and not empty.
    const double h = (static_cast<double>(sorted.size()) - 1) * q;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

}  // namespace

double Mean(const std::vector<double>& x) {
    // An empty sample gives 0, which looks like a real mean, so StatsTable tests for emptiness
    // itself and leaves the field blank.
    if (x.empty()) return 0;
    return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

std::optional<double> Sd(const std::vector<double>& x) {
    if (x.size() < 2) return std::nullopt;
    return std::sqrt(Variance(x));
}

std::optional<double> Sem(const std::vector<double>& x) {
    const auto sd = Sd(x);
    if (!sd) return std::nullopt;
    return *sd / std::sqrt(static_cast<double>(x.size()));
}

std::optional<WelchResult> Welch(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() < 2 || b.size() < 2) return std::nullopt;
    // These are the squared standard errors of the two means, not the plain variances.
    const double va = Variance(a) / static_cast<double>(a.size());
    const double vb = Variance(b) / static_cast<double>(b.size());
    // With no spread in either sample t would be divided by zero. Spread in one of them is enough
    // to go on.
    if (va + vb <= 0) return std::nullopt;
    WelchResult r;
    r.t = (Mean(b) - Mean(a)) / std::sqrt(va + vb);
    // The Welch-Satterthwaite degrees of freedom, usually not a whole number. For {1, 2, 3}
    // against {3, 4, 5} both errors are 1/3, so t = 2 / sqrt(2/3) = 2.449 and df = (4/9) / (1/9) =
    // 4.
    r.df =
        (va + vb) * (va + vb) /
        (va * va / static_cast<double>(a.size() - 1) + vb * vb / static_cast<double>(b.size() - 1));
    const boost::math::students_t dist(r.df);
    // The upper tail is asked for through complement, since 1 - cdf would lose the digits of a
    // small p; doubling it makes the test two-sided.
    r.p = std::min(1.0, 2 * boost::math::cdf(boost::math::complement(dist, std::fabs(r.t))));
    return r;
}

std::optional<MannWhitneyResult> MannWhitney(const std::vector<double>& a,
                                             const std::vector<double>& b) {
    if (a.empty() || b.empty()) return std::nullopt;
    const std::size_t na = a.size(), nb = b.size(), n = na + nb;
    // Mid-ranks of the pooled values.
    std::vector<std::pair<double, bool>> all;  // value, from b
    all.reserve(n);
    for (const double v : a) all.emplace_back(v, false);
    for (const double v : b) all.emplace_back(v, true);
    std::sort(all.begin(), all.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    double rank_b = 0, ties = 0;
    // Each turn handles one run of equal values, from i up to but not including j. Its ranks i + 1
    // to j are averaged, so the order the sort leaves within a run does not matter. For {1, 2} and
    // {2, 3} the ranks are 1, 2.5, 2.5 and 4.
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j < n && all[j].first == all[i].first) ++j;
        const double mid = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
        const auto t = static_cast<double>(j - i);
        // A run of one adds 0, so `ties` stays exactly 0 when all values differ, which the choice
        // of method below relies on.
        ties += t * t * t - t;
        for (std::size_t k = i; k < j; ++k) rank_b += all[k].second ? mid : 0;
        i = j;
    }
    MannWhitneyResult r;
    // Taking off the smallest rank sum b could have leaves the number of pairs in which b is above
    // a, a tie counting half. In the example above, 6.5 - 3 = 3.5.
    r.u = rank_b - static_cast<double>(nb * (nb + 1)) / 2;
    const double mean_u = static_cast<double>(na * nb) / 2;
    // The exact counts hold only without ties, and the table grows with na * nb, so large samples
    // go to the normal approximation.
    if (ties == 0 && na < 50 && nb < 50) {
        // The number of orderings giving each U, by adding one value at a time:
        // c(i, j, u) = c(i - 1, j, u - j) + c(i, j - 1, u).
        const std::size_t most = na * nb;
        // The counts are doubles because they outgrow 64-bit integers: two samples of 49 have
        // about 2.5e28 orderings.
        std::vector<std::vector<double>> c(nb + 1, std::vector<double>(most + 1, 0));
        for (std::size_t j = 0; j <= nb; ++j) c[j][0] = 1;  // i = 0
        for (std::size_t i = 1; i <= na; ++i) {
            std::vector<std::vector<double>> next(nb + 1, std::vector<double>(most + 1, 0));
            next[0][0] = 1;
            for (std::size_t j = 1; j <= nb; ++j) {
                for (std::size_t u = 0; u <= i * j; ++u) {
                    // The largest of the i + j values is either from b, standing above all i of a
                    // and adding i to U, or from a, adding nothing. `c` still holds the row for i
                    // - 1, so it must not be replaced until all j are done.
                    next[j][u] = (u >= i ? next[j - 1][u - i] : 0) + c[j][u];
                }
            }
            c = std::move(next);
        }
        // c[nb][u] counts the orderings in which b is above a in u pairs.
        const std::vector<double>& counts = c[nb];
        const double total = std::accumulate(counts.begin(), counts.end(), 0.0);
        const auto u = static_cast<std::size_t>(std::llround(r.u));
        double below = 0, above = 0;
        for (std::size_t k = 0; k <= most; ++k) {
            // The observed U belongs to both tails, so twice the smaller can pass the total and is
            // capped at 1. For {1, 2} against {3, 4} the counts are 1, 1, 2, 1, 1 and U is 4, so p
            // = 2 * 1 / 6 = 0.333.
            if (k <= u) below += counts[k];
            if (k >= u) above += counts[k];
        }
        r.p = std::min(1.0, 2 * std::min(below, above) / total);
        r.exact = true;
        return r;
    }
    const double nd = static_cast<double>(n);
    const double var = static_cast<double>(na * nb) / 12 * ((nd + 1) - ties / (nd * (nd - 1)));
    // If all n values are equal, ties is n³ - n and its quotient is n + 1, which cancels the
    // variance to 0: for n = 4, 60 / 12 = 5.
    if (var <= 0) {
        r.p = 1;  // every value the same
        return r;
    }
    const double d = r.u - mean_u;
    // The continuity correction moves U half a step towards its mean. U and its mean are multiples
    // of 0.5, so the correction can reach zero but not change the sign.
    const double corrected = d == 0 ? 0 : d - (d > 0 ? 0.5 : -0.5);
    const double z = corrected / std::sqrt(var);
    const boost::math::normal normal;
    r.p = std::min(1.0, 2 * boost::math::cdf(boost::math::complement(normal, std::fabs(z))));
    return r;
}

std::optional<double> HedgesG(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() < 2 || b.size() < 2) return std::nullopt;
    const double m = static_cast<double>(a.size() + b.size() - 2);
    const double pooled = std::sqrt((static_cast<double>(a.size() - 1) * Variance(a) +
                                     static_cast<double>(b.size() - 1) * Variance(b)) /
                                    m);
    if (pooled <= 0) return std::nullopt;
    // The factor that shrinks the effect size for small samples, worked through log-gamma because
    // the gamma function itself overflows for large m. For {1, 2, 3} against {3, 4, 5}, m is 4 and
    // the factor 0.798, so a raw effect of 2 becomes 1.596.
    const double j = std::exp(std::lgamma(m / 2) - std::lgamma((m - 1) / 2)) / std::sqrt(m / 2);
    return j * (Mean(b) - Mean(a)) / pooled;
}

std::optional<Interval> BootstrapDifference(const std::vector<double>& a,
                                            const std::vector<double>& b, int resamples,
                                            std::uint64_t seed) {
    if (a.empty() || b.empty() || resamples < 2) return std::nullopt;
    std::mt19937_64 rng(seed);
    std::vector<double> diffs(static_cast<std::size_t>(resamples));
    for (double& d : diffs) {
        // The mean of `a` is drawn in its own statement because C++ does not fix which side of a
        // minus is evaluated first; in one expression the same seed could give different intervals
        // with different compilers.
        const double ma = ResampledMean(rng, a);
        d = ResampledMean(rng, b) - ma;
    }
    std::sort(diffs.begin(), diffs.end());
    return Interval{Quantile(diffs, 0.025), Quantile(diffs, 0.975)};
}

std::vector<double> Holm(const std::vector<double>& p) {
    const std::size_t m = p.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return p[x] < p[y]; });
    std::vector<double> out(m);
    double running = 0;
    for (std::size_t k = 0; k < m; ++k) {
        // The k-th smallest p, from 0, is multiplied by m - k and capped at 1; the running maximum
        // keeps a larger p from ending below a smaller one. {0.01, 0.04, 0.03} becomes {0.03,
        // 0.06, 0.06}: 0.04 * 1 is raised to the 0.06 of 0.03 * 2. Results go back in the order of
        // the input.
        running = std::max(running, std::min(1.0, static_cast<double>(m - k) * p[order[k]]));
        out[order[k]] = running;
    }
    return out;
}

std::string StatsTable(const Analysis& a) {
    std::string out = CsvLine({"measure",
                               "group_a",
                               "group_b",
                               "n_a",
                               "n_b",
                               "mean_a",
                               "mean_b",
                               "difference",
                               "ci95_low",
                               "ci95_high",
                               "hedges_g",
                               "welch_t",
                               "welch_df",
                               "welch_p",
                               "welch_p_holm",
                               "mann_whitney_u",
                               "mann_whitney_p",
                               "mann_whitney_exact",
                               "mann_whitney_p_holm",
                               "bootstrap"}) +
                      "\n";
    // With fewer than two groups there is nothing to compare, and the table is its header line
    // alone.
    if (a.groups.size() < 2) return out;
    // This text reports the constants, while the call to BootstrapDifference below passes neither
    // count nor seed, so its defaults must agree with them.
    const std::string bootstrap = "percentile interval, " + std::to_string(kBootstrapResamples) +
                                  " resamples, seed " + std::to_string(kBootstrapSeed);
    const auto text = [](const std::optional<double>& v, int places) {
        return v ? Fixed(*v, places) : std::string();
    };
    const auto p_text = [](const std::optional<double>& v) {
        if (!v) return std::string();
        char s[32];
        // Four significant digits keep a very small p readable, as 1.234e-05, where fixed places
        // would round it to zero.
        std::snprintf(s, sizeof s, "%.4g", *v);
        return std::string(s);
    };
    // sleep_min, sleep_light_min, sleep_dark_min, sleep_bouts, mean_bout_min, latency_min
    for (const std::size_t which : {0u, 1u, 2u, 3u, 4u, 6u}) {
        const std::vector<double> first = GroupValues(a, 0, which);
        struct Row {
            std::vector<std::string> fields;
            std::optional<double> welch_p, mw_p;
        };
        std::vector<Row> rows;
        for (std::size_t g = 1; g < a.groups.size(); ++g) {
            const std::vector<double> other = GroupValues(a, static_cast<int>(g), which);
            Row row;
            const auto welch = Welch(first, other);
            const auto mw = MannWhitney(first, other);
            const auto ci = BootstrapDifference(first, other);
            const bool both = !first.empty() && !other.empty();
            // The fields follow the header's order, and the Holm step writes to columns 14 and 18
            // by number, so a column added or moved has to be changed in all three places.
            row.fields = {kMeasureNames[which],
                          a.groups[0].label,
                          a.groups[g].label,
                          std::to_string(first.size()),
                          std::to_string(other.size()),
                          first.empty() ? "" : Fixed(Mean(first), 2),
                          other.empty() ? "" : Fixed(Mean(other), 2),
                          both ? Fixed(Mean(other) - Mean(first), 2) : "",
                          ci ? Fixed(ci->low, 2) : "",
                          ci ? Fixed(ci->high, 2) : "",
                          text(HedgesG(first, other), 3),
                          welch ? Fixed(welch->t, 3) : "",
                          welch ? Fixed(welch->df, 2) : ""};
            if (welch) row.welch_p = welch->p;
            if (mw) row.mw_p = mw->p;
            row.fields.push_back(p_text(row.welch_p));
            row.fields.emplace_back();  // adjusted below
            row.fields.push_back(mw ? Fixed(mw->u, 1) : "");
            row.fields.push_back(p_text(row.mw_p));
            row.fields.emplace_back(mw ? (mw->exact ? "yes" : "no") : "");
            row.fields.emplace_back();
            row.fields.push_back(bootstrap);
            rows.push_back(std::move(row));
        }
        // Holm over the comparisons of this measure that could be made.
        for (const bool welch : {true, false}) {
            std::vector<double> ps;
            for (const Row& r : rows) {
                if (const auto& p = welch ? r.welch_p : r.mw_p) ps.push_back(*p);
            }
            const std::vector<double> adjusted = Holm(ps);
            std::size_t k = 0;
            for (Row& r : rows) {
                // Rows without a p value are skipped here just as when `ps` was filled, which
                // keeps k in step with the rows. They also do not count towards the number of
                // comparisons Holm corrects for.
                if (!(welch ? r.welch_p : r.mw_p)) continue;
                r.fields[welch ? 14 : 18] = p_text(adjusted[k++]);
            }
        }
        for (const Row& r : rows) out += CsvLine(r.fields) + "\n";
    }
    return out;
}

}  // namespace vig::plot
