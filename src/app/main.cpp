// The program: its command line and folder, one running copy per folder, the Qt application, the
// platform objects, the main window and its menu bar (or, with --headless, the acquisition model
// alone on a core application, with no widget at all), the 40 ms timer, the status server and an
// orderly end on SIGTERM and SIGINT.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHostAddress>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/qt_messages.h"
#include "core/acquisition.h"
#include "display/main_window.h"
#include "qt/posix_files.h"
#include "qt/qt_clock.h"
#include "qt/qt_controls.h"
#include "qt/qt_serial.h"
#include "qt/qt_single_copy.h"
#include "qt/status_server.h"
#include "status/status_board.h"

namespace {

// SIGTERM and SIGINT only write one byte here; the event loop reads it and quits in order.
int g_signal_pipe[2] = {-1, -1};

void OnQuitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

bool InstallQuitSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signal_pipe) != 0) {
        return false;
    }
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

void BuildMenuBar(QMenuBar* bar, vig::qt::QtWindow& frame) {
    QMenu* file = bar->addMenu("&File");
    QAction* quit = file->addAction("&Quit");
    quit->setShortcut(QKeySequence("Ctrl+Q"));
    QObject::connect(quit, &QAction::triggered, &frame, [&frame] { frame.RequestQuit(); });

    // The Edit items are there for the operator's habits; the window has nothing to edit.
    QMenu* edit = bar->addMenu("&Edit");
    edit->addAction("&Undo")->setShortcut(QKeySequence("Ctrl+Z"));
    edit->addSeparator();
    edit->addAction("Cu&t")->setShortcut(QKeySequence("Ctrl+X"));
    edit->addAction("&Copy")->setShortcut(QKeySequence("Ctrl+C"));
    edit->addAction("&Paste")->setShortcut(QKeySequence("Ctrl+V"));
    edit->addAction("&Delete");
    edit->addSeparator();
    edit->addAction("Select &All")->setShortcut(QKeySequence("Ctrl+A"));
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "";
}

// The data folder's free bytes, for the status page; before the folder is made, those of the
// folder it will be made in.
std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
    std::error_code ec;
    std::filesystem::space_info space = std::filesystem::space(folder, ec);
    if (ec) space = std::filesystem::space(std::filesystem::path(folder).parent_path(), ec);
    if (ec) return std::nullopt;
    return space.available;
}

// The status server on `model`, unless --listen said off: the page, the JSON and the metrics,
// read from a board that listens to the model. The board is made before the model opens, so that
// it sees the log's first entries; the server listens once the log is open, so that a port in use
// is logged. Whatever goes wrong with it is said once on stderr and in the log, and acquisition
// goes on without it.
struct StatusService {
    std::unique_ptr<vig::status::StatusBoard> board;
    std::unique_ptr<vig::qt::StatusServer> server;
};

StatusService MakeStatusService(vig::Acquisition& model, const vig::app::Options& options) {
    StatusService service;
    if (options.listen_address.empty()) return service;
    const std::string name =
        options.rig_name.empty() ? QSysInfo::machineHostName().toStdString() : options.rig_name;
    service.board = std::make_unique<vig::status::StatusBoard>(model, VIG_VERSION, name, FreeBytes);
    service.server = std::make_unique<vig::qt::StatusServer>(
        [board = service.board.get()] { return board->Snapshot(); });
    return service;
}

// From now on the server's problems are said on stderr and in the log, once it is open.
void ReportStatusProblems(StatusService& service, vig::Acquisition& model) {
    if (!service.server) return;
    service.server->on_error = [&model](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        model.WriteFaultLog(why);
    };
}

// The names the status server answers to besides its address and the loopback's: the machine's
// host name (as `hostname` says it), the rig's name and those of --listen-name.
std::vector<std::string> ServerNames(const vig::app::Options& options) {
    std::vector<std::string> names = {QSysInfo::machineHostName().toStdString()};
    if (!options.rig_name.empty()) names.push_back(options.rig_name);
    names.insert(names.end(), options.listen_names.begin(), options.listen_names.end());
    return names;
}

// An address as a URL holds it: an IPv6 one in brackets.
std::string UrlHost(const QHostAddress& address) {
    const std::string text = address.toString().toStdString();
    return address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + text + "]" : text;
}

