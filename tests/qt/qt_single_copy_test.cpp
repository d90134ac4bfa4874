// The lock that keeps one running copy per folder: a lock of a running copy refuses the next,
// however old it is; a lock left by a process that is gone is taken over.
#include "qt/qt_single_copy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e_real/real_process.h"
#include "qt/qt_app.h"

namespace vig {
namespace {

namespace fs = std::filesystem;

// The process id of a process that has ended.
pid_t GonePid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

void AgeFile(const std::string& path, int seconds) {
    utimbuf times{};
    times.actime = times.modtime = std::time(nullptr) - seconds;
    utime(path.c_str(), &times);
}

TEST(SingleCopy, RunningCopyRefusesTheNextAndAGoneOneDoesNot) {
    qt_test::App();
    enum class Holder { RunningCopy, RunningCopyForAnHour, GoneProcess, Nobody };
    struct Case {
        const char* what;
        Holder holder;
        bool may_run;
    };
    const Case cases[] = {
        {"held by a running copy", Holder::RunningCopy, false},
        {"held by a running copy for an hour", Holder::RunningCopyForAnHour, false},
        {"left by a process that is gone", Holder::GoneProcess, true},
        {"no lock", Holder::Nobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        realtest::Folder folder("vig_lock_");
        ASSERT_FALSE(folder.path.empty());
        const QString dir = QString::fromStdString(folder.path);
        const std::string lock_path = folder.path + "/VIGSystem4.lock";
        std::unique_ptr<qt::SingleCopy> first;
        switch (c.holder) {
            case Holder::RunningCopy:
            case Holder::RunningCopyForAnHour:
                first = std::make_unique<qt::SingleCopy>(dir);
                ASSERT_TRUE(first->Acquire());
                ASSERT_EQ(first->Warning(), "");
                if (c.holder == Holder::RunningCopyForAnHour) AgeFile(lock_path, 3600);
                break;
            case Holder::GoneProcess: {
                // As a copy killed without a chance to remove it leaves it.
                std::ofstream out(lock_path);
                out << GonePid() << "\n"
                    << QCoreApplication::applicationName().toStdString() << "\n"
                    << QSysInfo::machineHostName().toStdString() << "\n";
                break;
            }
            case Holder::Nobody:
                break;
        }
        const auto before =
            fs::exists(lock_path) ? fs::last_write_time(lock_path) : fs::file_time_type::min();

        qt::SingleCopy second(dir);
        EXPECT_EQ(second.Acquire(), c.may_run);
        if (c.may_run) {
            EXPECT_EQ(second.Warning(), "");
            EXPECT_TRUE(fs::exists(lock_path));
        } else {
            EXPECT_NE(second.Refusal().find("already running in this folder (process " +
                                            std::to_string(getpid()) + ")"),
                      std::string::npos)
                << second.Refusal();
            // The refused copy leaves the lock, and everything else, as it was.
            EXPECT_EQ(fs::last_write_time(lock_path), before);
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path)) ++files;
            EXPECT_EQ(files, 1u);
        }
    }
}

}  // namespace
}  // namespace vig
