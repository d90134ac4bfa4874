#include "app/command_line.h"

#include <arpa/inet.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "recording/settings_file.h"

namespace vig::app {

namespace fs = std::filesystem;

namespace {

const char* kDescription =
    "Collects the counts of activity monitors through the HBOX interface unit and appends a\n"
    "reading to one data file per monitor at every reading interval.";

// Empty when a file can be made (and removed again) in `folder`; else why not.
std::string WriteProbe(const std::string& folder) {
    std::string pattern = folder + "/.VIGSystem4-probe-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(pattern.c_str());
    return "";
}

// Makes `folder` when missing and checks that files can be made in it; empty when it can be used.
std::string MakeUsable(const std::string& folder) {
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (fs::exists(st)) {
        if (!fs::is_directory(st)) return "cannot use folder " + folder + ": it is not a folder";
    } else {
        fs::create_directories(folder, ec);
        if (ec) return "cannot create folder " + folder + ": " + ec.message();
    }
    const std::string why = WriteProbe(folder);
    if (!why.empty()) return "cannot write in folder " + folder + ": " + why;
    return "";
}

// A value of the command line as a refusal shows it: in quotes, and what is not printable ASCII
// (a line break, a control character) written as \xHH, so that the refusal stays one line.
std::string Shown(const std::string& value) {
    std::string out = "'";
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out + "'";
}

// The usage names the program as the operator types it. Qt names it after the running file
// once an application exists, and by a placeholder before (as here, in the program).
std::string Usage(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    const qsizetype name = text.indexOf(' ') + 1;  // after "Usage:"
    const qsizetype end = text.indexOf(' ', name);
    if (name > 0 && end > name) text.replace(name, end - name, "vigsystem4");
    return text.toStdString();
}

// ADDR:PORT or [IPV6]:PORT into `options`; empty when good, else why not. Only addresses:
// resolving a name could hold the start for as long as the resolver likes.
std::string ParseListen(const std::string& text, Options& options) {
    if (text == "off") {
        options.listen_address.clear();
        return "";
    }
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return "wants ADDR:PORT or off";
    std::string address = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    bool v6 = false;
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
        v6 = true;
    }
    unsigned char buf[16];
    const bool ok = v6 ? ::inet_pton(AF_INET6, address.c_str(), buf) == 1
                       : ::inet_pton(AF_INET, address.c_str(), buf) == 1;
    if (!ok) {
        return "wants an IPv4 address or an IPv6 address in brackets, not " + Shown(address);
    }
    int number = -1;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 ||
        number > 65535) {
        return "wants a port from 0 to 65535, not " + Shown(port);
    }
    options.listen_address = address;
    options.listen_port = number;
    return "";
}

// Whether `name` can be given with --listen-name: a host name (letters, digits and hyphens in
// labels of at most 63, separated by dots, at most 253 in all), an IPv4 address or an IPv6
// address in brackets; without port. Only what a browser may send as Host: anything else could
// never be matched.
bool IsServerName(const std::string& name) {
    unsigned char buf[16];
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        return ::inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), buf) == 1;
    }
    if (::inet_pton(AF_INET, name.c_str(), buf) == 1) return true;
    if (name.empty() || name.size() > 253) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view label = std::string_view(name).substr(start, dot - start);
        for (const char c : label) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-';
            if (!letter) return false;
        }
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        if (dot == name.size()) return true;
        start = dot + 1;
    }
}

}  // namespace