// The addresses a server on `address` can be reached at: that address, or on an unspecified one
// (0.0.0.0, [::]) every address of the machine's interfaces of its kind. An IPv6 link-local
// address is left out: a browser needs the interface named with it.
std::vector<QHostAddress> ReachedAt(const QHostAddress& address) {
    const bool any4 = address == QHostAddress(QHostAddress::AnyIPv4);
    const bool any6 = address == QHostAddress(QHostAddress::AnyIPv6);
    if (!any4 && !any6) return {address};
    std::vector<QHostAddress> out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        const bool v6 = a.protocol() == QAbstractSocket::IPv6Protocol;
        if ((any4 && a.protocol() != QAbstractSocket::IPv4Protocol) || (any6 && !v6)) continue;
        if (v6 && a.isLinkLocal()) continue;
        out.push_back(a);
    }
    if (out.empty()) out.push_back(address);
    return out;
}

// Listens as --listen says: empty when it does (its addresses printed), else why not in one line.
// The server's on_error has said a failure too, when one was set; a token that cannot be had is
// said through `report` (null: not said).
std::string ListenStatusService(StatusService& service, const vig::app::Options& options,
                                const std::string& folder, vig::Acquisition* report) {
    if (!service.server) return "";
    const QHostAddress address(QString::fromStdString(options.listen_address));
    const std::string where = UrlHost(address) + ":" + std::to_string(options.listen_port);
    std::string token;
    std::string why;
    if (vig::qt::ReachableFromOtherMachines(address)) {
        token = vig::qt::LoadOrMakeStatusToken(folder, &why);
    }
    if (!why.empty()) {
        if (report != nullptr) {
            std::fprintf(stderr, "Status server off: %s\n", why.c_str());
            report->WriteFaultLog("Status server off: " + why);
        }
        service.server.reset();
        return "the status page cannot be served on " + where + ": " + why;
    }
    if (!service.server->Listen(address, static_cast<quint16>(options.listen_port), token,
                                ServerNames(options), folder + "/" + vig::qt::kStatusTokenFile)) {
        const std::string reason = service.server->ListenErrorText();
        std::string said =
            service.server->ListenError() == QAbstractSocket::AddressInUseError
                ? "the status port " + where + " is in use by another program (" + reason + ")"
                : "the status page cannot be served on " + where + " (" + reason + ")";
        service.server.reset();
        return said;
    }
    for (const QHostAddress& a : ReachedAt(address)) {
        std::fprintf(stderr, "Status page: http://%s:%u/%s\n", UrlHost(a).c_str(),
                     static_cast<unsigned>(service.server->Port()),
                     token.empty() ? "" : "?token=... (see VIGSystem4 Token.txt)");
    }
    return "";
}

// Without a window nobody sees the screen: a line per reading shows in the journal that
// acquisition goes on, and what the port search logs (the port shown in red on the window).
class HeadlessReport : public vig::AcquisitionListener {
  public:
    explicit HeadlessReport(const vig::Acquisition& model) : model_(model) {}
    void ReadingTaken(const vig::Reading& /*reading*/) override {
        std::fprintf(stderr, "%s\n", model_.ReadingReport().c_str());
    }
    void PortNews(const std::string& entry) override {
        std::fprintf(stderr, "%s\n", entry.c_str());
    }

  private:
    const vig::Acquisition& model_;
};

// Reads the quit signals' pipe and calls `quit` once one has come.
std::unique_ptr<QSocketNotifier> WatchQuitSignals(QObject* context, std::function<void()> quit) {
    auto notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, context,
                     [quit = std::move(quit)] {
                         char buf[16];
                         while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
                         }
                         quit();
                     });
    return notifier;
}

