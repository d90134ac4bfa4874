#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::ModelRig;
using fake::Rig;
using platform::kBlack;
using platform::kGrey;
using platform::kRed;

const char* kLog = "VIGSystem4 Log.txt";

std::string LabelText(Rig& rig, int i) {
    return rig.w->PortList[i]->Text();
}
platform::Colour LabelColour(Rig& rig, int i) {
    return rig.w->PortList[i]->TextColour();
}

int LogCount(fake::FakeMachine& rig, const std::string& text) {
    int n = 0;
    for (const auto& line : rig.files.lines(kLog)) {
        if (line.size() >= text.size() &&
            line.compare(line.size() - text.size(), text.size(), text) == 0)
            ++n;
    }
    return n;
}

struct NameCase {
    std::string system_name;
    std::string shown;
};

class DisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, LabelShowsTheDisplayName) {
    Rig rig;
    rig.serial.ports = {GetParam().system_name};
    rig.w->Model().SetSerialPort();
    EXPECT_EQ(LabelText(rig, 0), GetParam().shown);
    EXPECT_EQ(LabelColour(rig, 0), kGrey);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayName,
    ::testing::Values(NameCase{"ttyUSB0", "ttyUSB0"},                //
                      NameCase{"SLAB_USBtoUART", "OrbelanHBOX"},     //
                      NameCase{"SLAB_USBtoUART2", "OrbelanHBOX1"},   //
                      NameCase{"SLAB_USBtoUART3", "OrbelanHBOX1"},   //
                      NameCase{"SLAB_USBtoUART0", "OrbelanHBOX"},    //
                      NameCase{"slab_usbtouart12", "OrbelanHBOX1"},  // case ignored
                      NameCase{"cu.SLAB_USBtoUART", "OrbelanHBOX"},  // "cu." has no number
                      NameCase{"SLABX7", "OrbelanHBOX"},             // no base name removed
                      NameCase{"SLAB_USBtoUARTx2", "OrbelanHBOX"},   // no leading number
                      NameCase{"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
                      NameCase{"/dev/tty.usbserial-SLAB_USBtoUART9", "OrbelanHBOX"},  // cut first
                      NameCase{"aaaaaaaaaaaaaaaaaaaaaaaaSLAB", "aaaaaaaaaaaaaaaaaaaaaaaa"}));

TEST(PortSearch, OpensTheChosenPortWithTheLineSettings) {
    Rig rig;
    rig.serial.ports = {"ttyS0", "ttyUSB0", "ttyUSB1"};
    rig.w->Model().EditSettings().CommPort = "TTYUSB0";  // names compare without regard to case
    rig.w->Model().SetSerialPort();
    EXPECT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.serial.chosen, 1);
    // The unit's line: 230400 baud, 8 data bits, no parity, one stop bit.
    ASSERT_TRUE(rig.serial.line.has_value());
    EXPECT_EQ(rig.serial.line->baud, 230400);
    EXPECT_EQ(rig.serial.line->data_bits, 8);
    EXPECT_EQ(rig.serial.line->parity, platform::Parity::None);
    EXPECT_EQ(rig.serial.line->stop_bits, platform::StopBits::One);
    EXPECT_EQ(LabelColour(rig, 0), kGrey);
    EXPECT_EQ(LabelColour(rig, 1), kBlack);
    EXPECT_EQ(LabelColour(rig, 2), kGrey);
    EXPECT_EQ(LabelText(rig, 3), "");
    EXPECT_EQ(rig.w->Model().Messages().Next(), "");
    EXPECT_FALSE(rig.w->Model().Watch().SearchAsked());
}

TEST(PortSearch, SameDisplayNameTriedInOrderFirstThatOpensWins) {
    Rig rig;
    rig.serial.ports = {"SLAB_USBtoUART", "SLAB_USBtoUART2", "SLAB_USBtoUART3", "SLAB_USBtoUART4"};
    rig.serial.unopenable = {"SLAB_USBtoUART2"};
    rig.w->Model().EditSettings().CommPort = "OrbelanHBOX1";
    rig.w->Model().SetSerialPort();
    EXPECT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.serial.chosen, 2);
    EXPECT_EQ(rig.serial.opens, 2);
    EXPECT_EQ(LabelColour(rig, 0), kGrey);
    EXPECT_EQ(LabelColour(rig, 1), kRed);    // present, would not open
    EXPECT_EQ(LabelColour(rig, 2), kBlack);  // opened
    EXPECT_EQ(LabelColour(rig, 3), kGrey);   // not tried once one is open
    EXPECT_EQ(LabelText(rig, 4), "");        // the chosen port was listed: not repeated
}

