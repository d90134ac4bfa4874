// The command line of hbox-sim, kept in the library so that its checks can be tested.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "hbox_sim.h"

namespace vig::sim {

namespace {

// Leaves out untouched on failure, so a caller's default survives a bad value. The whole text must
// be used up: "0.5x" stops strtod at the x and is refused. Empty text needs its own test, because
// strtod would return 0 with end already on the terminator, which looks like success.
bool ParseDouble(const std::string& text, double& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod reads "inf" and "nan" as numbers without setting errno, so isfinite is what keeps
    // them out. The range tests in ParseRate and ParseSeconds rely on this, since a NaN compares
    // false with both bounds and would pass them.
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Both bounds are inclusive, and out is written only on success. Base 10 is fixed, so "08" reads
// as 8 and not as a faulty octal number, which lets --time-of-day take minutes such as "08".
bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 20) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseUnsigned64(const std::string& text, std::uint64_t& out) {
    // strtoull accepts a minus sign and wraps the result, so "-1" would become
    // 18446744073709551615; a leading sign is therefore refused before the call. Twenty characters
    // are enough for that largest 64-bit value.
    if (text.empty() || text.size() > 20 || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    out = v;
    return true;
}

// "1-8", "3", "1,3,5-7".
bool ParseAddresses(const std::string& text, std::array<bool, kMaxAddress + 1>& out) {
    // Built aside and copied to out only at the end, so a list that fails halfway changes nothing.
    // Index 0 stays false, because the lowest address accepted is 1.
    std::array<bool, kMaxAddress + 1> set{};
    std::size_t start = 0;
    bool any = false;
    // The test is <= so that an empty item after a trailing comma is still visited: "1," leaves
    // start at 2, equal to the size, and ParseInt refuses the empty item. For "1,3,5-7" start goes
    // 0, 2, 4 and then 8, past the size of 7, which ends the loop.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        // The first dash splits the item, so "5-7" gives a = 5 and b = 7. "-3" and "5-" leave one
        // side empty and fail, and a backward range such as "7-5" fails on a > b.
        const std::size_t dash = item.find('-');
        long long a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!ParseInt(item, 1, kMaxAddress, a)) return false;
            b = a;
        } else if (!ParseInt(item.substr(0, dash), 1, kMaxAddress, a) ||
                   !ParseInt(item.substr(dash + 1), 1, kMaxAddress, b) || a > b) {
            return false;
        }
        // Overlaps and repeats do no harm, as "1-4,3" merely sets address 3 twice.
        for (long long m = a; m <= b; ++m) set[static_cast<std::size_t>(m)] = true;
        any = true;
        start = comma + 1;
    }
    if (!any) return false;
    out = set;
    return true;
}

bool ParseRate(const std::string& text, double& out) {
    double v = 0;
    if (!ParseDouble(text, v) || v < 0 || v > 1) return false;
    out = v;
    return true;
}

bool ParseSeconds(const std::string& text, double& out) {
    double v = 0;
    // The upper bound also keeps later arithmetic in range: the main loop turns the --report value
    // into microseconds as a long long, and 1e9 seconds gives 1e15, which fits.
    if (!ParseDouble(text, v) || v < 0 || v > 1e9) return false;
    out = v;
    return true;
}

}  // namespace

