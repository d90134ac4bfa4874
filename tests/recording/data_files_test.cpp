#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vig {
namespace {

using fake::ModelRig;

const std::string kFolder = "/prog/VIGSystem4 Data";
const std::string kStamp = "5 Mar 10 07:04:09 ";  // the rig's clock stands still in these tests

std::string PathOf(int m) {
    return kFolder + "/Monitor" + std::to_string(m) + ".txt";
}
std::string FileOf(int m) {
    return "VIGSystem4 Data/Monitor" + std::to_string(m) + ".txt";
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        const auto tab = line.find('\t', pos);
        out.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) return out;
        pos = tab + 1;
    }
}

// Fault-log entries without their time stamp.
std::vector<std::string> Logged(const ModelRig& rig) {
    std::vector<std::string> out;
    for (const auto& line : rig.files.lines("VIGSystem4 Log.txt")) {
        out.push_back(line.rfind(kStamp, 0) == 0 ? line.substr(kStamp.size()) : line);
    }
    return out;
}

void TickBoxes(Acquisition& model, std::vector<int> ticked) {
    model.EditSettings().OutputKinds.fill(false);
    for (int k : ticked) model.EditSettings().OutputKinds[k] = true;
}

// Frozen values that tell every field apart.
void FillReading(Acquisition& model, int m) {
    model.Passes().Of(m).frozen_status = 1;
    for (int t = 1; t <= 16; ++t) {
        model.Values().Frozen(m).position[t] = t;
        model.Values().Frozen(m).move_position[t] = 17 - t;
        model.Values().Frozen(m).rest[t] = 40000 + t;
        for (int j = 0; j <= 17; ++j) {
            model.Values().Frozen(m).counts[t][j] = 10 * t + j;
            model.Values().Frozen(m).moves[t][j] = 500 + 10 * t + j;
            model.Values().Frozen(m).dwell[t][j] = 9000 + 10 * t + j;
        }
    }
}

// A rig with the data folder in place, the range 3..4 and a reading stamped like reading 7.
void Prepare(ModelRig& rig, std::vector<int> ticked = {0, 1, 2, 3, 4, 5}) {
    rig.files.folders.insert(kFolder);
    Acquisition& model = rig.Model();
    model.EditSettings().MonitorMin = 3;
    model.EditSettings().MonitorMax = 4;
    model.LatestReading().index = 7;
    model.LatestReading().date = "5 Mar 10";
    model.LatestReading().time = "07:04:09";
    for (int m = 1; m <= 6; ++m) FillReading(model, m);
    TickBoxes(model, std::move(ticked));
}

// The same with monitor 3 alone in the range.
void PrepareMonitor3(ModelRig& rig, std::vector<int> ticked = {0, 1, 2, 3, 4, 5}) {
    Prepare(rig, std::move(ticked));
    rig.Model().EditSettings().MonitorMax = 3;
}

// One saving pass over the range, one monitor per call as the cycle makes them.
void SavePass(Acquisition& model) {
    model.BeginSavingPass();
    for (int calls = 0; model.SavingMonitor() > 0 && calls < 40; ++calls) model.SaveMonitorData();
    ASSERT_EQ(model.SavingMonitor(), 0);
}

void NextReading(Acquisition& model) {
    ++model.LatestReading().index;
    model.LatestReading().time = "07:" + std::to_string(10 + model.LatestReading().index) + ":00";
}

