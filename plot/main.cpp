// vigsystem4-plot: actograms, daily profiles and a summary with sleep from the monitor data
// files. See "Pictures of activity: vigsystem4-plot" in the README, or --help.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "app/qt_messages.h"
#include "plot_data.h"
#include "plot_draw.h"
#include "plot_groups.h"
#include "plot_sheet.h"
#include "plot_stats.h"

namespace {

using namespace vig::plot;

// A bad command line: the reason, and where to read more.
int Fail(const QString& text) {
    // qPrintable points into a temporary that lives to the end of this statement, which is long
    // enough for fprintf but not for keeping the pointer.
    std::fprintf(stderr, "vigsystem4-plot: %s\nTry 'vigsystem4-plot --help'.\n", qPrintable(text));
    // Returned rather than passed to exit(), so that main can write "return Fail(...)" and still
    // run the destructors of its locals.
    return 2;
}

// Writes the summary to `path`; the system's reason when it cannot.
std::string WriteText(const std::string& path, const std::string& text) {
    // Opening with "wb" empties an existing file at once and writes the bytes as they are, so a
    // write that fails later leaves a short file in place of the old one.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return std::strerror(errno);
    // A count below text.size() means a failed write. Empty text gives 0 == 0 and counts as
    // written.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved before fclose, which may set errno itself and so hide why the write failed.
    const int write_error = errno;
    // A full disk may show only when the file is closed.
    if (std::fclose(file) != 0 || !written) {
        // Two failures meet here. If the write was complete, the close failed and errno is its
        // reason; if the write fell short, the reason is the one saved above, whether or not the
        // close went well.
        return std::strerror(written ? errno : write_error);
    }
    // An empty string is the sign of success; callers test why.empty().
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    vig::app::DropHarmlessQtMessages();
    // The program never opens a window: it draws offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so QT_QPA_PLATFORM has to be
    // set before this line. A value the user has set is kept; one that is set but empty is
    // replaced as well.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("vigsystem4-plot");
    QGuiApplication::setApplicationVersion(VIG_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Draws the monitor data files of VIGSystem4 (Monitor<N>.txt): actograms, daily "
        "profiles, and a summary table with sleep by the 5-minute rule. Only the per-monitor "
        "counts lines (Ct, field 7 = 0) are read; readings with a status other than 1, and "
        "those that cover only part of an interval (the first of a run, the first after a jump "
        "in the reading numbers), are drawn as marked gaps. The readings are placed on the "
        "standard time of the zone (--tz), from stamps in local or standard time (--stamps). "
        "Exit status: 0 when something was read, 1 when nothing could be read, an output could "
        "not be written or a file could not be converted, 2 for a bad command line.");
    // Declared by hand and tested with isSet further down: parse() only records what was given
    // and, unlike process(), acts on neither help nor version.
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption({"actogram", "Draw a double-plotted actogram (the default)."});
    parser.addOption({"profile", "Draw the mean daily profile with its spread."});
    // Two names for one option: value("output") further down gives the value whether it came as -o
    // or as --output.
    parser.addOption({{"o", "output"},
                      "Write the pictures to FILE: .png, .svg (one page a file; several "
                      "pages add -M<monitor> to the name) or .pdf (all pages).",
                      "FILE"});
    parser.addOption(
        {"tubes", "Tubes to draw and summarise, such as 1,5-8 (default: 1-16).", "LIST"});
    parser.addOption({"bin",
                      "Bin of MINUTES (default: the reading interval for the actogram, 30 "
                      "minutes for the profile).",
                      "MINUTES"});
    parser.addOption({"lights",
                      "Lights on and off, such as 08:00-20:00: dark phase shaded, "
                      "sleep split into light and dark.",
                      "ON-OFF"});
    parser.addOption({"from",
                      "Read from this day (YYYY-MM-DD) or this time (YYYY-MM-DD HH:MM), by the "
                      "start of each reading's interval, in standard time.",
                      "WHEN"});
    parser.addOption({"to",
                      "Read up to the end of this day (YYYY-MM-DD) or up to this time "
                      "(YYYY-MM-DD HH:MM, not included).",
                      "WHEN"});
    parser.addOption({"sheet",
                      "The experiment sheet (CSV): which tube holds which animal, when, under "
                      "which lights (default: Experiment.csv in the folder of the first file, "
                      "when there is one). See docs/experiment-sheet.md.",
                      "FILE"});
    parser.addOption({"dead-after",
                      "A tube without a crossing for HOURS up to the end of its window is dead "
                      "from its last crossing, and left out with the reason (default 24).",
                      "HOURS"});
    parser.addOption({"tables",
                      "With the experiment sheet: write animals.csv, groups.csv and stats.csv "
                      "to DIR.",
                      "DIR"});
    parser.addOption({"export-metadata",
                      "With the experiment sheet: write the metadata of the field's R scripts "
                      "to FILE (one row per tube: file, start_datetime, stop_datetime, "
                      "region_id, the sheet's columns, status).",
                      "FILE"});
    parser.addOption({"sheet-template",
                      "Print an experiment sheet to fill in for the files given: a row per "
                      "monitor, tubes 1-16, start and end from the first and last whole reading."});
    parser.addOption({"summary", "Write the summary table (CSV) to FILE; - for stdout.", "FILE"});
    parser.addOption({"tz",
                      "The zone of the lab's clock, such as Europe/London (default: the "
                      "machine's, TZ or /etc/localtime).",
                      "ZONE"});
    parser.addOption({"stamps",
                      "The files are stamped in local or standard time (default: as each file "
                      "and the settings file beside its data folder tell; said on stderr).",
                      "local|standard"});
    parser.addOption({"to-standard",
                      "Write a copy of each file to DIR, every line as it is but its time stamp, "
                      "in the zone's standard time. Never the folder of a file given.",
                      "DIR"});
    parser.addPositionalArgument("files", "Monitor data files.", "Monitor<N>.txt...");
    // Not process(): it would exit with 1 on a bad option, and a bad command line is 2.
    if (!parser.parse(QGuiApplication::arguments())) return Fail(parser.errorText());
    // Help and version are answered before the checks on files and outputs, so they work with no
    // other argument and end with 0.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("vigsystem4-plot %s\n", VIG_VERSION);
        return 0;
    }

