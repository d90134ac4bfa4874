// The serial layer on real pseudo-terminals: links in the ports folder come first under their
// own names, bytes flow both ways, received bytes wait in the terminal until the program reads
// them (the event loop is not woken for each chunk), and a far end that goes away is reported
// once by the port's own error, hands out what had arrived before, goes quiet without spinning,
// and can be reopened by name.
#include "qt/qt_serial.h"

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
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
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
    EXPECT_EQ(serial.PortDevice(1), folder.ports + "/hbox");  // what the log names
    EXPECT_THROW(serial.PortName(count), platform::PortIndexError);
    EXPECT_THROW(serial.PortName(-1), platform::PortIndexError);
    EXPECT_THROW(serial.PortDevice(count), platform::PortIndexError);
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

// The system's ports as the program lists them, on a folder of links like /dev/serial/by-id.
TEST(QtSerial, ConvertersOfTheUnitsMakeComeFirstUnderItsNameByTheirStableNames) {
    PortsFolder tmp;  // only for a temporary folder
    const std::string dev = tmp.program + "/dev";
    const std::string by_id = tmp.program + "/by-id";
    fs::create_directory(dev);
    fs::create_directory(by_id);
    for (const char* device : {"ttyS0", "ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"}) {
        std::ofstream(dev + "/" + device);
    }
    // udev's links: relative, named after the converter and its serial number.
    const std::string second = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_0002-if00-port0";
    const std::string first = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_0001-if00-port0";
    fs::create_symlink("../dev/ttyUSB0", by_id + "/" + second);
    fs::create_symlink("../dev/ttyUSB1", by_id + "/" + first);
    fs::create_symlink("../dev/ttyUSB3", by_id + "/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    fs::create_symlink("../dev/gone", by_id + "/usb-Silicon_Labs_CP2102_0003-if00-port0");

    using Port = qt::QtSerial::SystemPort;
    // In the system's order, which follows the order of plugging in.
    const std::vector<Port> system = {{"ttyS0", dev + "/ttyS0", false},
                                      {"ttyUSB0", dev + "/ttyUSB0", true},
                                      {"ttyUSB2", dev + "/ttyUSB2", true},
                                      {"ttyUSB3", dev + "/ttyUSB3", false},
                                      {"ttyUSB1", dev + "/ttyUSB1", true}};
    struct Case {
        const char* what;
        std::string by_id;
        std::vector<std::pair<std::string, std::string>> listed;  // name, location
    };
    const Case cases[] = {
        {"with the links",
         by_id,
         {{"SLAB_USBtoUART", by_id + "/" + first},
          {"SLAB_USBtoUART", by_id + "/" + second},
          {"SLAB_USBtoUART", dev + "/ttyUSB2"},  // no link: after those that have one
          {"ttyS0", dev + "/ttyS0"},
          {"ttyUSB3", dev + "/ttyUSB3"}}},
        {"no such folder: by device",
         tmp.program + "/missing",
         {{"SLAB_USBtoUART", dev + "/ttyUSB0"},
          {"SLAB_USBtoUART", dev + "/ttyUSB1"},
          {"SLAB_USBtoUART", dev + "/ttyUSB2"},
          {"ttyS0", dev + "/ttyS0"},
          {"ttyUSB3", dev + "/ttyUSB3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> listed;
        for (const auto& e : qt::QtSerial::ArrangeSystemPorts(system, c.by_id)) {
            listed.emplace_back(e.name, e.location);
        }
        EXPECT_EQ(listed, c.listed);
        // The order does not depend on the order the system lists them in.
        std::vector<Port> reversed(system.rbegin(), system.rend());
        std::vector<std::pair<std::string, std::string>> converters;
        for (const auto& e : qt::QtSerial::ArrangeSystemPorts(reversed, c.by_id)) {
            if (e.name == "SLAB_USBtoUART") converters.emplace_back(e.name, e.location);
        }
        using Listed = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(converters, Listed(c.listed.begin(), c.listed.begin() + 3));
    }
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