TEST(SaveMonitorData, SixKindsExactBytesInTheirOrder) {
    ModelRig rig;
    Prepare(rig);
    rig.Model().BeginSavingPass();
    rig.Model().SetSavingMonitor(3);
    rig.Model().SaveMonitorData();
    EXPECT_EQ(rig.Model().SavingMonitor(), 4);

    const std::string text = rig.files.at(FileOf(3));
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto lines = rig.files.lines(FileOf(3));
    ASSERT_EQ(lines.size(), 51u);
    // One line of each kind, tube lines of tube 2.
    const struct {
        std::size_t index;
        const char* bytes;
    } expected[] = {
        {0,
         "7\t5 Mar 10\t07:04:09\t1\t0\t3\t0\tCt\t0\t0\t10\t20\t30\t40\t50\t60\t70\t80\t90\t100\t110"
         "\t120\t130\t140\t150\t160\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"},
        {2,
         "7\t5 Mar "
         "10\t07:04:09\t1\t0\t3\t2\tCt\t0\t0\t2\t20\t21\t22\t23\t24\t25\t26\t27\t28\t29\t30"
         "\t31\t32\t33\t34\t35\t36\t37\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"},
        {17,
         "7\t5 Mar 10\t07:04:09\t1\t0\t3\t0\tMv\t0\t0\t510\t520\t530\t540\t550\t560\t570\t580\t590"
         "\t600\t610\t620\t630\t640\t650\t660\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"},
        {19,
         "7\t5 Mar 10\t07:04:09\t1\t0\t3\t2\tMv\t0\t0\t15\t520\t521\t522\t523\t524\t525\t526\t527"
         "\t528\t529\t530\t531\t532\t533\t534\t535\t536\t537\t40002\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"
         "\t0\t0"},
        {34,
         "7\t5 Mar 10\t07:04:09\t1\t0\t3\t0\tPn\t0\t0\t16\t15\t14\t13\t12\t11\t10\t9\t8\t7\t6\t5\t4"
         "\t3\t2\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"},
        {36,
         "7\t5 Mar 10\t07:04:09\t1\t0\t3\t2\tDw\t0\t0\t15\t9020\t9021\t9022\t9023\t9024\t9025\t9026"
         "\t9027\t9028\t9029\t9030\t9031\t9032\t9033\t9034\t9035\t9036\t9037\t0\t0\t0\t0\t0\t0\t0"
         "\t0\t0\t0\t0\t0\t0"},
    };
    for (const auto& e : expected) EXPECT_EQ(lines[e.index], e.bytes) << "line " << e.index;

    // The order of kinds: Ct monitor, Ct tubes 1..16, Mv monitor, Mv tubes, Pn monitor, Dw tubes.
    std::vector<std::string> order;
    for (const auto& line : lines) {
        const auto f = Fields(line);
        ASSERT_EQ(f.size(), 42u) << line;
        order.push_back(f[7] + f[6]);
    }
    std::vector<std::string> want{"Ct0"};
    for (int t = 1; t <= 16; ++t) want.push_back("Ct" + std::to_string(t));
    want.push_back("Mv0");
    for (int t = 1; t <= 16; ++t) want.push_back("Mv" + std::to_string(t));
    want.push_back("Pn0");
    for (int t = 1; t <= 16; ++t) want.push_back("Dw" + std::to_string(t));
    EXPECT_EQ(order, want);
}

TEST(SaveMonitorData, TickedKindsChooseTheLines) {
    const struct {
        std::vector<int> ticked;
        std::vector<std::string> kinds;  // field 8 of each line, runs of tube lines as one
        std::size_t lines;
    } cases[] = {
        {{}, {}, 0},  // the file is still created, empty
        {{0}, {"Ct"}, 1}, {{5}, {"Dw"}, 16}, {{4, 1}, {"Ct", "Pn"}, 17}, {{3, 2}, {"Mv"}, 17},
    };
    for (const auto& c : cases) {
        ModelRig rig;
        Prepare(rig, c.ticked);
        SavePass(rig.Model());
        for (int m : {3, 4}) {
            ASSERT_EQ(rig.files.files.count(PathOf(m)), 1u);
            const auto lines = rig.files.lines(FileOf(m));
            EXPECT_EQ(lines.size(), c.lines);
            std::vector<std::string> kinds;
            for (const auto& line : lines) {
                const auto f = Fields(line);
                EXPECT_EQ(f[5], std::to_string(m));
                if (kinds.empty() || kinds.back() != f[7]) kinds.push_back(f[7]);
            }
            EXPECT_EQ(kinds, c.kinds);
        }
    }
}

TEST(SaveMonitorData, MonitorThatMissedAPassRecordsItsStatusAndWhatArrived) {
    ModelRig rig;
    Prepare(rig, {0, 5});
    Acquisition& model = rig.Model();
    model.Passes().Of(3).reading_status = 51;
    model.Values().Live(3).counts[1][0] = 12;
    model.Values().Live(3).dwell[1][0] = 34;
    model.FreezeMonitorData();
    model.BeginSavingPass();
    model.SetSavingMonitor(3);
    model.SaveMonitorData();
    const auto lines = rig.files.lines(FileOf(3));
    ASSERT_EQ(lines.size(), 17u);
    const auto counts = Fields(lines[0]);
    EXPECT_EQ(counts[3], "51");
    EXPECT_EQ(counts[10], "12");  // the crossings that did arrive
    const auto dwell = Fields(lines[1]);
    EXPECT_EQ(dwell[10], "0");  // position
    EXPECT_EQ(dwell[11], "34");
}

// Every failure of a save, made by the fake file layer and then cleared.
struct Fault {
    const char* name;
    std::function<void(ModelRig&)> make, clear;
    const char* text;          // on the banner
    bool both_monitors;        // the fault hits every file, not only monitor 3's
    std::size_t fragment = 0;  // bytes of a line that each failed write leaves in the file
    const char* reason = "";   // the system's, after the text in the log
};

