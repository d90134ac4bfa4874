// The program's command line and the choice of the folder it keeps its files in. Both are settled
// before the Qt application exists: --headless must choose the platform first, and --help,
// --version or a bad option must answer without a display.
#pragma once

#include <string>
#include <vector>

#include "recording/settings_file.h"

namespace vig::app {

// The program's exit statuses besides 0. A service starts the program again after a failure, except
// after the two that a new start cannot mend.
inline constexpr int kExitAnotherCopy = 1;     // another copy runs in the folder
inline constexpr int kExitBadCommandLine = 2;  // an unknown option, a stray argument
// The folder cannot be made or written. That may pass (a file system mounted late, an I/O
// error, inodes used up), so it is kept apart from a bad command line.
inline constexpr int kExitFolderUnusable = 3;
// The status server cannot listen where --listen says (its port is taken by another program, the
// address is not the machine's yet). A rig asked to serve its status must not run unwatched, and
// the cause may pass (the other program ends, the network comes up): a service starts the program
// again after it. Without --listen the default address stays best effort.
inline constexpr int kExitCannotListen = 4;

// The status page's port unless --listen says otherwise. Prometheus' range of exporter ports,
// 9100 to 9999, is taken in full; 8464 is in no list of services and no common default.
inline constexpr int kDefaultStatusPort = 8464;

struct Options {
    enum class Action { kRun, kHelp, kVersion, kWriteSettings, kError };
    Action action = Action::kRun;
    bool headless = false;
    std::string folder;  // as given; empty: the default folder
    // The status server: an IPv4 or IPv6 address and a port (0: a free one); an empty address
    // (--listen off) leaves it out.
    std::string listen_address = "127.0.0.1";
    int listen_port = kDefaultStatusPort;
    bool listen_given = false;  // --listen ADDR:PORT was given: the page is not best effort
    std::string rig_name;       // on the status page and in the metrics; empty: the host name
    // More names the status server is reached by (a name in the lab's DNS, an address a router
    // forwards), besides its address, the loopback's, the host name and the rig's name.
    std::vector<std::string> listen_names;
    // --port, --interval, --monitors and --kinds, checked as the settings file's lines are.
    SettingsChoice settings;
    // kHelp: the help text; kVersion: the version line; kWriteSettings: a commented settings
    // file with the defaults, for standard output; kError: the reason, one line, then where help
    // is.
    std::string text;
};

// `args` holds the program's name first, as argv does.
Options ParseCommandLine(const std::vector<std::string>& args, const std::string& version);

struct FolderChoice {
    std::string folder;  // absolute; empty when none can be used
    std::string error;   // why, one line
};

// The folder given on the command line, made when missing; or, when none is given, the folder that
// holds the program if files can be made in it, else `home`/VIGSystem4, made when missing. A folder
// is used only if a file can really be made in it: permissions alone do not tell (a read-only
// file system, root).
FolderChoice ChooseFolder(const std::string& option, const std::string& program_folder,
                          const std::string& home);

// The folder that holds the running program, from /proc/self/exe; empty when unknown.
std::string ProgramFolder();

}  // namespace vig::app