    QStringList files = parser.positionalArguments();
    namespace fs = std::filesystem;
    // Given a sheet and no file, the files are those of its monitors beside it.
    if (files.isEmpty() && parser.isSet("sheet")) {
        // Read here for the monitor numbers only. The sheet is read again after the data files,
        // and that second reading is the one whose errors are printed and stop the run.
        const Sheet named = ReadSheet(parser.value("sheet").toStdString());
        // For a bare name such as sheet.csv the parent path is empty, and the names built below
        // are then relative to the current folder.
        const fs::path folder = fs::path(parser.value("sheet").toStdString()).parent_path();
        std::set<int> monitors;
        // The set drops repeats and sorts: rows for monitors 3, 1, 3 give Monitor1.txt and then
        // Monitor3.txt. This is also the order in which the files are read and drawn.
        for (const SheetRow& row : named.rows) monitors.insert(row.monitor);
        for (const int m : monitors) {
            files << QString::fromStdString(
                (folder / ("Monitor" + std::to_string(m) + ".txt")).string());
        }
    }
    if (files.isEmpty()) return Fail("no data file given");
    const bool want_profile = parser.isSet("profile");
    // Neither option gives the actogram, --profile alone gives the profile alone, and both
    // together give both pictures for each monitor.
    const bool want_actogram = parser.isSet("actogram") || !want_profile;
    const QString out = parser.value("output");
    const QString summary = parser.value("summary");
    const QString to_standard = parser.value("to-standard");
    const bool want_template = parser.isSet("sheet-template");
    const QString tables = parser.value("tables");
    const QString metadata = parser.value("export-metadata");
    // --sheet-template counts as an output although it names no file, since its text goes to
    // standard output. A new kind of output has to be added to this test, or it would be refused
    // when given alone.
    if (out.isEmpty() && summary.isEmpty() && to_standard.isEmpty() && !want_template &&
        tables.isEmpty() && metadata.isEmpty()) {
        return Fail(
            "nothing to write: give -o FILE (.png, .svg, .pdf), --summary FILE, --tables DIR, "
            "--export-metadata FILE, --to-standard DIR and/or --sheet-template");
    }
    // Kept in seconds from here on, the unit in which Summarise and Analyse are given it.
    std::int64_t dead_after = kDeadAfterHours * 3600;
    if (parser.isSet("dead-after")) {
        bool ok = false;
        const double hours = parser.value("dead-after").toDouble(&ok);
        if (!ok || !(hours >= 1) || hours > 24 * 365) {
            return Fail("--dead-after " + parser.value("dead-after") + ": want hours, 1 to 8760");
        }
        // Fractions of an hour are allowed: 1.5 becomes 5400 seconds.
        dead_after = std::llround(hours * 3600);
    }
    // Tested before a file is read, so a wrong ending costs no work and is reported as a bad
    // command line.
    if (!out.isEmpty() && FormatOf(out.toStdString()).empty()) {
        return Fail("-o " + out + ": the name must end with .png, .svg or .pdf");
    }
    DrawOptions options;
    options.tubes.fill(true);
    // Tubes are indexed by their own number, starting at 1, so entry 0 belongs to no tube and must
    // stay off.
    options.tubes[0] = false;
    if (parser.isSet("tubes")) {
        const auto tubes = ParseTubes(parser.value("tubes").toStdString());
        if (!tubes) return Fail("--tubes " + parser.value("tubes") + ": want a list such as 1,5-8");
        options.tubes = *tubes;
    }
    // 0 means that --bin was not given. The two pictures have different defaults, so each one
    // settles its own where it is binned.
    int bin_minutes = 0;
    if (parser.isSet("bin")) {
        bool ok = false;
        bin_minutes = parser.value("bin").toInt(&ok);
        // Zero is refused along with negative numbers, which keeps 0 free to mean "not given"; the
        // largest bin is one day.
        if (!ok || bin_minutes < 1 || bin_minutes > 1440) {
            return Fail("--bin " + parser.value("bin") + ": want minutes, 1 to 1440");
        }
    }
    if (parser.isSet("lights")) {
        options.lights = ParseLights(parser.value("lights").toStdString());
        if (!options.lights) {
            return Fail("--lights " + parser.value("lights") + ": want ON-OFF such as 08:00-20:00");
        }
    }
    // The window read: [from, to) by the start of each reading's interval. A day given to
    // --to is read to its end.
    std::optional<std::int64_t> from, to;
    for (const char* name : {"from", "to"}) {
        if (!parser.isSet(name)) continue;
        bool date_only = false;
        // date_only tells a bare day from a day with a time, a difference that matters for --to
        // alone.
        const auto when = ParseDateTime(parser.value(name).toStdString(), &date_only);
        if (!when) {
            return Fail(QString("--%1 %2: want a date or a date and time such as 2026-03-03 or "
                                "\"2026-03-03 08:00\"")
                            .arg(name, parser.value(name)));
        }
        if (std::string(name) == "from") {
            from = when;
        } else {
            // The end is exclusive, so a bare day becomes the start of the next one: --to
            // 2026-03-03 gives 2026-03-04 00:00, and a reading that starts at 23:59 on the 3rd is
            // still inside.
            to = date_only ? *when + kDay : *when;
        }
    }
    // Equal ends are refused because [from, to) would hold nothing. The same bare day for both is
    // fine: --from 2026-03-03 --to 2026-03-03 spans that one day, since the end has already been
    // moved on by a day.
    if (from && to && *to <= *from) {
        return Fail("--to " + parser.value("to") + " is not after --from " + parser.value("from"));
    }