// The names and limits in this text are written by hand and ParseCommandLine holds its own copies,
// for example 1 to 32 for --dump-frames, so a change to one has to be made in both.
std::string HelpText() {
    return "Usage: hbox-sim --folder DIR [options]\n"
           "       hbox-sim --link PATH [options]\n"
           "\n"
           "Plays the HBOX interface unit and its chain of activity monitors on a "
           "pseudo-terminal,\n"
           "reached through a symbolic link. vigsystem4 offers that link as the port OrbelanHBOX\n"
           "when it is named SLAB_USBtoUART in the program's \"VIGSystem4 Ports\" folder: give\n"
           "the program's folder with --folder (the one given to vigsystem4 --folder, or the\n"
           "folder that holds the program) and the link is put there, the ports folder made when\n"
           "missing. An existing symbolic link there is replaced; anything else is left alone and\n"
           "is an error. The link is removed on exit.\n"
           "Runs until SIGTERM or SIGINT. SIGUSR1 keeps the animals still (no more counts),\n"
           "SIGUSR2 lets them move again.\n"
           "\n"
           "Options:\n"
           "  --folder DIR              put the link at DIR/VIGSystem4 Ports/SLAB_USBtoUART\n"
           "  --link PATH               put the link at PATH instead (for the program to offer it\n"
           "                            as OrbelanHBOX: .../VIGSystem4 Ports/SLAB_USBtoUART)\n"
           "  --monitors LIST           addresses that answer, e.g. 1-8 or 1,3,5-7 (default 1-8)\n"
           "  --seed N                  seed of the animals and faults; equal seeds repeat "
           "(default 1)\n"
           "  --corrupt-rate R          chance, 0 to 1, that a byte sent is replaced (default 0)\n"
           "  --drop-rate R             chance, 0 to 1, that a frame is lost (default 0)\n"
           "  --flaky MONITOR:RATE      that monitor misses a polling pass with chance RATE;\n"
           "                            may be given for several monitors\n"
           "  --silent-after SECONDS    the unit stops answering this long after the start ...\n"
           "  --silent-for SECONDS      ... for this long\n"
           "  --pull-plug-after SECONDS the terminal and its link vanish this long after the "
           "start\n"
           "  --pull-plug-for SECONDS   ... and come back, under the same link, after this long\n"
           "  --still                   the animals never move, so no counts\n"
           "  --time-of-day HH:MM       clock of the day and night rhythm at the start\n"
           "                            (default: the local time)\n"
           "  --dump-frames N           dump frames per dump request, 1 to 32 (default 4)\n"
           "  --report SECONDS          print a line of figures this often (default: never)\n"
           "  --ledger FILE             write the ledger to FILE: every frame of a polling pass\n"
           "                            that was lost (dropped, corrupted, cut by the plug, never\n"
           "                            read) or never sent, as it is settled, and at exit the\n"
           "                            beam crossings by monitor, tube and beam: crossed, sent,\n"
           "                            delivered to the reader whole, lost. Tab-separated, one\n"
           "                            record a line, described by its first lines; appended\n"
           "                            every second, complete (last record 'end') once the\n"
           "                            simulator has stopped on a signal\n"
           "  --help                    this text\n"
           "  --version                 the version\n"
           "\n"
           "Exit codes: 0 after a signal, 1 when the terminal, its link or the ports folder "
           "cannot\n"
           "be made, 2 for a bad command line.\n";
}

