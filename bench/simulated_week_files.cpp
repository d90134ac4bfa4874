// Not a benchmark: makes the data files of a simulated week for the README's example pictures.
// Runs the program core on the in-process simulator of the unit on simulated time (as the
// in-process tests and bench_day_of_readings do), 8 monitors read every minute with the counts per
// monitor ticked, from Monday 2 March 2026 12:00 for 7 days; the unit falls silent for 20 minutes
// at midnight between 4 and 5 March and monitor 3 misses polling passes, so the pictures show how
// flagged readings look. Then copies the monitor files to a folder:
//
//     build/bench/simulated_week_files OUT_FOLDER [--days N]
//
// and says how long the simulated week took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/sim_serial.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s OUT_FOLDER [--days N]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    int days = 7;
    if (argc >= 4 && std::string(argv[2]) == "--days") days = std::atoi(argv[3]);
    if (days < 1) days = 1;

    vig::sim::Options o;
    o.SetAnswering(1, 8);
    o.seed = 41;
    o.start_time_of_day = 12 * 3600;
    o.flaky[3] = 0.0005;           // monitor 3 misses a pass now and then
    o.silent_after = 2.5 * 86400;  // the unit stops polling for 20 minutes
    o.silent_for = 20 * 60;
    vig::simtest::SimRig rig(o);
    rig.clock.seconds = vig::fake::At(2026, 3, 2, 12, 0, 0);
    rig.output_boxes = "100000";  // counts per monitor
    rig.Open(1, 8, 60);

    const auto begun = std::chrono::steady_clock::now();
    for (int d = 0; d < days; ++d) {
        for (int minute = 0; minute < 1440; ++minute) {
            rig.Ticks(60 * 25);
            // Nobody keeps a ledger here: the frames the program has read are settled and their
            // records dropped, or the simulator would hold every frame of the week in memory.
            rig.unit.ledger().Read(rig.unit.OutputTaken());
            rig.unit.ledger().TakeNewRecords();
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        std::printf("simulated day %d of %d done after %.1f s\n", d + 1, days, wall);
        std::fflush(stdout);
    }
    while (rig.w->Model().SavingMonitor() != 0) rig.Tick();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();

    std::filesystem::create_directories(out);
    int written = 0;
    for (const auto& [path, content] : rig.files.files) {
        const std::string folder = "VIGSystem4 Data/";
        const std::size_t at = path.find(folder);
        if (at == std::string::npos) continue;
        const std::filesystem::path name = out / path.substr(at + folder.size());
        std::ofstream file(name, std::ios::binary);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("simulated %d days of 8 monitors in %.1f s; %d files in %s\n", days, wall, written,
                out.c_str());
    return written > 0 ? 0 : 1;
}