    std::string zone;  // empty: the machine's
    if (parser.isSet("tz")) {
        zone = parser.value("tz").toStdString();
        std::string why;
        // An empty --tz is refused here with "no zone named", so further down an empty zone can
        // only mean that the option was not given.
        if (!ZoneExists(zone, why)) return Fail("--tz " + parser.value("tz") + ": " + why.c_str());
    }
    // Left empty, it lets the stamps be decided for each file on its own; a value given here goes
    // for all the files of the run.
    std::optional<Stamps> stamps;
    if (parser.isSet("stamps")) {
        stamps = ParseStamps(parser.value("stamps").toStdString());
        if (!stamps) return Fail("--stamps " + parser.value("stamps") + ": want local or standard");
    }
    if (!to_standard.isEmpty()) {
        // The copies never take the place of the files they are made from.
        std::set<std::string> names;
        // Both tests run over the whole list before the first copy is made, so a refusal leaves no
        // copies behind.
        for (const QString& file : files) {
            const fs::path path(file.toStdString());
            std::error_code ec;
            // A bare file name has an empty parent path, which names no folder that could be
            // compared; "." stands for the current one.
            const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
            // Compares the folders themselves and not their spelling, so a link or a path with
            // ".." to the same folder is caught. If DIR does not exist yet the call gives false
            // and sets ec, which is right here: a folder still to be made holds none of the files.
            if (fs::equivalent(folder, to_standard.toStdString(), ec)) {
                return Fail("--to-standard " + to_standard + ": the folder of " + file +
                            "; give another folder: the files given are never written over");
            }
            // Copies keep only the file name, so a/Monitor1.txt and b/Monitor1.txt would both go
            // to DIR/Monitor1.txt. The second insert fails and shows the clash.
            if (!names.insert(path.filename().string()).second) {
                return Fail("--to-standard: two files named " +
                            QString::fromStdString(path.filename().string()) +
                            " would be written to one");
            }
        }
    }

