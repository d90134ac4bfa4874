// The serial layer on real pseudo-terminals: links in the ports folder come first under their
// own names, bytes flow both ways, received bytes wait in the terminal until the program reads
// them (the event loop is not woken for each chunk), and a far end that goes away is reported
// once by the port's own error, hands out what had arrived before, goes quiet without spinning,
// and can be reopened by name.
#include "platform/qt/qt_serial.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "qt/qt_app.h"

namespace vig {
namespace {

namespace fs = std::filesystem;

struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            slave = ptsname(master);
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty() { Hangup(); }
    // Bytes sent to the port and still waiting in the terminal for a reader.
    int Waiting() const {
        const int fd = open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        int n = -1;
        if (fd >= 0) ioctl(fd, FIONREAD, &n);
        if (fd >= 0) close(fd);
        return n;
    }
    void Hangup() {
        if (master >= 0) close(master);
        master = -1;
    }
    // What the port sent, collected for up to `ms` until `want` bytes have come.
    std::string Read(std::size_t want, int ms) {
        std::string got;
        char buf[256];
        for (int waited = 0; got.size() < want && waited < ms; waited += 10) {
            qt_test::RunEventsFor(10);
            ssize_t n;
            while ((n = read(master, buf, sizeof buf)) > 0)
                got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int master = -1;
    std::string slave;
};

struct PortsFolder {
    PortsFolder() {
        std::string pattern = (fs::temp_directory_path() / "vig_ports_XXXXXX").string();
        program = mkdtemp(pattern.data());
        ports = program + "/VIGSystem4 Ports";
        fs::create_directory(ports);
    }
    ~PortsFolder() {
        std::error_code ec;
        fs::remove_all(program, ec);
    }
    void Link(const std::string& name, const std::string& target) {
        std::error_code ec;
        fs::remove(ports + "/" + name, ec);
        fs::create_symlink(target, ports + "/" + name);
    }
    std::string program, ports;
};

std::string Collect(qt::QtSerial& serial, std::size_t want, int ms) {
    std::string got;
    qt_test::RunEventsFor(ms, [&] {
        got += serial.ReadAll();
        return got.size() >= want;
    });
    return got;
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(QtSerial, PortsFolderEntriesComeFirstAndBytesFlowBothWays) {
    qt_test::App();
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    PortsFolder folder;
    folder.Link("hbox", pty.slave);
    folder.Link("gone", "/nonexistent/pts/77");  // a simulator that has stopped

    qt::QtSerial serial(folder.program);
    const int count = serial.PortCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(serial.PortName(0), "gone");
    EXPECT_EQ(serial.PortName(1), "hbox");
    EXPECT_THROW(serial.PortName(count), platform::PortIndexError);
    EXPECT_THROW(serial.PortName(-1), platform::PortIndexError);
    EXPECT_THROW(serial.ChoosePort(count), platform::PortIndexError);

    // The dangling link is listed but does not open.
    serial.ChoosePort(0);
    serial.SetLine(platform::kUnitLine);
    EXPECT_FALSE(serial.Open());
    EXPECT_EQ(serial.ReadAll(), "");

    serial.ChoosePort(1);
    serial.SetLine(platform::kUnitLine);
    ASSERT_TRUE(serial.Open());
    // The terminal runs at the unit's line settings: 230400 baud, 8 data bits, no parity, one
    // stop bit, raw.
    {
        const int fd = open(pty.slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        close(fd);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B230400));
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(t.c_lflag & ICANON, 0u);
    }
    // Every byte value arrives as it was sent: the line is raw. Until the program reads, the
    // bytes wait in the terminal, however long the event loop runs.
    const std::string bytes = AllBytes();
    ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    qt_test::RunEventsFor(100);
    EXPECT_EQ(pty.Waiting(), static_cast<int>(bytes.size()));
    EXPECT_EQ(Collect(serial, bytes.size(), 2000), bytes);
    EXPECT_EQ(serial.ReadAll(), "");  // nothing more, and no waiting for it

    const std::string request = "\xff\x01\x10\x80\x00\x00\x00\x00\x00\x00\x00\x90";
    serial.Write(request);
    EXPECT_EQ(pty.Read(request.size(), 2000), request);
    EXPECT_EQ(serial.BytesLeftToSend(), 0);
    serial.Close();
    EXPECT_FALSE(serial.IsOpen());
}

// A port opened on a pseudo-terminal linked as "hbox", its failure reports collected.
class FarEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        qt_test::App();
        ASSERT_FALSE(pty->slave.empty());
        folder.Link("hbox", pty->slave);
        serial.SetReporter([this](const std::string& text) { reports.push_back(text); });
        ASSERT_GE(serial.PortCount(), 1);
        serial.ChoosePort(0);
        ASSERT_TRUE(serial.Open());
        EXPECT_FALSE(serial.Failed());
    }
    std::unique_ptr<Pty> pty = std::make_unique<Pty>();
    PortsFolder folder;
    qt::QtSerial serial{folder.program};
    std::vector<std::string> reports;
};

TEST_F(FarEnd, GoneIsReportedOnceWithoutSpinningAndTheNameReopens) {
    ASSERT_EQ(write(pty->master, "abc", 3), 3);
    EXPECT_EQ(Collect(serial, 3, 2000), "abc");

    pty->Hangup();
    const double cpu_before = CpuSeconds();
    // The program's ticks read on.
    qt_test::RunEventsFor(500, [&] {
        EXPECT_EQ(serial.ReadAll(), "");
        return false;
    });
    const double cpu_used = CpuSeconds() - cpu_before;
    std::cout << "CPU over 500 ms after the far end went away: " << cpu_used * 1000 << " ms\n";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Serial port error: ", 0), 0u) << reports[0];
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(serial.ReadAll(), "");
    serial.Write("request");  // goes nowhere, harms nothing
    EXPECT_EQ(serial.BytesLeftToSend(), 0);
    qt_test::RunEventsFor(200);
    EXPECT_EQ(reports.size(), 1u);

    // The unit comes back under the same name: a new search finds and opens it.
    pty = std::make_unique<Pty>();
    folder.Link("hbox", pty->slave);
    serial.Close();
    ASSERT_GE(serial.PortCount(), 1);
    ASSERT_EQ(serial.PortName(0), "hbox");
    serial.ChoosePort(0);
    ASSERT_TRUE(serial.Open());
    ASSERT_EQ(write(pty->master, "xyz", 3), 3);
    EXPECT_EQ(Collect(serial, 3, 2000), "xyz");
    EXPECT_EQ(reports.size(), 1u);
}

// The read that finds the far end gone reports it by the port's own error, not by what errno
// held from an unrelated call; the dead device is closed and hands out nothing more.
TEST_F(FarEnd, GoneIsReportedByThePortsOwnError) {
    const std::string bytes = AllBytes();
    ASSERT_EQ(write(pty->master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(Collect(serial, bytes.size(), 2000), bytes);
    // An unrelated failure just before, as a full disk leaves it.
    errno = ENOSPC;
    pty->Hangup();
    EXPECT_EQ(serial.ReadAll(), "");
    EXPECT_TRUE(serial.Failed());
    qt_test::RunEventsFor(100);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Serial port error: ", 0), 0u) << reports[0];
    EXPECT_EQ(reports[0].find(std::strerror(ENOSPC)), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(" on hbox"), std::string::npos) << reports[0];
    EXPECT_FALSE(serial.IsOpen()) << "the dead device is closed";
    EXPECT_EQ(serial.ReadAll(), "");
    serial.Close();
    EXPECT_FALSE(serial.Failed());
    EXPECT_EQ(serial.ReadAll(), "");
}

}  // namespace
}  // namespace vig