// Two converters of the unit's make, both listed under the unit's name in the order of their
// stable device names; the unit is behind the second.
const char* kOtherConverter = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0";
const char* kUnitConverter = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0002-if00-port0";

std::string OpenEntry(const std::string& device) {
    return "Port open: OrbelanHBOX (" + device + ")";
}

int LogLinesWith(fake::FakeMachine& rig, const std::string& part) {
    const std::vector<std::string> lines = rig.files.lines(kLog);
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(part) != std::string::npos;
    }));
}

// Runs the cycle, noting the port (by index) of every open.
template <class AnyRig>
void RunNotingOpens(AnyRig& rig, int ticks, std::vector<int>& opened) {
    for (int i = 0; i < ticks; ++i) {
        const int opens = rig.serial.opens;
        rig.Tick();
        if (rig.serial.opens != opens && rig.serial.open) opened.push_back(rig.serial.chosen);
    }
}

TEST(PortSearch, SilentConverterGivesWayToTheNextOfTheSameNameWhichIsPolledAndLogged) {
    Rig rig;
    rig.serial.ports = {"SLAB_USBtoUART", "SLAB_USBtoUART", "ttyS0"};
    rig.serial.devices = {kOtherConverter, kUnitConverter, "/dev/ttyS0"};
    rig.serial.answering = {1};
    rig.w->Model().EditSettings().CommPort = "OrbelanHBOX";
    rig.w->Model().SearchPortAgain();
    std::vector<int> opened;
    RunNotingOpens(rig, 1000, opened);  // 40 s

    // The first converter had its 10 s, then the unit's took over and kept answering.
    EXPECT_EQ(opened, (std::vector<int>{0, 1}));
    EXPECT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.serial.chosen, 1);
    EXPECT_LT(rig.w->Model().Watch().TicksWithoutFrame(), 5);
    ASSERT_FALSE(rig.serial.sent_to.empty());
    EXPECT_EQ(rig.serial.sent_to.back(), 1);
    EXPECT_GT(std::count(rig.serial.sent_to.begin(), rig.serial.sent_to.end(), 1), 500);
    EXPECT_EQ(LabelText(rig, 0), "OrbelanHBOX");
    EXPECT_EQ(LabelText(rig, 1), "OrbelanHBOX");
    EXPECT_EQ(LabelColour(rig, 0), kGrey);
    EXPECT_EQ(LabelColour(rig, 1), kBlack);
    // The log names each device as it was chosen, the one in use last.
    EXPECT_EQ(LogCount(rig, OpenEntry(kOtherConverter)), 1);
    EXPECT_EQ(LogCount(rig, OpenEntry(kUnitConverter)), 1);
    const std::vector<std::string> log = rig.files.lines(kLog);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(LogLinesWith(rig, "Port open: "), 2);
    const auto last_open = std::find_if(log.rbegin(), log.rend(), [](const std::string& line) {
        return line.find("Port open: ") != std::string::npos;
    });
    ASSERT_NE(last_open, log.rend());
    EXPECT_NE(last_open->find(OpenEntry(kUnitConverter)), std::string::npos) << *last_open;
}