std::vector<Fault> Faults() {
    const std::string p3 = PathOf(3);
    return {
        {"no data folder reference",
         [](ModelRig& r) { r.Model().DataFiles().SetFolder(std::nullopt); },
         [](ModelRig& r) { r.Model().DataFiles().SetFolder(kFolder); },
         "Unable to access data folder", true},
        {"data folder cannot be created",
         [](ModelRig& r) {
             r.files.folders.erase(kFolder);
             r.files.create_folder_fails = true;
         },
         [](ModelRig& r) { r.files.create_folder_fails = false; }, "Unable to create data folder",
         true},
        {"no stream, no reason known", [p3](ModelRig& r) { r.files.no_stream.insert(p3); },
         [](ModelRig& r) { r.files.no_stream.clear(); }, "File write error", false},
        {"no stream on a read-only file system",
         [p3](ModelRig& r) {
             r.files.no_stream.insert(p3);
             r.files.no_stream_error = EROFS;
         },
         [](ModelRig& r) { r.files.no_stream.clear(); }, "File write error", false, 0,
         ": Read-only file system"},
        {"open raises", [p3](ModelRig& r) { r.files.throw_on_open.insert(p3); },
         [](ModelRig& r) { r.files.throw_on_open.clear(); }, "File stream exception", false},
        {"write error", [p3](ModelRig& r) { r.files.write_error.insert(p3); },
         [](ModelRig& r) { r.files.write_error.clear(); }, "File write error", false, 0,
         ": Input/output error"},
        {"write raises", [p3](ModelRig& r) { r.files.throw_on_write.insert(p3); },
         [](ModelRig& r) { r.files.throw_on_write.clear(); }, "File write exception", false},
        {"partial write of 100 bytes", [p3](ModelRig& r) { r.files.partial_write[p3] = 100; },
         [](ModelRig& r) { r.files.partial_write.clear(); }, "File write error", false, 100,
         ": No space left on device"},
        {"partial write of one byte", [p3](ModelRig& r) { r.files.partial_write[p3] = 1; },
         [](ModelRig& r) { r.files.partial_write.clear(); }, "File write error", false, 1,
         ": No space left on device"},
        {"close reports an error", [p3](ModelRig& r) { r.files.close_error.insert(p3); },
         [](ModelRig& r) { r.files.close_error.clear(); }, "File stream exception", false, 0,
         ": Disk quota exceeded"},
    };
}

TEST(SaveMonitorData, ThreeFailedSavesThenAGoodOneAppendEveryReadingOnce) {
    for (const auto& fault : Faults()) {
        SCOPED_TRACE(fault.name);
        ModelRig reference;  // the same four readings without a fault
        Prepare(reference);
        ModelRig rig;
        Prepare(rig);
        Acquisition& model = rig.Model();
        fault.make(rig);
        // A fault of both monitors is one entry for both.
        const std::string logged = std::string(fault.text) + fault.reason;
        const std::string entry = std::string(fault.both_monitors ? "M3-M4" : "M3") + ": " + logged;
        const std::string cleared = entry + ": cleared after 3 times";
        for (int reading = 1; reading <= 3; ++reading) {
            NextReading(model);
            NextReading(reference.Model());
            SavePass(reference.Model());
            SavePass(model);  // the pass goes on after the failure
            // Logged when it starts, not again while it repeats.
            const auto log = Logged(rig);
            EXPECT_EQ(std::count(log.begin(), log.end(), entry), 1);
            EXPECT_EQ(model.Messages().Next(), fault.text);
            EXPECT_GT(model.DataFiles().Buffer(0).pending, 0);
            if (!fault.both_monitors) {
                EXPECT_EQ(rig.files.at(FileOf(4)), reference.files.at(FileOf(4)));
            }
        }
        fault.clear(rig);
        NextReading(model);
        NextReading(reference.Model());
        SavePass(reference.Model());
        SavePass(model);
        for (int m : {3, 4}) {
            EXPECT_EQ(rig.files.lines(FileOf(m)).size(), 4u * 51u);
            EXPECT_EQ(rig.files.at(FileOf(m)), reference.files.at(FileOf(m)));
        }
        EXPECT_EQ(model.DataFiles().Buffer(0).pending, 0);
        EXPECT_EQ(model.DataFiles().Buffer(1).pending, 0);
        const auto log = Logged(rig);
        EXPECT_NE(std::find(log.begin(), log.end(), cleared), log.end());
        // What a partial write began went aside, once per failed reading; the line itself was
        // written again whole.
        const std::string begun =
            fault.fragment == 0 ? ""
                                : reference.files.at(FileOf(3)).substr(0, fault.fragment) + "\r\n";
        EXPECT_EQ(rig.files.at(FileOf(3) + ".partial"), begun + begun + begun);
    }
}