    // Stays 0 until an output fails. Such a failure sets it to 1 and the run goes on, so one file
    // that cannot be written does not hold back the others.
    int status = 0;
    if (!to_standard.isEmpty()) {
        std::error_code ec;
        fs::create_directories(to_standard.toStdString(), ec);
        for (const QString& file : files) {
            const std::string target =
                (fs::path(to_standard.toStdString()) / fs::path(file.toStdString()).filename())
                    .string();
            // The conversion works from the file's path and not from the readings loaded below, so
            // --from, --to and --tubes have no effect on the copies.
            const Conversion done = ConvertToStandard(file.toStdString(), target, zone, stamps);
            // Printed whether or not the copy was written; done.written alone decides the exit
            // status.
            for (const std::string& m : done.messages) std::fprintf(stderr, "%s\n", m.c_str());
            if (done.written) {
                std::printf("wrote %s\n", target.c_str());
            } else {
                status = 1;
            }
        }
        if (out.isEmpty() && summary.isEmpty()) return status;
    }

    // Read every file; what went wrong is said, and the rest is drawn.
    std::vector<std::unique_ptr<MonitorData>> data;
    for (const QString& file : files) {
        auto d = std::make_unique<MonitorData>(ReadMonitorFile(file.toStdString()));
        // Must come before KeepWindow: --from and --to are in standard time, and a window laid
        // over local stamps would be an hour out in summer. A file without readings has nothing to
        // place and gets no note.
        const std::string note =
            d->readings.empty() ? std::string() : PlaceOnStandardTime(*d, zone, stamps);
        for (const std::string& m : d->messages) std::fprintf(stderr, "%s\n", m.c_str());
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
        KeepWindow(*d, from, to);
        // Reached by a file that could not be opened, one without readings and one whose readings
        // all lie outside the window. The file is skipped and the others go on; the message about
        // dates needs a file that was opened and a window that was asked for.
        if (d->readings.empty()) {
            if (d->opened && (from || to)) {
                std::fprintf(stderr, "%s: no readings between the dates asked for\n",
                             d->file.c_str());
            }
            continue;
        }
        // With the sheet template on standard output, what was read is told on stderr.
        std::fprintf(
            want_template ? stderr : stdout, "%s: monitor %d, %s, %lld flagged\n", d->file.c_str(),
            d->monitor, ReadingsText(d->readings.size(), d->interval).c_str(),
            static_cast<long long>(std::count_if(d->readings.begin(), d->readings.end(),
                                                 [](const Reading& r) { return r.Flagged(); })));
        // From here on the vector owns the data, and d is null.
        data.push_back(std::move(d));
    }
    if (data.empty()) {
        std::fprintf(stderr, "vigsystem4-plot: nothing could be read\n");
        return 1;
    }
    std::vector<const MonitorData*> read;
    read.reserve(data.size());
    // Plain pointers into data, in the same order. data must outlive them and the pages built
    // later, which point to the same objects; it is not changed after this.
    for (const auto& d : data) read.push_back(d.get());
    if (want_template) {
        const std::string text = SheetTemplate(read);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }

    // The experiment sheet: the one named, else Experiment.csv beside the first file.
    std::optional<Sheet> sheet;
    {
        std::string path = parser.value("sheet").toStdString();
        // With --sheet-template an Experiment.csv lying beside the files is not picked up, so one
        // that is half filled in cannot stop the template from being made. A sheet named with
        // --sheet is still read.
        if (path.empty() && !want_template) {
            const fs::path beside =
                fs::path(files.front().toStdString()).parent_path() / "Experiment.csv";
            std::error_code ec;
            // The form that takes ec does not throw: a missing file, or a folder of that name,
            // gives false and the run goes on without a sheet.
            if (fs::is_regular_file(beside, ec)) path = beside.string();
        }
        if (!path.empty()) {
            sheet = ReadSheet(path);
            std::set<int> monitors;
            for (const auto& d : data) monitors.insert(d->monitor);
            // The monitors are compared only when the sheet itself was read without errors. What
            // this check adds to the errors is printed and stops the run in the same way as a
            // reading error.
            if (sheet->errors.empty()) CheckSheetMonitors(*sheet, monitors);
            for (const std::string& e : sheet->errors) std::fprintf(stderr, "%s\n", e.c_str());
            if (!sheet->errors.empty()) {
                std::fprintf(stderr,
                             "vigsystem4-plot: %s: the experiment sheet cannot be taken; "
                             "nothing written\n",
                             path.c_str());
                return 1;
            }
            std::fprintf(stderr, "%s: experiment sheet, %zu rows\n", path.c_str(),
                         sheet->rows.size());
        }
    }
    // Keeps a rule that the code below rests on: with --tables or --export-metadata there is a
    // sheet, and so an analysis, which is why *analysis is used there without a test. The test has
    // to wait until here because Experiment.csv may have supplied the sheet.
    if (!sheet && (!tables.isEmpty() || !metadata.isEmpty())) {
        return Fail(QString("--%1 wants the experiment sheet: give --sheet FILE, or put "
                            "Experiment.csv beside the data files (see --sheet-template)")
                        .arg(tables.isEmpty() ? "export-metadata" : "tables"));
    }
    std::optional<Analysis> analysis;
    if (sheet) {
        analysis = Analyse(*sheet, read, dead_after, from, to);
        for (const std::string& line : analysis->left_out) std::printf("%s\n", line.c_str());
    }
    // Captures status by reference, so a failure reaches the exit status while the calls that
    // follow still run.
    const auto write = [&](const std::string& path, const std::string& text) {
        if (const std::string why = WriteText(path, text); !why.empty()) {
            std::fprintf(stderr, "vigsystem4-plot: %s: cannot be written: %s\n", path.c_str(),
                         why.c_str());
            status = 1;
        } else {
            std::printf("wrote %s\n", path.c_str());
        }
    };
    if (!tables.isEmpty()) {
        const fs::path dir = tables.toStdString();
        std::error_code ec;
        // ec is not looked at: if the folder could not be made, opening each table in it fails,
        // and write reports that with the system's reason.
        fs::create_directories(dir, ec);
        write((dir / "animals.csv").string(), AnimalsTable(*analysis));
        write((dir / "groups.csv").string(), GroupsTable(*analysis));
        write((dir / "stats.csv").string(), StatsTable(*analysis));
    }
    if (!metadata.isEmpty()) write(metadata.toStdString(), MetadataTable(*analysis));