TEST(PortSearch, CandidatesOfTheNameTakeTurnsRoundAndTheOneThatAnsweredIsTriedFirst) {
    ModelRig rig;
    rig.serial.ports = {"SLAB_USBtoUART", "SLAB_USBtoUART", "ttyS0", "SLAB_USBtoUART"};
    rig.serial.devices = {"/dev/a", "/dev/b", "/dev/ttyS0", "/dev/c"};
    rig.Model().EditSettings().CommPort = "OrbelanHBOX";
    rig.Model().SearchPortAgain();
    std::vector<int> opened;
    // The unit is switched off: every candidate has its turn (about 10 s each), and round again.
    RunNotingOpens(rig, 900, opened);
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 3, 0}));
    // A silent unit does not fill the log: each device once.
    EXPECT_EQ(LogLinesWith(rig, "Port open: "), 3);

    // The unit comes on, behind the first: no more searches; the log's last word is that device.
    rig.serial.answering = {0};
    opened.clear();
    RunNotingOpens(rig, 1000, opened);
    EXPECT_EQ(opened, std::vector<int>{});
    EXPECT_TRUE(rig.Model().Ports().Open());
    EXPECT_EQ(LogCount(rig, OpenEntry("/dev/a")), 2);
    EXPECT_NE(rig.files.lines(kLog).back().find(OpenEntry("/dev/a")), std::string::npos);

    // It falls silent: the port that answered is opened again first, then the next has its turn.
    rig.serial.answering.clear();
    RunNotingOpens(rig, 600, opened);
    EXPECT_EQ(opened, (std::vector<int>{0, 1}));
}

TEST(PortSearch, CandidateThatWillNotOpenIsPassedOverInTheSameSearch) {
    Rig rig;
    rig.serial.ports = {"SLAB_USBtoUART", "SLAB_USBtoUART", "SLAB_USBtoUART"};
    rig.serial.devices = {"/dev/a", "/dev/b", "/dev/c"};
    rig.serial.busy = {0, 1, 2};
    rig.w->Model().EditSettings().CommPort = "OrbelanHBOX";
    rig.w->Model().SetSerialPort();
    EXPECT_FALSE(rig.w->Model().Ports().Open());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LabelColour(rig, i), kRed) << i;
    EXPECT_EQ(LabelText(rig, 3), "");  // listed: not repeated
    EXPECT_EQ(rig.w->Model().Messages().Next(), "Port Unavailable");
    EXPECT_EQ(LogLinesWith(rig, "Port open: "), 0);

    rig.serial.busy.clear();
    rig.w->Model().SetSerialPort();  // nothing was open: from the first
    EXPECT_EQ(rig.serial.chosen, 0);
    // The first never answered; the second will not open this time: the third.
    rig.serial.busy = {1};
    rig.w->Model().SetSerialPort();
    EXPECT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.serial.chosen, 2);
    EXPECT_EQ(LabelColour(rig, 0), kGrey);
    EXPECT_EQ(LabelColour(rig, 1), kRed);
    EXPECT_EQ(LabelColour(rig, 2), kBlack);
    EXPECT_EQ(rig.w->Model().Messages().Next(), "");
    // Round to the first again.
    rig.serial.busy.clear();
    rig.w->Model().SetSerialPort();
    EXPECT_EQ(rig.serial.chosen, 0);
}

TEST(PortSearch, SilentUnitOnItsOnlyPortIsLoggedOnceNotAtEverySearch) {
    ModelRig rig;
    rig.serial.ports = {"SLAB_USBtoUART"};
    rig.serial.devices = {kUnitConverter};
    rig.Model().EditSettings().CommPort = "OrbelanHBOX";
    rig.Model().SearchPortAgain();
    std::vector<int> opened;
    RunNotingOpens(rig, 900, opened);
    EXPECT_EQ(opened, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(LogCount(rig, OpenEntry(kUnitConverter)), 1);
    // It answers: that device is already the log's latest entry.
    rig.serial.answering = {0};
    rig.Ticks(300);
    EXPECT_EQ(LogCount(rig, OpenEntry(kUnitConverter)), 1);
    EXPECT_EQ(rig.serial.opens, 4);
}

TEST(PortSearch, PresentPortThatWillNotOpenStaysRedOnItsOwnLabel) {
    Rig rig;
    rig.serial.ports = {"ttyUSB0", "ttyUSB1"};
    rig.serial.unopenable = {"ttyUSB1"};
    rig.w->Model().EditSettings().CommPort = "ttyUSB1";
    rig.w->Model().SetSerialPort();
    EXPECT_FALSE(rig.w->Model().Ports().Open());
    EXPECT_EQ(LabelText(rig, 1), "ttyUSB1");
    EXPECT_EQ(LabelColour(rig, 1), kRed);
    EXPECT_EQ(LabelText(rig, 2), "");
    EXPECT_EQ(rig.w->Model().Messages().Next(), "Port Unavailable");
}

TEST(PortSearch, MoreThanEightPortsChosenNinthIsAbsentAndWrittenOverLabelSeven) {
    Rig rig;
    for (int i = 0; i < 10; ++i) rig.serial.ports.push_back("p" + std::to_string(i));
    rig.w->Model().EditSettings().CommPort = "p8";
    rig.w->Model().SetSerialPort();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(LabelText(rig, i), "p" + std::to_string(i));
        EXPECT_EQ(LabelColour(rig, i), kGrey);
    }
    EXPECT_EQ(LabelText(rig, 7), "p8");
    EXPECT_EQ(LabelColour(rig, 7), kRed);
    EXPECT_EQ(rig.serial.opens, 0);
    EXPECT_FALSE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.w->Model().Messages().Next(), "Port Unavailable");
}