// The model, the files and the log on a core application: no window, no widget.
int RunHeadless(QCoreApplication& app, const vig::app::Options& options, const std::string& folder,
                bool signals_ok) {
    vig::qt::QtSerial serial(folder);
    vig::qt::PosixFiles files(folder);
    vig::qt::QtClock clock;
    std::unique_ptr<vig::Acquisition> model = vig::MakeAcquisition({serial, files, clock});
    model->SetStartup("Folder: " + folder, options.settings);
    HeadlessReport report(*model);
    model->AddListener(report);
    StatusService status = MakeStatusService(*model, options);

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(40);
    QObject::connect(&timer, &QTimer::timeout, &app, [&model] { model->Tick(); });
    std::unique_ptr<QSocketNotifier> signal_notifier;
    if (signals_ok) signal_notifier = WatchQuitSignals(&app, [&app] { app.quit(); });

    // An explicit --listen is served or the program ends before it touches a file: a restart
    // may find the port free. The default address stays best effort, after the log is open so
    // that its failure is logged.
    if (options.listen_given) {
        if (const std::string why = ListenStatusService(status, options, folder, nullptr);
            !why.empty()) {
            vig::qt::TellOperator("vigsystem4: " + why);
            return vig::app::kExitCannotListen;
        }
    }
    ReportStatusProblems(status, *model);
    model->Open();
    if (!options.listen_given) ListenStatusService(status, options, folder, model.get());
    timer.start();
    const int rc = QCoreApplication::exec();
    // No tick may run after the close: it would search for the port again.
    timer.stop();
    model->Close();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    using vig::app::Options;
    const Options options =
        vig::app::ParseCommandLine(std::vector<std::string>(argv, argv + argc), VIG_VERSION);
    switch (options.action) {
        case Options::Action::kHelp:
        case Options::Action::kVersion:
        case Options::Action::kWriteSettings:
            std::fputs(options.text.c_str(), stdout);
            return 0;
        case Options::Action::kError:
            std::fprintf(stderr, "vigsystem4: %s", options.text.c_str());
            return vig::app::kExitBadCommandLine;
        case Options::Action::kRun:
            break;
    }
    const vig::app::FolderChoice choice =
        vig::app::ChooseFolder(options.folder, vig::app::ProgramFolder(), HomeFolder());
    if (choice.folder.empty()) {
        std::fprintf(stderr, "vigsystem4: %s\n", choice.error.c_str());
        return vig::app::kExitFolderUnusable;
    }
    const std::string& folder = choice.folder;
    vig::app::DropHarmlessQtMessages();

    std::fprintf(stderr, "VIGSystem4 folder: %s\n", folder.c_str());
    // Qt gets the program's name only: the options above are all the program reads.
    int qt_argc = argc > 0 ? 1 : 0;
    std::unique_ptr<QCoreApplication> app;
    if (options.headless) {
        app = std::make_unique<QCoreApplication>(qt_argc, argv);
    } else {
        app = std::make_unique<QApplication>(qt_argc, argv);
    }
    // Before anything is written in the folder: a second copy leaves every file alone.
    vig::qt::SingleCopy single_copy(QString::fromStdString(folder));
    if (!single_copy.Acquire()) {
        vig::qt::TellOperator(single_copy.Refusal());
        return vig::app::kExitAnotherCopy;
    }
    if (const std::string warning = single_copy.Warning(); !warning.empty()) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    const bool signals_ok = InstallQuitSignals();
    if (options.headless) return RunHeadless(*app, options, folder, signals_ok);

    vig::qt::QtControls controls;
    vig::qt::QtSerial serial(folder);
    vig::qt::PosixFiles files(folder);
    vig::qt::QtClock clock;
    vig::qt::QtWindow& frame = controls.Frame();

    std::unique_ptr<vig::MainWindow> window = vig::MakeMainWindow({controls, serial, files, clock});
    window->Model().SetStartup("Folder: " + folder, options.settings);
    // Before the window's handlers are set: an end here runs none of them.
    StatusService status = MakeStatusService(window->Model(), options);
    if (options.listen_given) {
        if (const std::string why = ListenStatusService(status, options, folder, nullptr);
            !why.empty()) {
            vig::qt::TellOperator("vigsystem4: " + why);
            return vig::app::kExitCannotListen;
        }
    }

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(40);
    QObject::connect(&timer, &QTimer::timeout, &frame, [&window] { window->MainTimer_Action(); });

    // No tick may run after the close handler: it would search for the port again.
    frame.on_close = [&timer, &window] {
        timer.stop();
        window->Event_Close();
    };
    frame.on_close_request = [&window] { window->Event_CloseRequest(); };
    frame.on_key = [&window](const std::string& key) { return window->Event_KeyDown(key); };

    std::unique_ptr<QSocketNotifier> signal_notifier;
    if (signals_ok) signal_notifier = WatchQuitSignals(&frame, [&frame] { frame.RequestQuit(); });

    ReportStatusProblems(status, window->Model());
    BuildMenuBar(frame.menuBar(), frame);
    window->Event_Open();
    if (!options.listen_given) ListenStatusService(status, options, folder, &window->Model());
    frame.show();
    timer.start();
    int rc = 0;
    if (!frame.Closed()) rc = QCoreApplication::exec();
    // However the loop ended, the close handler runs once before the window goes.
    if (!frame.Closed()) frame.CloseNow();
    status = {};  // it reads the window
    window.reset();
    return rc;
}
