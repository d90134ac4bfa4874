// The program: its command line and folder, one running copy per folder, the Qt application, the
// platform objects, the main window, its menu bar, the 40 ms timer, the status server and an
// orderly end on SIGTERM and SIGINT.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QHostAddress>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/qt_messages.h"
#include "core/main_window.h"
#include "platform/qt/posix_files.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_serial.h"
#include "platform/qt/qt_single_copy.h"
#include "platform/qt/status_server.h"
#include "status/status_snapshot.h"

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

// Seconds on the clock that keeps counting through a suspend.
double BootSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What the status page shows of the acquisition state now.
vig::status::StatusSnapshot StatusNow(const vig::MainWindow& w, double start) {
    vig::status::StatusSnapshot s;
    s.rig_name = QSysInfo::machineHostName().toStdString();
    s.version = VIG_VERSION;
    s.uptime_seconds = BootSeconds() - start;
    s.link_open = w.SerialPortOpen;
    s.port_name = w.CommPort;
    s.monitor_min = w.MonitorMin;
    s.monitor_max = w.MonitorMax;
    for (int m = std::max(w.MonitorMin, 1); m <= std::min(w.MonitorMax, 254); ++m) {
        vig::status::MonitorSnapshot mon;
        mon.address = m;
        mon.status = w.MonitorStatusBinP[m];
        for (int t = 1; t <= vig::status::kTubes; ++t) mon.counts[t - 1] = w.CountsP[m][t][0];
        for (std::size_t b = 0; b < vig::kWriteBuffers; ++b) {
            if (w.WriteBufferIndex[b] > 0 && w.WriteBufferMonitor[b] == m) {
                mon.write_buffer_bytes += static_cast<std::uint64_t>(w.WriteBufferIndex[b]);
            }
        }
        s.monitors.push_back(mon);
    }
    s.faults_logged = static_cast<std::uint64_t>(std::max(w.FaultLogCount, 0));
    s.reading_index = w.ReadingIndex;
    if (w.ReadingIndex > 0) s.reading_stamp = w.ReadingStringDate + " " + w.ReadingStringTime;
    s.seconds_to_next_reading = w.Time2Go;
    s.interval_seconds = w.UpdateInt;
    if (w.DataFolder) {
        std::error_code ec;
        const std::filesystem::space_info space = std::filesystem::space(*w.DataFolder, ec);
        if (!ec) s.data_folder_free_bytes = space.available;
    }
    return s;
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
    // The platform must be chosen before the application exists.
    if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    vig::app::DropHarmlessQtMessages();

    std::fprintf(stderr, "VIGSystem4 folder: %s\n", folder.c_str());
    // Qt gets the program's name only: the options above are all the program reads.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication app(qt_argc, argv);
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

    vig::qt::QtControls controls;
    vig::qt::QtSerial serial(folder);
    vig::qt::PosixFiles files(folder);
    vig::qt::QtClock clock;
    vig::qt::QtWindow& frame = controls.Frame();

    std::unique_ptr<vig::MainWindow> window = vig::MakeMainWindow({controls, serial, files, clock});
    window->StartupNote = "Folder: " + folder;
    if (options.headless) {
        // Nobody sees the window: a line per reading shows in the journal that acquisition goes on.
        window->OnReadingTaken = [&window] {
            std::fprintf(stderr, "%s\n", window->ReadingReport().c_str());
        };
        // Nor the port shown in red: what the port search logs shows in the journal too.
        window->OnPortNews = [](const std::string& entry) {
            std::fprintf(stderr, "%s\n", entry.c_str());
        };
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
    if (signals_ok) {
        signal_notifier =
            std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
        QObject::connect(signal_notifier.get(), &QSocketNotifier::activated, &frame, [&frame] {
            char buf[16];
            while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
            }
            frame.RequestQuit();
        });
    }

    // The status server, unless it is off. Whatever goes wrong with it is said once and
    // acquisition goes on.
    std::unique_ptr<vig::qt::StatusServer> status_server;
    if (!options.listen_address.empty()) {
        const double start = BootSeconds();
        status_server = std::make_unique<vig::qt::StatusServer>(
            [&window, start] { return StatusNow(*window, start); });
        status_server->on_error = [](const std::string& why) {
            std::fprintf(stderr, "%s\n", why.c_str());
        };
        const QHostAddress address(QString::fromStdString(options.listen_address));
        std::string token;
        std::string why;
        if (vig::qt::ReachableFromOtherMachines(address)) {
            token = vig::qt::LoadOrMakeStatusToken(folder, &why);
        }
        if (!why.empty()) {
            std::fprintf(stderr, "Status server off: %s\n", why.c_str());
            status_server.reset();
        } else if (status_server->Listen(address, static_cast<quint16>(options.listen_port),
                                         token)) {
            const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
            std::fprintf(stderr, "Status page: http://%s%s%s:%u/%s\n", v6 ? "[" : "",
                         options.listen_address.c_str(), v6 ? "]" : "",
                         static_cast<unsigned>(status_server->Port()),
                         token.empty() ? "" : "?token=... (see VIGSystem4 Token.txt)");
        } else {
            status_server.reset();
        }
    }

    BuildMenuBar(frame.menuBar(), frame);
    window->Event_Open();
    frame.show();
    timer.start();
    int rc = 0;
    if (!frame.Closed()) rc = app.exec();
    // However the loop ended, the close handler runs once before the window goes.
    if (!frame.Closed()) frame.CloseNow();
    status_server.reset();  // it reads the window
    window.reset();
    return rc;
}