TEST(PortSearch, AbsentPortOnFirstFreeLabelAndLabelsBeyondTheListEmptied) {
    Rig rig;
    rig.serial.ports = {"a", "b", "c", "d", "e", "f"};
    rig.w->Model().SetSerialPort();
    EXPECT_EQ(LabelText(rig, 5), "f");
    rig.serial.ports = {"a", "b"};  // the list shrank between searches
    rig.w->Model().EditSettings().CommPort = "gone";
    rig.w->Model().SetSerialPort();
    EXPECT_EQ(LabelText(rig, 2), "gone");
    EXPECT_EQ(LabelColour(rig, 2), kRed);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(LabelText(rig, i), "") << i;
    EXPECT_EQ(rig.w->Model().Messages().Next(), "Port Unavailable");
}

TEST(PortSearch, ListShrinkingDuringTheSearchLogsAndEmptiesTheLabels) {
    Rig rig;
    rig.serial.ports = {"a", "b", "c", "d", "e"};
    rig.serial.shrink_after_count = 3;
    rig.w->Model().EditSettings().CommPort = "e";
    EXPECT_NO_THROW(rig.w->Model().SetSerialPort());
    EXPECT_EQ(LabelText(rig, 2), "c");
    EXPECT_EQ(LabelText(rig, 3), "");
    // Two names unreadable: one entry, and the repeat counted by the time the program quits.
    EXPECT_EQ(LogCount(rig, "Port reset name exception"), 1);
    // "e" could not be read, so it counts as absent: red on label min(count, 7) = 5.
    EXPECT_EQ(LabelText(rig, 5), "e");
    EXPECT_EQ(LabelColour(rig, 5), kRed);
    EXPECT_EQ(rig.serial.opens, 0);
    EXPECT_FALSE(rig.w->Model().Watch().SearchAsked());
    rig.w->Event_Close();
    EXPECT_EQ(LogCount(rig, "Port reset name exception: 1 more time"), 1);
}

TEST(PortSearch, UnreadableNameNeverStandsForAnUnchosenPort) {
    Rig rig;
    rig.serial.ports = {"a", "b", "c"};
    rig.serial.shrink_after_count = 1;
    rig.w->Model().SetSerialPort();  // no port chosen: the empty names must not be "opened"
    EXPECT_EQ(rig.serial.opens, 0);
    EXPECT_EQ(LabelColour(rig, 1), kGrey);
    EXPECT_EQ(rig.w->Model().Messages().Next(), "Select Port");
}

TEST(PortSearch, OtherNameErrorIsLoggedAndTheSearchGoesOn) {
    Rig rig;
    rig.serial.ports = {"a", "b", "c"};
    rig.serial.name_fails = {1};
    rig.w->Model().EditSettings().CommPort = "c";
    EXPECT_NO_THROW(rig.w->Model().SetSerialPort());
    EXPECT_EQ(LabelText(rig, 1), "");
    EXPECT_EQ(LogCount(rig, "Port name exception"), 1);
    EXPECT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.serial.chosen, 2);
}

TEST(PortSearch, ChoosingTheOpenPortAgainClosesAndReopensIt) {
    Rig rig;
    rig.serial.ports = {"ttyUSB0"};
    rig.w->Model().EditSettings().CommPort = "ttyUSB0";
    rig.w->Model().SetSerialPort();
    ASSERT_TRUE(rig.w->Model().Ports().Open());
    rig.w->Model().SaveSettings();
    EXPECT_FALSE(rig.controls.label("PortList0").Press(3, 3));
    EXPECT_TRUE(rig.w->Model().Watch().SearchAsked());
    EXPECT_TRUE(rig.w->Model().SettingsUnsaved());
    rig.w->Model().SetSerialPort();
    EXPECT_EQ(rig.serial.closes, 1);
    EXPECT_EQ(rig.serial.opens, 2);
    EXPECT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_EQ(LabelColour(rig, 0), kBlack);
}

