// Realistic days for the tests, the benchmark and the demo of vigsystem4-plot's group results,
// with the truth they were made from: monitors of 16 tubes read every minute, tubes 1-8 of each
// the control group ("ctrl") and 9-16 a short sleeper ("short"); a rhythm under lights on from
// 08:00 to 20:00 (sleep in long bouts by night, short naps by day); animals that die; a tube left
// empty; and a monitor that misses its polling passes for a few hours (flagged readings, zeros).
//
// An animal is asleep in bouts of 5 minutes or more and crosses a beam in most waking minutes;
// while awake it may stand still for up to 3 minutes, never at the edge of a bout, so that the
// 5-minute rule finds exactly its sleep wherever the readings are whole.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/plot_fixture.h"
#include "plot_data.h"
#include "plot_sheet.h"

namespace vig::plottest {

struct DaysPlan {
    int monitors = 2;
    int days = 5;                            // of the sheet's window, from lights-on
    std::int64_t start = At(2026, 3, 2, 8);  // the window's start, at lights-on
    // Tubes that die: monitor, tube, minute of the window at which they stop for good.
    struct Death {
        int monitor = 0, tube = 0;
        int minute = 0;
    };
    std::vector<Death> deaths;
    std::vector<std::array<int, 2>> empty;  // monitor, tube: nothing in it
    // A monitor that misses polling passes: its readings flagged (status 51, counts 0).
    int gap_monitor = 0;
    int gap_from_minute = 0, gap_minutes = 0;
    std::uint64_t seed = 1;
};

// The set as a lab would meet it: the files begin 8 hours before the window (the animals
// settling in) and end an hour after it.
inline DaysPlan TypicalSet() {
    DaysPlan s;
    // Monitor 1 tube 5 (ctrl) dies at 2026-03-04 00:10, on day 3; monitor 2 tube 12 (short) on
    // day 3 too, at 15:00; monitor 2 tube 16 was never filled; monitor 2 misses its passes from
    // 10:00 to 13:00 on day 2.
    s.deaths = {{1, 5, (16 * 60 + 10) + 24 * 60}, {2, 12, 7 * 60 + 2 * 24 * 60}};
    s.empty = {{2, 16}};
    s.gap_monitor = 2;
    s.gap_from_minute = 24 * 60 + 2 * 60;
    s.gap_minutes = 3 * 60;
    return s;
}

// What the days were made from.
struct DaysTruth {
    struct Animal {
        int monitor = 0, tube = 0;
        bool ctrl = true;
        bool dead = false, empty = false;
        // Minutes asleep in the window per day (from lights-on), and in the light and the dark.
        std::vector<int> sleep, light;
        int bouts_begun = 0;
    };
    std::vector<Animal> animals;
    // The mean over the kept animals (neither dead nor empty) of their sleep per day.
    double MeanSleep(bool ctrl) const {
        double sum = 0;
        int n = 0;
        for (const Animal& a : animals) {
            if (a.ctrl != ctrl || a.dead || a.empty) continue;
            for (const int m : a.sleep) sum += m;
            n += static_cast<int>(a.sleep.size());
        }
        return n == 0 ? 0 : sum / n;
    }
};

struct DaysSet {
    std::vector<std::string> names;  // "Monitor1.txt", ...
    std::vector<std::string> files;  // their bytes
    std::string sheet;               // Experiment.csv
    DaysTruth truth;
};

namespace days_detail {

inline std::uint64_t Mix(std::uint64_t& s) {
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A length of about `mean` minutes, at least `least`.
inline int Length(std::uint64_t& s, int mean, int least) {
    const double u = (static_cast<double>(Mix(s) >> 11) + 0.5) / 9007199254740992.0;
    const int n = static_cast<int>(-std::log(u) * (mean - least)) + least;
    return n < least ? least : n;
}

}  // namespace days_detail

// The minutes of one animal, from the files' first minute: -1 asleep, else its crossings.
inline std::vector<int> AnimalMinutes(int monitor, int tube, bool ctrl, int minutes,
                                      std::int64_t first_minute, std::uint64_t seed) {
    using days_detail::Length;
    using days_detail::Mix;
    std::uint64_t s = seed * 1000003u + static_cast<std::uint64_t>(monitor * 97 + tube);
    std::vector<int> out(static_cast<std::size_t>(minutes), 0);
    int at = 0;
    bool asleep = false;
    while (at < minutes) {
        const std::int64_t t = first_minute + at * 60;
        const int hour = static_cast<int>((t % plot::kDay + plot::kDay) % plot::kDay / 3600);
        const bool light = hour >= 8 && hour < 20;
        int length = 0;
        if (asleep) {
            // The short sleepers sleep in shorter bouts, by night above all.
            length = light ? Length(s, ctrl ? 14 : 9, 5) : Length(s, ctrl ? 70 : 28, 5);
        } else {
            length = light ? Length(s, ctrl ? 45 : 60, 3) : Length(s, ctrl ? 10 : 16, 3);
        }
        for (int k = 0; k < length && at + k < minutes; ++k) {
            int& m = out[static_cast<std::size_t>(at + k)];
            if (asleep) {
                m = -1;
                continue;
            }
            // Standing still for a minute now and then, never at a bout's edge nor for long.
            const bool edge = k == 0 || k == length - 1;
            const bool still = !edge && Mix(s) % 5 == 0 &&
                               !(at + k >= 1 && out[static_cast<std::size_t>(at + k - 1)] == 0);
            m = still ? 0 : 1 + static_cast<int>(Mix(s) % (light ? 8 : 3));
        }
        at += length;
        asleep = !asleep;
    }
    return out;
}

inline DaysSet MakeDays(const DaysPlan& plan) {
    DaysSet set;
    const std::int64_t files_from = plan.start - 8 * 3600;
    const int minutes = (plan.days * 24 + 9) * 60;
    const int window_offset = 8 * 60;  // minutes from the files' start to the window's
    const int window_minutes = plan.days * 24 * 60;
    set.sheet =
        "experiment,monitor,tubes,genotype,treatment,sex,age_days,start,end,lights,exclude,notes\n";
    for (int m = 1; m <= plan.monitors; ++m) {
        std::array<std::vector<int>, 16> tubes;
        for (int t = 1; t <= 16; ++t) {
            const bool ctrl = t <= 8;
            tubes[t - 1] = AnimalMinutes(m, t, ctrl, minutes, files_from, plan.seed);
            DaysTruth::Animal truth;
            truth.monitor = m;
            truth.tube = t;
            truth.ctrl = ctrl;
            for (const auto& e : plan.empty) {
                if (e[0] == m && e[1] == t) {
                    truth.empty = true;
                    std::fill(tubes[t - 1].begin(), tubes[t - 1].end(), 0);
                }
            }
            for (const auto& d : plan.deaths) {
                if (d.monitor != m || d.tube != t) continue;
                truth.dead = true;
                // The last waking minute before it stops crosses a beam: its death is then.
                auto& v = tubes[t - 1];
                const int stop = window_offset + d.minute;
                v[static_cast<std::size_t>(stop - 1)] = 1;
                std::fill(v.begin() + stop, v.end(), 0);
            }
            truth.sleep.assign(static_cast<std::size_t>(plan.days), 0);
            truth.light.assign(static_cast<std::size_t>(plan.days), 0);
            for (int k = 0; k < window_minutes; ++k) {
                const int v = tubes[t - 1][static_cast<std::size_t>(window_offset + k)];
                if (v >= 0) continue;
                ++truth.sleep[static_cast<std::size_t>(k / 1440)];
                if (k % 1440 < 12 * 60) ++truth.light[static_cast<std::size_t>(k / 1440)];
                if (k == 0 || tubes[t - 1][static_cast<std::size_t>(window_offset + k - 1)] >= 0) {
                    ++truth.bouts_begun;
                }
            }
            set.truth.animals.push_back(truth);
        }
        std::string text;
        text.reserve(static_cast<std::size_t>(minutes) * 130);
        for (int i = 1; i <= minutes; ++i) {
            const int k = i - 1;  // the minute the reading covers
            const bool gap = m == plan.gap_monitor && k >= window_offset + plan.gap_from_minute &&
                             k < window_offset + plan.gap_from_minute + plan.gap_minutes;
            std::array<int, 16> counts{};
            for (int t = 0; t < 16 && !gap; ++t) {
                counts[t] = std::max(0, tubes[t][static_cast<std::size_t>(k)]);
            }
            text +=
                CountsLine(i, files_from + i * 60, gap ? line::kStatusMissedPass : 1, m, counts);
        }
        set.names.push_back("Monitor" + std::to_string(m) + ".txt");
        set.files.push_back(std::move(text));
        const std::string window = plot::MinuteText(plan.start) + "," +
                                   plot::MinuteText(plan.start + plan.days * plot::kDay) +
                                   ",08:00-20:00,,";
        set.sheet += "typical," + std::to_string(m) + ",1-8,ctrl,none,F,5," + window + "\n";
        set.sheet += "typical," + std::to_string(m) + ",9-16,short,none,F,5," + window + "\n";
    }
    return set;
}

}  // namespace vig::plottest