namespace {

// The program's options, with their help texts, in the order the help lists them.
struct OptionTable {
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption show_version{{"v", "version"}, "Show the version and exit."};
    QCommandLineOption folder{
        "folder",
        "Keep the data folder, the fault log, the settings file, the ports folder and the lock "
        "file in DIR (made when missing). Default: the folder that holds the program when files "
        "can be made there, else ~/VIGSystem4.",
        "DIR"};
    QCommandLineOption headless{
        "headless",
        "Run without a window (no widget and no display needed), for a service. Each reading "
        "prints one line to stderr: its number, date, time and the status of every monitor."};
    // Printed rather than written into the folder: it never replaces a lab's settings, and it
    // needs neither the folder nor the lock.
    QCommandLineOption write_settings{
        "write-settings",
        "Print a settings file with the default settings, every key explained in comment "
        "lines, and exit. Save it as 'VIGSystem4 Settings.txt' in the folder (see --folder) and "
        "edit it there while the program is not running."};
    QCommandLineOption listen{
        "listen",
        "Serve the status page, /api/status and /metrics on ADDR:PORT (an IPv4 address, or an "
        "IPv6 address in brackets; port 0 takes a free one), or not at all with 'off'. Default: "
        "127.0.0.1:" +
            QString::number(kDefaultStatusPort) +
            ". Off the loopback every request needs the token of 'VIGSystem4 Token.txt' in "
            "the folder.",
        "ADDR:PORT|off"};
    QCommandLineOption listen_name{
        "listen-name",
        "Answer the status page under NAME too (a host name, an IPv4 address or an IPv6 address "
        "in brackets; may be given more than once). A request is answered only when its Host is "
        "one of the server's names: the --listen address, localhost, 127.0.0.1, [::1], the "
        "machine's host name, the rig's name and these; any other gets 421.",
        "NAME"};
    QCommandLineOption rig_name{
        "rig-name",
        "The name of this rig on the status page and in the metrics (at most 64 characters). "
        "Default: the machine's host name.",
        "NAME"};
    // The settings of the Preferences screen, for a rig set up without a window: each replaces
    // the settings file's and is saved in it, as a change on that screen is.
    QCommandLineOption port{
        "port",
        "Poll the unit on the serial port NAME, as the Preferences screen lists it (OrbelanHBOX "
        "for the unit's USB-to-serial converter; at least 3 characters). Saved in the settings "
        "file, as the options below.",
        "NAME"};
    QCommandLineOption interval{
        "interval",
        "Take a reading every SECONDS: " + QString::fromStdString(ReadingIntervalList()) + ".",
        "SECONDS"};
    QCommandLineOption monitors{
        "monitors",
        "Read the monitors MIN to MAX, by address (1 to 254, at most 32 monitors; one address "
        "alone: that monitor).",
        "MIN-MAX"};
    QCommandLineOption kinds{
        "kinds",
        "The kinds of line each reading writes: six digits, 1 written and 0 not, for counts per "
        "monitor, counts per tube, moves per monitor, moves per tube, positions per monitor and "
        "dwell per tube (such as 100000, counts per monitor only).",
        "DIGITS"};