TEST(PortSearch, ClickOnAnEmptyLabelChoosesNoPort) {
    Rig rig;
    rig.serial.ports = {"ttyUSB0"};
    rig.w->Model().EditSettings().CommPort = "ttyUSB0";
    rig.w->Model().SetSerialPort();
    ASSERT_TRUE(rig.w->Model().Ports().Open());
    EXPECT_FALSE(rig.controls.label("PortList4").Press(3, 3));
    EXPECT_EQ(rig.w->Model().CurrentSettings().CommPort, "");
    rig.w->Model().SetSerialPort();
    EXPECT_FALSE(rig.w->Model().Ports().Open());
    EXPECT_EQ(rig.serial.opens, 1);
    EXPECT_EQ(rig.w->Model().Messages().Next(), "Select Port");
}

TEST(PortSearch, SerialPortHeadingAsksForASearch) {
    Rig rig;
    rig.w->Model().Watch().SearchRan();
    EXPECT_FALSE(rig.controls.label("PortText").Press(1, 1));
    EXPECT_TRUE(rig.w->Model().Watch().SearchAsked());
}

// Fault-log entries without their time stamp (day, month, year, time), those of the port only.
std::vector<std::string> PortEntries(fake::FakeMachine& rig) {
    std::vector<std::string> out;
    for (const std::string& line : rig.files.lines(kLog)) {
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string::npos) ++at;
        }
        const std::string entry = at == std::string::npos ? line : line.substr(at);
        if (entry.starts_with("Port") || entry.starts_with("No port")) out.push_back(entry);
    }
    return out;
}

// A wrong name in the settings (or a simulator linked under another name) is never silent: the
// log says so with the ports there are, when the search starts, then hourly with how often it
// came back, and once the port is there, that the search is over and which device opened. A
// program without a window gets the same entries, as they are written.
TEST(PortSearch, PortNotFoundIsLoggedWithThePortsSeenThenHourlyUntilItOpens) {
    ModelRig rig;
    Acquisition& model = rig.Model();
    rig.serial.ports = {"ttyS0", "SLAB_USBtoUART"};
    model.EditSettings().CommPort = "ttyUSB0";
    model.SearchPortAgain();
    std::vector<std::string> news;
    fake::Listen listen(model);
    listen.port_news = [&news](const std::string& entry) { news.push_back(entry); };
    const std::string missing = "Port not found: ttyUSB0; searching";
    const std::string seen = " (ports seen: ttyS0, OrbelanHBOX)";

    // The cycle searches every 10 s or so: a minute of it gives one entry.
    rig.Ticks(1500);
    EXPECT_GE(model.Table().At(0, cells::kPortSearches), 5);
    EXPECT_EQ(PortEntries(rig), std::vector<std::string>{missing + seen});
    EXPECT_EQ(news, std::vector<std::string>{missing + seen});
    const int searches = model.Table().At(0, cells::kPortSearches);

    // An hour and a bit more of searches, 10 s apart: one more entry, at the hour, with the
    // ports seen then.
    rig.serial.ports = {"ttyS0"};
    for (int i = 0; i < 370; ++i) {
        rig.clock.Advance(10000);
        model.SetSerialPort();
    }
    const int before_hour = static_cast<int>((3600 - 60) / 10) + 1;  // searches within the hour
    ASSERT_LT(before_hour, 370);
    const std::vector<std::string> hourly = {
        missing + seen, missing + ": " + std::to_string(searches - 1 + before_hour) +
                            " more times (ports seen: ttyS0)"};
    EXPECT_EQ(PortEntries(rig), hourly);
    EXPECT_EQ(news, hourly);

    // The port appears: the search is over, and the device is named.
    rig.serial.ports = {"ttyS0", "ttyUSB0"};
    rig.serial.devices = {"/dev/ttyS0", "/dev/ttyUSB0"};
    model.SetSerialPort();
    ASSERT_TRUE(model.Ports().Open());
    std::vector<std::string> all = hourly;
    all.push_back(missing + ": cleared after " + std::to_string(searches + 370) + " times");
    all.push_back("Port open: ttyUSB0 (/dev/ttyUSB0)");
    EXPECT_EQ(PortEntries(rig), all);
    EXPECT_EQ(news, all);
}