// Readings of the file in order, each as its number and its count of lines; every line whole.
std::vector<std::pair<int, int>> ReadingsOf(const ModelRig& rig, int m) {
    std::vector<std::pair<int, int>> out;
    for (const auto& line : rig.files.lines(FileOf(m))) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 41) << line;
        const int reading = std::stoi(line.substr(0, line.find('\t')));
        if (out.empty() || out.back().first != reading) out.emplace_back(reading, 0);
        ++out.back().second;
    }
    return out;
}

TEST(SaveMonitorData, FullBufferGivesUpItsOldestWholeReadings) {
    const struct {
        const char* name;
        std::size_t begun;  // bytes of the first reading that a partial write put in the file
    } cases[] = {{"nothing reached the file", 0}, {"a line begun in the file", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        PrepareMonitor3(rig);
        Acquisition& model = rig.Model();
        // Values at their cap make the longest lines, so the buffer fills in fewest readings.
        for (int t = 1; t <= 16; ++t) {
            model.Values().Frozen(3).rest[t] = kCap;
            model.Values().Frozen(3).counts[t].fill(kCap);
            model.Values().Frozen(3).moves[t].fill(kCap);
            model.Values().Frozen(3).dwell[t].fill(kCap);
        }
        if (c.begun > 0) {
            rig.files.partial_write[PathOf(3)] = c.begun;
        } else {
            rig.files.write_error.insert(PathOf(3));
        }
        NextReading(model);
        SavePass(model);
        const std::string first = model.DataFiles().LastLines();
        rig.files.partial_write.clear();
        rig.files.write_error.insert(PathOf(3));
        // A long outage: readings pile up until the buffer is full, and some time beyond.
        int beyond = 0;
        for (int reading = 0; reading < 3000 && beyond < 3; ++reading) {
            NextReading(model);
            SavePass(model);
            ASSERT_LE(static_cast<std::size_t>(model.DataFiles().Buffer(0).pending),
                      kWriteBufferBytes);
            if (model.DataFiles().Buffer(0).dropped > 0) ++beyond;
        }
        ASSERT_EQ(beyond, 3);
        EXPECT_EQ(model.Messages().Next(), "Write buffer overflow");
        // Nothing more than the first failure of the file is logged while the outage lasts.
        const auto during = Logged(rig);
        EXPECT_EQ(
            std::count(during.begin(), during.end(), "M3: File write error: Input/output error"),
            1);
        const auto is_loss = [](const std::string& entry) {
            return entry.rfind("M3: Write buffer overflow", 0) == 0;
        };
        EXPECT_EQ(std::count_if(during.begin(), during.end(), is_loss), 0);
        const int dropped_before = model.DataFiles().Buffer(0).dropped;

        rig.files.write_error.clear();
        NextReading(model);
        SavePass(model);
        // The loss is logged once, when it ends, with its size.
        const auto log = Logged(rig);
        ASSERT_EQ(std::count_if(log.begin(), log.end(), is_loss), 1);
        const std::string loss = *std::find_if(log.begin(), log.end(), is_loss);
        const int dropped =
            std::stoi(loss.substr(std::string("M3: Write buffer overflow, ").size()));
        EXPECT_EQ(loss,
                  "M3: Write buffer overflow, " + std::to_string(dropped) + " readings dropped");
        EXPECT_GE(dropped, dropped_before);
        const auto readings = ReadingsOf(rig, 3);
        ASSERT_FALSE(readings.empty());
        // The newest readings, whole and in order; the oldest ones gave way.
        EXPECT_EQ(readings.front().first, 8 + dropped);
        EXPECT_EQ(readings.back().first, model.LatestReading().index);
        EXPECT_EQ(static_cast<int>(readings.size()), model.LatestReading().index - 7 - dropped);
        for (std::size_t i = 0; i < readings.size(); ++i) {
            EXPECT_EQ(readings[i].first, readings.front().first + static_cast<int>(i));
            EXPECT_EQ(readings[i].second, 51);
        }
        EXPECT_EQ(model.DataFiles().Buffer(0).dropped, 0);
        EXPECT_EQ(model.DataFiles().Buffer(0).pending, 0);
        // Back to its first size once empty.
        EXPECT_EQ(model.DataFiles().Buffer(0).allocated, kWriteBufferStartBytes);
        EXPECT_EQ(rig.files.at(FileOf(3) + ".partial"),
                  c.begun == 0 ? "" : first.substr(0, c.begun) + "\r\n");
    }
}

// A file that a stop left part-way through a line, as the next run finds it.
TEST(SaveMonitorData, FirstSaveOfARunEndsTheFileOnAWholeLine) {
    const std::string whole = "1\tearlier\r\n2\tearlier\r\n";
    const struct {
        const char* name;
        std::string before, side_before;
        std::size_t kept;  // bytes of `before` that stay in the data file
        std::string side;  // the side file afterwards
        bool logged;
    } cases[] = {
        {"no file yet", "", "", 0, "", false},
        {"ends with a whole line", whole, "", whole.size(), "", false},
        {"ends part-way", whole + "3\tear", "", whole.size(), "3\tear\r\n", true},
        {"ends between CR and LF", whole + "3\tearlier\r", "", whole.size(), "3\tearlier\r\r\n",
         true},
        {"holds only a fragment", "3\tear", "", 0, "3\tear\r\n", true},
        {"side file kept from before", whole + "4\tx", "3\tear\r\n", whole.size(),
         "3\tear\r\n4\tx\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        PrepareMonitor3(rig, {0});
        Acquisition& model = rig.Model();
        if (!c.before.empty()) rig.files.files[PathOf(3)] = c.before;
        if (!c.side_before.empty()) rig.files.files[PathOf(3) + ".partial"] = c.side_before;
        for (int reading = 1; reading <= 2; ++reading) {
            NextReading(model);
            SavePass(model);
        }
        const std::string text = rig.files.at(FileOf(3));
        EXPECT_EQ(text.substr(0, c.kept), c.before.substr(0, c.kept));  // whole lines untouched
        const auto lines = rig.files.lines(FileOf(3));
        ASSERT_EQ(lines.size(), c.kept / 11 + 2);
        EXPECT_EQ(Fields(lines[lines.size() - 2])[0], "8");
        EXPECT_EQ(Fields(lines.back())[0], "9");
        EXPECT_EQ(rig.files.at(FileOf(3) + ".partial"), c.side);
        const auto log = Logged(rig);
        const std::string entry =
            "M3: Unfinished line moved from Monitor3.txt to Monitor3.txt.partial";
        EXPECT_EQ(std::count(log.begin(), log.end(), entry), c.logged ? 1 : 0);
        // The side file is on the disk before the data file is cut.
        if (c.logged) {
            const auto& j = rig.files.journal;
            const auto sync = std::find(j.begin(), j.end(), "sync " + PathOf(3) + ".partial");
            const auto cut = std::find(j.begin(), j.end(),
                                       "truncate " + PathOf(3) + " " + std::to_string(c.kept));
            ASSERT_NE(cut, j.end());
            EXPECT_LT(sync, cut);
        }
    }
}

TEST(SaveMonitorData, FileEndThatCannotBeRepairedKeepsTheLinesWaiting) {
    const std::string p3 = PathOf(3);
    const std::string begun = "1\tearlier\r\n3\tear";
    const struct {
        const char* name;
        std::function<void(ModelRig&)> make;
        std::string text;
    } cases[] = {
        {"end cannot be read", [p3](ModelRig& r) { r.files.tail_fails.insert(p3); },
         "Unable to read file end"},
        {"side file cannot be opened",
         [p3](ModelRig& r) { r.files.no_stream.insert(p3 + ".partial"); },
         "Unable to repair file end"},
        {"side file write fails",
         [p3](ModelRig& r) { r.files.write_error.insert(p3 + ".partial"); },
         "Unable to repair file end"},
        {"side file not on the disk",
         [p3](ModelRig& r) { r.files.sync_error.insert(p3 + ".partial"); },
         "Unable to repair file end"},
        {"cut fails", [p3](ModelRig& r) { r.files.truncate_fails.insert(p3); },
         "Unable to repair file end"},
        {"no line end in 64 KiB",
         [p3](ModelRig& r) { r.files.files[p3] = "1\tearlier\r\n" + std::string(70000, 'x'); },
         "Unable to repair file end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        PrepareMonitor3(rig, {0});
        Acquisition& model = rig.Model();
        rig.files.files[p3] = begun;
        c.make(rig);
        const std::string before = rig.files.files[p3];
        for (int reading = 1; reading <= 2; ++reading) {
            NextReading(model);
            SavePass(model);
            EXPECT_EQ(rig.files.files[p3], before);  // nothing appended to a broken end
            EXPECT_EQ(model.Messages().Next(), c.text);
        }
        EXPECT_EQ(Logged(rig).back(), "M3: " + c.text);
        // Once the end can be repaired, the waiting readings follow the last whole line.
        for (auto* failing : {&rig.files.tail_fails, &rig.files.no_stream, &rig.files.write_error,
                              &rig.files.sync_error, &rig.files.truncate_fails}) {
            failing->clear();
        }
        rig.files.files[p3] = begun;
        NextReading(model);
        SavePass(model);
        const auto lines = rig.files.lines(FileOf(3));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "1\tearlier");
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(Fields(lines[i])[0], std::to_string(7 + i));
    }
}

// 32 monitors and a reading every second, the data folder replaced by a file for 40 s: the
// fault log keeps room for what comes after, and every reading still reaches its file.
TEST(SaveMonitorData, FolderReplacedByAFileDoesNotFillTheLog) {
    ModelRig rig;
    Prepare(rig, {0});
    Acquisition& model = rig.Model();
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 32;
    rig.files.folders.erase(kFolder);
    rig.files.create_folder_fails = true;
    const std::size_t before = Logged(rig).size();
    for (int reading = 1; reading <= 40; ++reading) {
        NextReading(model);
        SavePass(model);
    }
    auto log = Logged(rig);
    // The request once, and the failure once for all monitors.
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before], "Create data folder");
    EXPECT_EQ(log[before + 1], "M1-M32: Unable to create data folder");

    rig.files.create_folder_fails = false;
    NextReading(model);
    SavePass(model);
    log = Logged(rig);
    ASSERT_EQ(log.size(), before + 4);
    EXPECT_EQ(log[before + 2], "Create data folder: cleared after 1281 times");
    EXPECT_EQ(log[before + 3], "M1-M32: Unable to create data folder: cleared after 40 times");
    for (int m = 1; m <= 32; ++m) EXPECT_EQ(ReadingsOf(rig, m).size(), 41u) << m;
}