// Failure is reported through cl.error, and an empty error means the result can be used. Words are
// read from left to right, and a repeated option overwrites its earlier value, except that --flaky
// gathers different monitors. The rules between options are checked after the loop, so their order
// on the line does not matter.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // The options that take seconds and where they go; those of a fault go in pairs, its start
    // and its length, so which were given is kept.
    const std::map<std::string, double*> seconds_options = {
        {"--silent-after", &cl.options.silent_after},
        {"--silent-for", &cl.options.silent_for},
        {"--pull-plug-after", &cl.options.pull_plug_after},
        {"--pull-plug-for", &cl.options.pull_plug_for},
        {"--report", &cl.report_every}};
    std::set<std::string> given;
    // Returns a copy of cl as filled so far, and each caller returns it at once, so the first
    // fault ends the parsing. Flags already set survive: "--help --bogus" still prints the help,
    // as main tests help before error, while "--bogus --help" stops before help is seen.
    auto fail = [&cl](const std::string& why) {
        if (cl.error.empty()) cl.error = why;
        return cl;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        // Only the first '=' splits, so "--link=/tmp/a=b" keeps "/tmp/a=b" as its value. has_value
        // is kept apart from the value so that "--seed=" counts as an empty value and does not
        // take the next word.
        const std::size_t eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
        if (name == "--help" || name == "-h") {
            cl.help = true;
            continue;
        }
        if (name == "--version" || name == "-v") {
            cl.version = true;
            continue;
        }
        if (name == "--still") {
            if (has_value) return fail("--still takes no value");
            cl.options.still = true;
            continue;
        }
        // Lists the names whose value must be fetched before the branches below run. A new option
        // with a value needs an entry here as well as a branch or a row in seconds_options; with
        // the entry alone its value would be swallowed without effect.
        static const char* const kWithValue[] = {
            "--link",         "--folder",          "--monitors",      "--seed",
            "--corrupt-rate", "--drop-rate",       "--flaky",         "--silent-after",
            "--silent-for",   "--pull-plug-after", "--pull-plug-for", "--time-of-day",
            "--dump-frames",  "--report",          "--ledger"};
        bool known = false;
        for (const char* k : kWithValue) known = known || name == k;
        if (!known) return fail("unknown option " + name);
        if (!has_value) {
            // The next word is taken whatever it looks like, so "--ledger --still" names a file
            // "--still". Advancing i keeps the loop from reading that word again as an option.
            if (i + 1 >= args.size()) return fail(name + " needs a value");
            value = args[++i];
        }
        const auto seconds = seconds_options.find(name);
        if (seconds != seconds_options.end()) {
            if (!ParseSeconds(value, *seconds->second)) {
                return fail(name + " wants seconds, not '" + value + "'");
            }
            given.insert(name);
        } else if (name == "--link") {
            // An empty path has to be refused here, because an empty cl.link stands for "not
            // given" in the last check. This branch leaves ports_folder empty, so main creates no
            // folder for --link.
            if (value.empty()) return fail("--link needs a path");
            given.insert(name);
            cl.link = value;
        } else if (name == "--folder") {
            if (value.empty()) return fail("--folder needs a folder");
            given.insert(name);
            // Trailing slashes are dropped, so "/srv/vig//" becomes "/srv/vig", but a lone "/" is
            // kept by the size test. The next step turns that "/" into an empty prefix, so the
            // joined path begins with one slash and not two.
            std::string folder = value;
            while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            cl.ports_folder = (folder == "/" ? "" : folder) + "/" + kPortsFolder;
            cl.link = cl.ports_folder + "/" + kUnitLinkName;
        } else if (name == "--ledger") {
            if (value.empty()) return fail("--ledger needs a file");
            cl.ledger = value;
        } else if (name == "--monitors") {
            if (!ParseAddresses(value, cl.options.answering)) {
                return fail("--monitors wants addresses 1 to 254 such as 1-8 or 1,3,5-7, not '" +
                            value + "'");
            }
        } else if (name == "--seed") {
            if (!ParseUnsigned64(value, cl.options.seed)) {
                return fail("--seed wants a whole number, not '" + value + "'");
            }
        } else if (name == "--corrupt-rate") {
            if (!ParseRate(value, cl.options.corrupt_rate)) {
                return fail("--corrupt-rate wants a number from 0 to 1, not '" + value + "'");
            }
        } else if (name == "--drop-rate") {
            if (!ParseRate(value, cl.options.drop_rate)) {
                return fail("--drop-rate wants a number from 0 to 1, not '" + value + "'");
            }
        } else if (name == "--flaky") {
            const std::size_t colon = value.find(':');
            long long m = 0;
            double rate = 0;
            // The missing colon is tested first, so the pieces are cut only where there is one.
            // "3:0.2" gives m = 3 and rate = 0.2.
            if (colon == std::string::npos ||
                !ParseInt(value.substr(0, colon), 1, kMaxAddress, m) ||
                !ParseRate(value.substr(colon + 1), rate)) {
                return fail("--flaky wants MONITOR:RATE such as 3:0.2, not '" + value + "'");
            }
            cl.options.flaky[static_cast<int>(m)] = rate;
        } else if (name == "--time-of-day") {
            long long h = 0, m = 0;
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseInt(value.substr(0, colon), 0, 23, h) ||
                !ParseInt(value.substr(colon + 1), 0, 59, m)) {
                return fail("--time-of-day wants HH:MM, not '" + value + "'");
            }
            // Seconds since midnight, from 0 to 86340: "7:05" gives 7 * 3600 + 5 * 60 = 25500.
            cl.options.start_time_of_day = static_cast<int>(h * 3600 + m * 60);
            // Midnight is a valid 0, so the number alone cannot show whether the option was given.
            // Without this flag main would replace it with the local time.
            cl.time_of_day_set = true;
        } else if (name == "--dump-frames") {
            long long n = 0;
            if (!ParseInt(value, 1, 32, n)) {
                return fail("--dump-frames wants a number from 1 to 32, not '" + value + "'");
            }
            cl.options.dump_frames_per_request = static_cast<int>(n);
        }
    }
    // A set counts a name as 0 or 1 however often it was given, so unequal counts mean exactly one
    // of the pair is present. Giving neither is fine.
    if (given.count("--silent-after") != given.count("--silent-for")) {
        return fail("--silent-after and --silent-for go together");
    }
    if (given.count("--pull-plug-after") != given.count("--pull-plug-for")) {
        return fail("--pull-plug-after and --pull-plug-for go together");
    }
    // Both options write cl.link, so with both given the later one would silently win.
    if (given.count("--link") + given.count("--folder") > 1) {
        return fail("give --folder DIR or --link PATH, not both");
    }
    // Help and version end the program before any link is made, so they are excused from naming
    // one.
    if (cl.link.empty() && !cl.help && !cl.version) {
        return fail("--folder DIR (the program's folder) or --link PATH is required");
    }
    return cl;
}

}  // namespace vig::sim