// What a search that ends without the chosen port says, by what it found.
TEST(PortSearch, SearchWithoutThePortSaysWhatItFound) {
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back("p" + std::to_string(i));
    const struct {
        const char* name;
        std::vector<std::string> ports;
        std::set<std::string> unopenable;
        std::string chosen;
        std::string entry;
    } cases[] = {
        {"no ports at all",
         {},
         {},
         "ttyUSB0",
         "Port not found: ttyUSB0; searching (no ports seen)"},
        {"more ports than labels",
         ten,
         {},
         "ttyUSB0",
         "Port not found: ttyUSB0; searching (ports seen: p0, p1, p2, p3, p4, p5, p6, p7 and 2 "
         "more)"},
        {"unit's port of another name",
         {"SLAB_USBtoUART2"},
         {},
         "OrbelanHBOX",
         "Port not found: OrbelanHBOX; searching (ports seen: OrbelanHBOX1)"},
        {"listed but will not open",
         {"ttyS0", "ttyUSB0"},
         {"ttyUSB0"},
         "ttyUSB0",
         "Port will not open: ttyUSB0; searching (tried: ttyUSB0)"},
        {"no port chosen",
         {"ttyS0", "SLAB_USBtoUART"},
         {},
         "",
         "No port chosen; ports seen: ttyS0, OrbelanHBOX"},
        {"no port chosen nor any there", {}, {}, "", "No port chosen; no ports seen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.serial.ports = c.ports;
        rig.serial.unopenable = c.unopenable;
        rig.Model().EditSettings().CommPort = c.chosen;
        std::vector<std::string> news;
        fake::Listen listen(rig.Model());
        listen.port_news = [&news](const std::string& entry) { news.push_back(entry); };
        // Searches 10 s apart, well within the hour: the entry once.
        for (int i = 0; i < 20; ++i) {
            rig.clock.Advance(10000);
            rig.Model().SetSerialPort();
        }
        EXPECT_FALSE(rig.Model().Ports().Open());
        EXPECT_EQ(PortEntries(rig), std::vector<std::string>{c.entry});
        EXPECT_EQ(news, std::vector<std::string>{c.entry});
    }
}

// "No port chosen" is said once while no port is chosen, and again after one has been.
TEST(PortSearch, NoPortChosenIsSaidOnceEachTimeTheChoiceIsEmptied) {
    Rig rig;
    MainWindow& w = *rig.w;
    rig.serial.ports = {"ttyS0", "ttyUSB0"};
    const std::string none = "No port chosen; ports seen: ttyS0, ttyUSB0";
    rig.Ticks(1000);  // 40 s of the cycle
    EXPECT_EQ(PortEntries(rig), std::vector<std::string>{none});
    rig.controls.label("PortList1").Press(3, 3);
    EXPECT_EQ(w.Model().CurrentSettings().CommPort, "ttyUSB0");
    rig.Ticks(100);
    ASSERT_TRUE(w.Model().Ports().Open());
    rig.controls.label("PortList4").Press(3, 3);  // an empty label: no port
    EXPECT_EQ(w.Model().CurrentSettings().CommPort, "");
    rig.Ticks(1000);
    EXPECT_FALSE(w.Model().Ports().Open());
    EXPECT_EQ(PortEntries(rig),
              (std::vector<std::string>{none, "Port open: ttyUSB0 (ttyUSB0)", none}));
}

TEST(PortSearch, UnchangedLabelTextIsNotRewritten) {
    Rig rig;
    rig.serial.ports = {"ttyUSB0"};
    rig.w->Model().SetSerialPort();
    const int writes = rig.controls.label("PortList0").text_writes;
    rig.w->Model().SetSerialPort();
    EXPECT_EQ(rig.controls.label("PortList0").text_writes, writes);
}

}  // namespace
}  // namespace vig