    if (!summary.isEmpty()) {
        // One header for the whole run; the rows of all monitors follow it in a single table.
        std::string text = SummaryHeader() + "\n";
        for (const auto& d : data) {
            // options.lights holds only what --lights gave at this point. The sheet's lights are
            // put into it further down, for the pictures, so moving that step above this one would
            // change the summary's split into light and dark.
            const std::vector<SummaryRow> rows =
                Summarise(*d, options.tubes, options.lights, dead_after);
            for (const SummaryRow& row : rows) text += SummaryLine(row) + "\n";
            // The first row's days stand for the whole file; rows is tested first because front()
            // of an empty vector is undefined. For 0.25 days the message gives the span of 21600
            // seconds.
            if (!rows.empty() && rows.front().days < 1) {
                std::fprintf(stderr,
                             "%s: the readings cover %s, less than a day: the summary's per-day "
                             "columns are left empty\n",
                             d->file.c_str(),
                             SpanText(std::llround(rows.front().days * kDay)).c_str());
            }
        }
        if (summary == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
        } else if (const std::string why = WriteText(summary.toStdString(), text); !why.empty()) {
            std::fprintf(stderr, "vigsystem4-plot: %s: cannot be written: %s\n",
                         qPrintable(summary), why.c_str());
            status = 1;
        } else {
            std::printf("wrote %s\n", qPrintable(summary));
        }
    }

    if (!out.isEmpty()) {
        // Pages keep plain pointers to these. Each Binned is allocated on its own, so it stays
        // where it is when the vector grows; bins has to live until WritePages has returned.
        std::vector<std::unique_ptr<Binned>> bins;
        std::vector<Page> pages;
        // What a picture cannot show is said beside it; it is drawn all the same.
        const auto shortfall = [](const MonitorData& d, const char* picture,
                                  const std::string& what) {
            if (what.empty()) return;
            std::fprintf(stderr, "%s: %s: %s\n", d.file.c_str(), picture, what.c_str());
        };
        // With the sheet: the group figures first, then every tube, titled with its genotype.
        const Analysis* groups = analysis ? &*analysis : nullptr;
        if (groups != nullptr && !options.lights) {
            // The tubes' dark phase is the sheet's when --lights does not say it.
            for (const SheetRow& row : sheet->rows) {
                // Takes the first row that has lights and is not marked dark. If no row qualifies,
                // options.lights stays empty.
                if (row.lights && !row.lights->dark) {
                    options.lights = row.lights;
                    break;
                }
            }
        }
        if (groups != nullptr) {
            for (const PageKind kind : {PageKind::kGroupProfile, PageKind::kGroupSleep,
                                        PageKind::kGroupBouts, PageKind::kGroupActogram}) {
                // A group page has no monitor data and no bins of its own; its figures come from
                // the analysis alone. Pages are drawn in the order they are added here.
                pages.push_back({nullptr, nullptr, kind, groups});
            }
        }
        for (const auto& d : data) {
            if (want_actogram) {
                // Bin takes seconds. Without --bin this passes 0, which stands for the reading
                // interval of the file.
                bins.push_back(std::make_unique<Binned>(Bin(*d, bin_minutes * 60)));
                pages.push_back({d.get(), bins.back().get(), PageKind::kActogram, groups});
                shortfall(*d, "actogram", ActogramShortfall(*bins.back()));
            }
            if (want_profile) {
                // The profile has a fixed default instead: 30 minutes, or 1800 seconds, while
                // --bin 10 gives 600.
                bins.push_back(std::make_unique<Binned>(
                    Bin(*d, bin_minutes > 0 ? bin_minutes * 60 : 30 * 60)));
                pages.push_back({d.get(), bins.back().get(), PageKind::kProfile});
                shortfall(*d, "profile", ProfileShortfall(*bins.back()));
            }
        }
        std::string error;
        // WritePages runs once, before the first turn of the loop, and sets error as it goes. The
        // names are therefore printed even when a later page failed, and error can be tested only
        // after this line.
        for (const std::string& name : WritePages(out.toStdString(), pages, options, error)) {
            std::printf("wrote %s\n", name.c_str());
        }
        if (!error.empty()) {
            std::fprintf(stderr, "vigsystem4-plot: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
