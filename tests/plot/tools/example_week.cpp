// Writes the generated days of the tests to a folder, as a lab would have them: the data files,
// the experiment sheet, and the truth they were made from (truth.csv: each animal's minutes asleep
// a day). For ./run.sh's demo, the README's pictures and by hand:
//   plot_example_week DIR [DAYS] [MONITORS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plot/plot_days.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: plot_example_week DIR [DAYS (7)] [MONITORS (2)]\n");
        return 2;
    }
    vig::plottest::DaysPlan plan = vig::plottest::TypicalSet();
    plan.days = argc > 2 ? std::atoi(argv[2]) : 7;
    plan.monitors = argc > 3 ? std::atoi(argv[3]) : 2;
    if (plan.days < 3 || plan.days > 62 || plan.monitors < 2 || plan.monitors > 32) {
        std::fprintf(stderr, "plot_example_week: DAYS 3 to 62, MONITORS 2 to 32\n");
        return 2;
    }
    const vig::plottest::DaysSet set = vig::plottest::MakeDays(plan);
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = true;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        ok = ok && vig::plottest::WriteFile((dir / set.names[i]).string(), set.files[i]);
    }
    ok = ok && vig::plottest::WriteFile((dir / "Experiment.csv").string(), set.sheet);
    std::string truth = "monitor,tube,group,dead,empty,day,sleep_min,sleep_light_min\n";
    for (const auto& a : set.truth.animals) {
        for (std::size_t d = 0; d < a.sleep.size(); ++d) {
            truth += std::to_string(a.monitor) + "," + std::to_string(a.tube) + "," +
                     (a.ctrl ? "ctrl" : "short") + "," + (a.dead ? "1" : "0") + "," +
                     (a.empty ? "1" : "0") + "," + std::to_string(d + 1) + "," +
                     std::to_string(a.sleep[d]) + "," + std::to_string(a.light[d]) + "\n";
        }
    }
    ok = ok && vig::plottest::WriteFile((dir / "truth.csv").string(), truth);
    if (!ok) {
        std::fprintf(stderr, "plot_example_week: %s: cannot be written\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s: %d monitors, %d days, Experiment.csv, truth.csv\n", argv[1],
                plan.monitors, plan.days);
    return 0;
}