TEST(SaveMonitorData, EverySaveIsPutOnTheDisk) {
    ModelRig rig;
    Prepare(rig, {0});
    Acquisition& model = rig.Model();
    NextReading(model);
    SavePass(model);
    EXPECT_EQ(rig.files.journal,
              (std::vector<std::string>{"sync " + PathOf(3), "sync " + PathOf(4)}));
    // A disk that cannot confirm it: reported; the lines are in the file and not written twice.
    rig.files.sync_error.insert(PathOf(3));
    NextReading(model);
    SavePass(model);
    EXPECT_EQ(Logged(rig).back(), "M3: File write error: Input/output error");
    EXPECT_GT(model.DataFiles().Buffer(0).pending, 0);  // kept until the file's end shows them
    rig.files.sync_error.clear();
    NextReading(model);
    SavePass(model);
    const auto readings = ReadingsOf(rig, 3);
    EXPECT_EQ(readings, (std::vector<std::pair<int, int>>{{8, 1}, {9, 1}, {10, 1}}));
}

// A flush or close that fails may or may not have left the lines in the file; whatever the file
// system kept, every reading ends up in the file exactly once and no line is fused with another.
TEST(SaveMonitorData, FailedFlushOrCloseNeitherLosesNorRepeatsALine) {
    constexpr std::size_t kAll = 1 << 20;
    const struct {
        const char* name;
        bool sync_fails;
        // With a failing close: the bytes of its write that each of the two failed saves keeps,
        // counted in readings (every reading here has the same length) plus bytes.
        bool close_fails;
        std::pair<std::size_t, std::size_t> keeps[2];
    } cases[] = {
        {"flush fails, the lines are kept", true, false, {}},
        {"close fails, nothing is kept", false, true, {{0, 0}, {0, 0}}},
        {"close fails, everything is kept", false, true, {{0, kAll}, {0, kAll}}},
        // The second save writes two readings: the first of them, and part of a line of the
        // second, stay in the file.
        {"close fails, a reading and part of a line are kept", false, true, {{0, 0}, {1, 250}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig reference;
        PrepareMonitor3(reference);
        ModelRig rig;
        PrepareMonitor3(rig);
        Acquisition& model = rig.Model();
        const auto both = [&] {
            NextReading(model);
            NextReading(reference.Model());
            SavePass(model);
            SavePass(reference.Model());
        };
        both();
        const std::size_t reading_bytes = rig.files.at(FileOf(3)).size();
        if (c.sync_fails) rig.files.sync_error.insert(PathOf(3));
        if (c.close_fails) rig.files.close_error.insert(PathOf(3));
        for (const auto& [readings, bytes] : c.keeps) {
            if (c.close_fails)
                rig.files.close_error_keeps[PathOf(3)] = readings * reading_bytes + bytes;
            both();
            EXPECT_EQ(Logged(rig).back().substr(0, 4), "M3: ");
            EXPECT_GT(model.DataFiles().Buffer(0).pending, 0);
        }
        rig.files.sync_error.clear();
        rig.files.close_error.clear();
        both();
        EXPECT_EQ(rig.files.at(FileOf(3)), reference.files.at(FileOf(3)));
        EXPECT_EQ(ReadingsOf(rig, 3),
                  (std::vector<std::pair<int, int>>{{8, 51}, {9, 51}, {10, 51}, {11, 51}}));
        EXPECT_EQ(model.DataFiles().Buffer(0).pending, 0);
    }
}

TEST(SaveMonitorData, AnyOtherErrorEndsThePassWithoutPrefix) {
    ModelRig rig;
    Prepare(rig);
    Acquisition& model = rig.Model();
    model.Messages().Say("before");
    rig.files.exists_raises = true;
    model.BeginSavingPass();
    model.SetSavingMonitor(3);
    model.SaveMonitorData();
    EXPECT_EQ(Logged(rig).back(), "Write Data Exception");
    EXPECT_EQ(model.Messages().Next(), "before");
    EXPECT_EQ(model.SavingMonitor(), 0);
    EXPECT_EQ(model.DataFiles().Buffer(0).pending, 0);
    rig.files.exists_raises = false;
    NextReading(model);
    SavePass(model);
    EXPECT_EQ(rig.files.lines(FileOf(3)).size(), 51u);
    EXPECT_EQ(rig.files.lines(FileOf(4)).size(), 51u);
}

TEST(SaveMonitorData, MissingDataFolderIsCreatedAndLogged) {
    ModelRig rig;
    Prepare(rig, {0});
    Acquisition& model = rig.Model();
    rig.files.folders.erase(kFolder);
    model.BeginSavingPass();
    model.SetSavingMonitor(3);
    model.SaveMonitorData();
    EXPECT_EQ(Logged(rig).back(), "Create data folder");
    EXPECT_EQ(model.Messages().Next(), "New data folder");
    EXPECT_EQ(rig.files.lines(FileOf(3)).size(), 1u);
    // Removed while the program runs: made again, and the file starts afresh.
    rig.files.folders.erase(kFolder);
    rig.files.files.erase(PathOf(3));
    model.Messages().Say("");
    NextReading(model);
    model.BeginSavingPass();
    model.SetSavingMonitor(3);
    model.SaveMonitorData();
    EXPECT_EQ(model.Messages().Next(), "New data folder");
    EXPECT_EQ(rig.files.lines(FileOf(3)).size(), 1u);
}

// The operator may step the range while a reading is being written: the pass still writes the
// monitors frozen with that reading, each once, and none that joined the range since.
TEST(SaveMonitorData, RangeChangedDuringThePassWritesTheFrozenMonitorsOnce) {
    const struct {
        const char* name;
        int new_min, new_max;
    } cases[] = {
        {"stepped down", 3, 4},
        {"stepped up", 3, 8},
        {"moved away", 10, 12},
        {"unchanged", 3, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        Prepare(rig, {0});
        Acquisition& model = rig.Model();
        model.EditSettings().MonitorMin = 3;
        model.EditSettings().MonitorMax = 6;
        model.BeginSavingPass();
        model.SaveMonitorData();  // monitor 3
        model.EditSettings().MonitorMin = c.new_min;
        model.EditSettings().MonitorMax = c.new_max;
        for (int calls = 0; model.SavingMonitor() > 0 && calls < 40; ++calls)
            model.SaveMonitorData();
        EXPECT_EQ(model.SavingMonitor(), 0);
        for (int m = 1; m <= 12; ++m) {
            EXPECT_EQ(rig.files.lines(FileOf(m)).size(), m >= 3 && m <= 6 ? 1u : 0u) << m;
        }
    }
}

TEST(SaveMonitorData, IndexOutsideThePassIsClampedAndEndsIt) {
    const struct {
        int min, max, index;
        int saved, next;
    } cases[] = {
        {3, 4, 6, 4, 0}, {3, 4, 1, 3, 4}, {5, 5, 5, 5, 0},  // a one-monitor range is a single call
    };
    for (const auto& c : cases) {
        ModelRig rig;
        Prepare(rig, {0});
        Acquisition& model = rig.Model();
        model.EditSettings().MonitorMin = c.min;
        model.EditSettings().MonitorMax = c.max;
        model.BeginSavingPass();
        model.SetSavingMonitor(c.index);
        model.SaveMonitorData();
        EXPECT_EQ(model.SavingMonitor(), c.next);
        EXPECT_EQ(rig.files.lines(FileOf(c.saved)).size(), 1u);
    }
}

TEST(SaveMonitorData, PendingLinesStayWithTheirMonitorWhenTheRangeMoves) {
    const struct {
        const char* name;
        int new_min, new_max;
    } cases[] = {
        {"range shifted, monitor 2 still in it", 2, 5},
        {"monitor 2 left the range", 3, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        Prepare(rig, {0});
        Acquisition& model = rig.Model();
        model.EditSettings().MonitorMin = 1;
        model.EditSettings().MonitorMax = 4;
        rig.files.write_error.insert(PathOf(2));
        NextReading(model);
        SavePass(model);
        rig.files.write_error.clear();
        model.EditSettings().MonitorMin = c.new_min;
        model.EditSettings().MonitorMax = c.new_max;
        NextReading(model);
        SavePass(model);
        for (int m = 1; m <= 6; ++m) {
            for (const auto& line : rig.files.lines(FileOf(m))) {
                EXPECT_EQ(Fields(line)[5], std::to_string(m)) << "in the file of monitor " << m;
            }
        }
        // Monitor 2's first reading reached its own file, before any later one.
        const auto lines = rig.files.lines(FileOf(2));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Fields(lines[0])[0], "8");
        EXPECT_EQ(lines.size(), c.new_min <= 2 ? 2u : 1u);
        for (int s = 0; s < 33; ++s) EXPECT_EQ(model.DataFiles().Buffer(s).pending, 0);
    }
}

TEST(SaveMonitorData, QuitFinishesThePassAndRetriesPendingLines) {
    ModelRig rig;
    Prepare(rig, {0});
    Acquisition& model = rig.Model();
    model.EditSettings().MonitorMin = 1;
    model.EditSettings().MonitorMax = 4;
    rig.files.write_error.insert(PathOf(3));
    rig.files.write_error.insert(PathOf(4));
    NextReading(model);
    SavePass(model);
    rig.files.write_error.erase(PathOf(3));  // monitor 3 recovers, monitor 4 does not
    NextReading(model);
    model.BeginSavingPass();
    model.SetSavingMonitor(1);
    model.SaveMonitorData();  // only monitor 1 of the second reading is written before the quit
    ASSERT_EQ(model.SavingMonitor(), 2);
    model.Close();
    EXPECT_EQ(model.SavingMonitor(), 0);
    for (int m : {1, 2, 3}) {
        const auto lines = rig.files.lines(FileOf(m));
        ASSERT_EQ(lines.size(), 2u) << m;
        EXPECT_EQ(Fields(lines[0])[0], "8");
        EXPECT_EQ(Fields(lines[1])[0], "9");
    }
    EXPECT_EQ(rig.files.at(FileOf(4)), "");
    const auto log = Logged(rig);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 1], "System 1 shutdown");
    // The repeats of monitor 4's fault, the last try at quit among them, are counted, and so
    // are the readings that end with the program.
    EXPECT_EQ(log[log.size() - 2], "M4: File write error: Input/output error: 2 more times");
    EXPECT_EQ(log[log.size() - 3], "M4: 2 readings not saved before shutdown");
}

// A full disk that reserves room refuses a write whole: a backlog goes out reading by reading as
// room comes, and the file never holds part of a reading, even when the program stops meanwhile.
TEST(SaveMonitorData, FullDiskTakesABacklogInWholeReadings) {
    // Three readings wait on a full disk; then room for one and a half comes for the fourth.
    const auto backlog = [](ModelRig& rig) {
        PrepareMonitor3(rig);
        Acquisition& model = rig.Model();
        rig.files.room[PathOf(3)] = 0;
        for (int reading = 0; reading < 3; ++reading) {
            NextReading(model);
            SavePass(model);
        }
        ASSERT_EQ(rig.files.at(FileOf(3)), "");
        rig.files.room[PathOf(3)] = model.DataFiles().LastLines().size() * 3 / 2;
        NextReading(model);
        SavePass(model);
        EXPECT_EQ(ReadingsOf(rig, 3), (std::vector<std::pair<int, int>>{{8, 51}}));
        EXPECT_EQ(model.Messages().Next(), "File write error");
    };
    {
        SCOPED_TRACE("stopped while the disk is full");
        ModelRig rig;
        backlog(rig);
        rig.Model().Close();
        EXPECT_EQ(ReadingsOf(rig, 3), (std::vector<std::pair<int, int>>{{8, 51}}));
        EXPECT_EQ(rig.files.at(FileOf(3) + ".partial"), "");
        const auto log = Logged(rig);
        EXPECT_NE(std::find(log.begin(), log.end(), "M3: 3 readings not saved before shutdown"),
                  log.end());
    }
    {
        SCOPED_TRACE("room made later");
        ModelRig rig;
        backlog(rig);
        rig.files.room.clear();
        NextReading(rig.Model());
        SavePass(rig.Model());
        EXPECT_EQ(ReadingsOf(rig, 3), (std::vector<std::pair<int, int>>{
                                          {8, 51}, {9, 51}, {10, 51}, {11, 51}, {12, 51}}));
        EXPECT_EQ(rig.Model().DataFiles().Buffer(0).pending, 0);
    }
}

}  // namespace
}  // namespace vig