    void AddTo(QCommandLineParser& parser) const {
        for (const QCommandLineOption* o :
             {&help, &show_version, &folder, &headless, &write_settings, &listen, &listen_name,
              &rig_name, &port, &interval, &monitors, &kinds}) {
            parser.addOption(*o);
        }
    }
};

// An error of the command line: the reason in one line, then where the help is, as other tools
// say it: the whole help would bury the reason.
Options Refused(const std::string& why) {
    Options options;
    options.action = Options::Action::kError;
    options.text = why + "\nTry 'vigsystem4 --help'.\n";
    return options;
}

// "bad --OPTION 'VALUE': reason".
std::string Bad(const QCommandLineOption& option, const std::string& value,
                const std::string& why) {
    return "bad --" + option.names().constLast().toStdString() + " " + Shown(value) + ": " + why;
}

// The lines of the settings file that say `value` of a settings option, taken by the file's own
// rules into `choice`; empty when taken, else why not.
std::string TakeSetting(const OptionTable& o, const QCommandLineOption& option,
                        const std::string& value, SettingsChoice& choice) {
    std::vector<std::string> lines;
    if (&option == &o.port) {
        // The file holds one setting a line: a name with a line break could never be read back.
        if (value.find_first_of("\r\n") != std::string::npos) {
            return Bad(option, value, "a port's name holds no line break");
        }
        lines = {"Comm Port: " + value};
    } else if (&option == &o.interval) {
        lines = {"Update Interval: " + value};
    } else if (&option == &o.monitors) {
        // The first hyphen after the first character parts them, so that "-1-4" is read as
        // Monitor Min -1 and refused as such.
        const std::size_t dash = value.empty() ? std::string::npos : value.find('-', 1);
        const std::string min = value.substr(0, dash);
        const std::string max = dash == std::string::npos ? min : value.substr(dash + 1);
        lines = {"Monitor Min: " + min, "Monitor Max: " + max};
    } else {
        lines = {"Output File Checkboxes: " + value};
    }
    Settings settings;
    const std::vector<std::string> problems = TakeSettingLines(settings, lines);
    if (!problems.empty()) {
        std::string why;
        for (const std::string& p : problems) why += (why.empty() ? "" : "; ") + p;
        return Bad(option, value, why);
    }
    if (&option == &o.port) {
        // A line without a name keeps the file's port: as an option it would do nothing.
        if (settings.CommPort.empty()) {
            return Bad(option, value, "wants the port's name, such as OrbelanHBOX");
        }
        choice.CommPort = settings.CommPort;
    } else if (&option == &o.interval) {
        choice.UpdateInt = settings.UpdateInt;
    } else if (&option == &o.monitors) {
        choice.Range = std::make_pair(settings.MonitorMin, settings.MonitorMax);
    } else {
        choice.OutputKinds = settings.OutputKinds;
    }
    return "";
}

// The values of a run's options into `options`; empty, or why they cannot be used.
std::string TakeRunOptions(const QCommandLineParser& parser, const OptionTable& o,
                           Options& options) {
    options.headless = parser.isSet(o.headless);
    if (parser.isSet(o.listen)) {
        const std::string value = parser.value(o.listen).toStdString();
        if (std::string why = ParseListen(value, options); !why.empty()) {
            return Bad(o.listen, value, why);
        }
        options.listen_given = !options.listen_address.empty();
    }
    for (const QString& value : parser.values(o.listen_name)) {
        const std::string name = value.toStdString();
        if (!IsServerName(name)) {
            return Bad(o.listen_name, name,
                       "wants a host name, an IPv4 address or an IPv6 address in brackets, "
                       "without port");
        }
        options.listen_names.push_back(name);
    }
    if (parser.isSet(o.rig_name)) {
        options.rig_name = parser.value(o.rig_name).toStdString();
        if (options.rig_name.empty() || options.rig_name.size() > 64) {
            return Bad(o.rig_name, options.rig_name, "wants a name of 1 to 64 characters");
        }
    }
    if (parser.isSet(o.folder)) {
        options.folder = parser.value(o.folder).toStdString();
        if (options.folder.empty()) return Bad(o.folder, "", "the folder's name is empty");
    }
    for (const QCommandLineOption* setting : {&o.port, &o.interval, &o.monitors, &o.kinds}) {
        if (!parser.isSet(*setting)) continue;
        const std::string value = parser.value(*setting).toStdString();
        if (std::string why = TakeSetting(o, *setting, value, options.settings); !why.empty()) {
            return why;
        }
    }
    return "";
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& args, const std::string& version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    const OptionTable o;
    o.AddTo(parser);

    QStringList list;
    for (const std::string& a : args) list << QString::fromLocal8Bit(a.c_str());
    if (list.isEmpty()) list << "vigsystem4";

    if (!parser.parse(list)) return Refused(parser.errorText().toStdString());
    if (!parser.positionalArguments().isEmpty()) {
        return Refused("Unexpected argument " +
                       Shown(parser.positionalArguments().front().toStdString()) + ".");
    }
    Options options;
    if (parser.isSet(o.help)) {
        options.action = Options::Action::kHelp;
        options.text = Usage(parser);
    } else if (parser.isSet(o.show_version)) {
        options.action = Options::Action::kVersion;
        options.text = "vigsystem4 " + version + "\n";
    } else if (parser.isSet(o.write_settings)) {
        options.action = Options::Action::kWriteSettings;
        options.text = SettingsExample();
    } else if (const std::string why = TakeRunOptions(parser, o, options); !why.empty()) {
        return Refused(why);
    }
    return options;
}

FolderChoice ChooseFolder(const std::string& option, const std::string& program_folder,
                          const std::string& home) {
    FolderChoice choice;
    if (!option.empty()) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(option, ec);
        if (ec) {
            choice.error = "cannot use folder " + option + ": " + ec.message();
            return choice;
        }
        std::string folder = absolute.lexically_normal().string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        choice.error = MakeUsable(folder);
        if (choice.error.empty()) choice.folder = folder;
        return choice;
    }
    // A program run from its build folder keeps its files beside itself; an installed one
    // (/usr/bin is not the operator's to write in) keeps them in the home folder.
    if (!program_folder.empty() && WriteProbe(program_folder).empty()) {
        choice.folder = program_folder;
        return choice;
    }
    if (home.empty()) {
        choice.error = "cannot write beside the program and there is no home folder: use --folder";
        return choice;
    }
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/VIGSystem4";
    choice.error = MakeUsable(folder);
    if (choice.error.empty()) choice.folder = folder;
    return choice;
}

std::string ProgramFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    return exe.parent_path().string();
}

}  // namespace vig::app
