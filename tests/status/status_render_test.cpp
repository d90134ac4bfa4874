// The JSON status and the metrics rendered from snapshots in known states: every value where its
// reader looks for it, texts from outside escaped, and Prometheus' own checker content.
#include "status/status_render.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "status/status_fixtures.h"

namespace vig {
namespace {

using status::StatusSnapshot;
using statustest::GoodRig;
using statustest::kRigStates;

// The samples of a metrics text, series (name and labels) to value.
std::map<std::string, std::string> Samples(const std::string& text) {
    // Lines starting with # carry the help and type of a family and hold no sample. A series that
    // came twice would keep only its last value here, so this map cannot show duplicates.
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The split is at the last space, because a label value may hold spaces itself while the
        // sample's value holds none.
        const std::size_t sp = line.rfind(' ');
        out[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return out;
}

// Each case names a state of kRigStates, the samples it must give exactly, and texts that may
// appear nowhere in the output. The values are compared as text, so the way a number is written
// counts as well: 42 and not 42.0, 52000000000 and not an exponent.
TEST(StatusMetrics, EachStateShowsItsValues) {
    struct Case {
        const char* state;
        std::map<std::string, std::string> has;
        // Searched for in the whole text, not among the samples. A bare family name or prefix
        // therefore also rules out the # lines of that family, while a name with its labels rules
        // out that one series and lets the others stand.
        std::vector<std::string> lacks;
    };
    // The numbers follow from GoodRig(): tube labels count from 1 and the arrays from 0, so tube
    // 16 of monitor 3 is 3 * 1000 + 15 = 3015, and the last crossing of monitor 2 is 1797264040 -
    // 2 = 1797264038.
    const Case cases[] = {
        {"good",
         {{"vigsystem4_build_info{version=\"1.2.3\",rig_name=\"lab-3\"}", "1"},
          {"vigsystem4_link_open", "1"},
          {"vigsystem4_monitor_status{monitor=\"2\"}", "1"},
          {"vigsystem4_monitor_silence_seconds{monitor=\"1\"}", "0.25"},
          {"vigsystem4_crossings_total{monitor=\"3\",tube=\"16\"}", "3015"},
          {"vigsystem4_crossings_total{monitor=\"1\",tube=\"1\"}", "1000"},
          {"vigsystem4_readings_total", "12"},
          {"vigsystem4_last_reading_timestamp_seconds", "1797264000"},
          {"vigsystem4_last_reading_age_seconds", "42"},
          {"vigsystem4_next_reading_seconds", "258"},
          {"vigsystem4_reading_interval_seconds", "300"},
          {"vigsystem4_write_buffer_bytes{monitor=\"3\"}", "0"},
          {"vigsystem4_data_folder_free_bytes", "52000000000"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"answering\"}", "1"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"missed_passes\"}", "0"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"silent\"}", "0"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"never_answered\"}", "0"},
          {"vigsystem4_monitor_passes_missed_last_reading{monitor=\"3\"}", "0"},
          {"vigsystem4_monitor_last_crossing_timestamp_seconds{monitor=\"2\"}", "1797264038"},
          {"vigsystem4_monitor_crossing_silence_seconds{monitor=\"3\"}", "3"},
          {"vigsystem4_readings_waiting", "0"},
          {"vigsystem4_rig_fault{fault=\"link_closed\"}", "0"},
          {"vigsystem4_rig_fault{fault=\"clock_stepped\"}", "0"}},
         // No mirror set up: nothing to alert on; no fault began.
         {"vigsystem4_mirror_", "vigsystem4_rig_fault_since_timestamp_seconds"}},
        // Before any answer or reading, the silence and the age count from the start, so that
        // the alerts on them fire for a rig that never got going.
        {"link down before the first reading",
         {{"vigsystem4_link_open", "0"},
          {"vigsystem4_readings_total", "0"},
          {"vigsystem4_monitor_status{monitor=\"1\"}", "0"},
          {"vigsystem4_monitor_silence_seconds{monitor=\"3\"}", "4000"},
          {"vigsystem4_last_reading_age_seconds", "4000"},
          {"vigsystem4_crossings_total{monitor=\"2\",tube=\"5\"}", "0"},
          {"vigsystem4_monitor_state{monitor=\"2\",state=\"never_answered\"}", "1"},
          {"vigsystem4_monitor_state{monitor=\"2\",state=\"answering\"}", "0"},
          {"vigsystem4_monitor_crossing_silence_seconds{monitor=\"1\"}", "4000"}},
         {"vigsystem4_last_reading_timestamp_seconds", "vigsystem4_data_folder_free_bytes",
          "vigsystem4_monitor_last_crossing_timestamp_seconds"}},
        {"a silent monitor",
         {{"vigsystem4_monitor_status{monitor=\"2\"}", "51"},
          {"vigsystem4_monitor_status{monitor=\"1\"}", "1"},
          {"vigsystem4_monitor_silence_seconds{monitor=\"2\"}", "700"},
          {"vigsystem4_missed_passes_total{monitor=\"2\"}", "1400"},
          {"vigsystem4_missed_passes_total{monitor=\"3\"}", "0"},
          {"vigsystem4_monitor_state{monitor=\"2\",state=\"silent\"}", "1"},
          {"vigsystem4_monitor_state{monitor=\"2\",state=\"answering\"}", "0"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"answering\"}", "1"},
          {"vigsystem4_monitor_passes_missed_last_reading{monitor=\"2\"}", "7500"}},
         {}},
        // The rig: both have status 51 in the files; the page tells them apart.
        {"one flaky, one never answered",
         {{"vigsystem4_monitor_status{monitor=\"1\"}", "51"},
          {"vigsystem4_monitor_status{monitor=\"3\"}", "51"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"missed_passes\"}", "1"},
          {"vigsystem4_monitor_state{monitor=\"1\",state=\"never_answered\"}", "0"},
          {"vigsystem4_monitor_passes_missed_last_reading{monitor=\"1\"}", "31"},
          {"vigsystem4_monitor_state{monitor=\"3\",state=\"never_answered\"}", "1"},
          {"vigsystem4_monitor_state{monitor=\"3\",state=\"silent\"}", "0"},
          {"vigsystem4_monitor_crossing_silence_seconds{monitor=\"3\"}", "4000"}},
         {"vigsystem4_monitor_last_crossing_timestamp_seconds{monitor=\"3\"}"}},
        {"read-only folder, link closed, clock stepped",
         {{"vigsystem4_rig_fault{fault=\"link_closed\"}", "1"},
          {"vigsystem4_rig_fault{fault=\"files_waiting\"}", "1"},
          {"vigsystem4_rig_fault{fault=\"folder_read_only\"}", "1"},
          {"vigsystem4_rig_fault{fault=\"disk_full\"}", "0"},
          {"vigsystem4_rig_fault{fault=\"low_space\"}", "1"},
          {"vigsystem4_rig_fault{fault=\"clock_stepped\"}", "1"},
          {"vigsystem4_rig_fault_since_timestamp_seconds{fault=\"link_closed\"}", "1797263000"},
          {"vigsystem4_rig_fault_since_timestamp_seconds{fault=\"files_waiting\"}", "1797260000"},
          {"vigsystem4_rig_fault_since_timestamp_seconds{fault=\"clock_stepped\"}", "1797263500"},
          {"vigsystem4_readings_waiting", "52"},
          {"vigsystem4_link_open", "0"}},
         {"vigsystem4_rig_fault_since_timestamp_seconds{fault=\"disk_full\"}"}},
        {"a full buffer",
         {{"vigsystem4_write_buffer_bytes{monitor=\"3\"}", "60000"},
          {"vigsystem4_write_buffer_bytes{monitor=\"2\"}", "0"},
          {"vigsystem4_data_folder_free_bytes", "0"}},
         {}},
        {"after a clock step back",
         {{"vigsystem4_last_reading_timestamp_seconds", "1797260400"},
          {"vigsystem4_last_reading_age_seconds", "61.5"}},
         {}},
        {"mirrored 4 min ago",
         {{"vigsystem4_mirror_last_success_timestamp_seconds", "1797263760"},
          {"vigsystem4_mirror_failures_total", "2"}},
         {}},
        {"mirror failing for 2 hours",
         {{"vigsystem4_mirror_last_success_timestamp_seconds", "1797256800"},
          {"vigsystem4_mirror_failures_total", "30"}},
         {}},
        {"mirror never succeeded",
         {{"vigsystem4_mirror_failures_total", "3"}},
         {"vigsystem4_mirror_last_success_timestamp_seconds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Built anew for each case, since a state changes the snapshot in place and would
        // otherwise carry over into the next one.
        StatusSnapshot s = GoodRig();
        bool found = false;
        for (const auto& state : kRigStates) {
            if (std::string(state.name) == c.state) {
                state.change(s);
                found = true;
            }
        }
        // A name that matches no state would leave the good rig in s and test the wrong thing, so
        // the test stops here.
        ASSERT_TRUE(found);
        const std::string text = status::RenderMetrics(s);
        const auto samples = Samples(text);
        for (const auto& [series, value] : c.has) {
            const auto it = samples.find(series);
            // This has to stop the test, since the next line reads through the iterator.
            ASSERT_NE(it, samples.end()) << series << "\n" << text;
            EXPECT_EQ(it->second, value) << series;
        }
        for (const std::string& name : c.lacks) {
            EXPECT_EQ(text.find(name), std::string::npos) << name;
        }
        // Every monitor and tube has its counter, and nothing else does.
        int crossings = 0;
        for (const auto& [series, value] : samples) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for a prefix. The brace keeps out any longer family name that begins the same
            // way.
            crossings += series.rfind("vigsystem4_crossings_total{", 0) == 0 ? 1 : 0;
        }
        // Three monitors of 16 tubes make 48 series in each state, also before the first reading,
        // when their values are all 0.
        EXPECT_EQ(crossings, 3 * status::kTubes);
    }
}

// Whatever the rig's state, a rule can count on every series of the states and the faults: each
// monitor has its four states with exactly one of them 1, and all six faults are there, with a
// start time exactly for those that are 1.
TEST(StatusMetrics, EveryMonitorHasOneStateAndEveryFaultItsSeries) {
    // The label values are spelled out here instead of being taken from the renderer, so a state
    // or fault renamed there fails this test, as it would break a rule that selects by the old
    // name.
    const std::vector<std::string> states = {"answering", "missed_passes", "silent",
                                             "never_answered"};
    const std::vector<std::string> faults = {"link_closed", "files_waiting", "folder_read_only",
                                             "disk_full",   "low_space",     "clock_stepped"};
    for (const auto& rig_state : kRigStates) {
        SCOPED_TRACE(rig_state.name);
        StatusSnapshot s = GoodRig();
        rig_state.change(s);
        const auto samples = Samples(status::RenderMetrics(s));
        for (const auto& mon : s.monitors) {
            const std::string monitor = "monitor=\"" + std::to_string(mon.address) + "\"";
            int ones = 0;
            for (const std::string& state : states) {
                const auto it = samples.find("vigsystem4_monitor_state{" + monitor + ",state=\"" +
                                             state + "\"}");
                ASSERT_NE(it, samples.end()) << monitor << " " << state;
                ASSERT_TRUE(it->second == "0" || it->second == "1") << it->second;
                // Counting the ones catches both a monitor with no state and one with two, which a
                // look at the expected state alone would miss.
                ones += it->second == "1" ? 1 : 0;
            }
            EXPECT_EQ(ones, 1) << monitor;
            // In a map the count is 0 or 1, so this asks only whether the series is there,
            // whatever its value.
            EXPECT_EQ(samples.count("vigsystem4_monitor_crossing_silence_seconds{" + monitor + "}"),
                      1U);
            EXPECT_EQ(
                samples.count("vigsystem4_monitor_passes_missed_last_reading{" + monitor + "}"),
                1U);
        }
        std::size_t active = 0;
        for (const std::string& fault : faults) {
            const std::string label = "{fault=\"" + fault + "\"}";
            const auto it = samples.find("vigsystem4_rig_fault" + label);
            ASSERT_NE(it, samples.end()) << fault;
            const bool on = it->second == "1";
            EXPECT_TRUE(on || it->second == "0") << it->second;
            // A fault at 0 must have no start time at all, not a start of 0, which would read as a
            // fault since 1970.
            EXPECT_EQ(samples.count("vigsystem4_rig_fault_since_timestamp_seconds" + label),
                      on ? 1U : 0U)
                << fault;
            active += on ? 1 : 0;
        }
        // The faults shown come from the snapshot's list and are not worked out from other fields:
        // the state with 0 bytes free and the one with its link down before the first reading list
        // none, so all six must be 0. With the read-only folder five are 1. The comparison needs
        // each kind to be listed at most once in a state.
        EXPECT_EQ(active, s.faults.size());
        EXPECT_EQ(samples.count("vigsystem4_readings_waiting"), 1U);
    }
}

// The text is read line by line, with the family of the latest # TYPE line kept in announced. The
// samples that follow are held against it until the next such line.
TEST(StatusMetrics, FamiliesAreAnnouncedOnceBeforeTheirSamples) {
    const std::string text = status::RenderMetrics(GoodRig());
    std::istringstream in(text);
    std::string line;
    std::map<std::string, int> types;
    std::string announced;
    while (std::getline(in, line)) {
        if (line.rfind("# TYPE ", 0) == 0) {
            // The prefix is 7 characters long and the name runs from there to the next space: "#
            // TYPE vigsystem4_readings_total counter" gives vigsystem4_readings_total, and the
            // text after the last space gives the kind, counter.
            announced = line.substr(7, line.find(' ', 7) - 7);
            ++types[announced];
            const std::string kind = line.substr(line.rfind(' ') + 1);
            // Prometheus names a counter after what it counts, ending in _total.
            const bool total =
                announced.size() > 6 && announced.compare(announced.size() - 6, 6, "_total") == 0;
            // The rule is checked both ways: a counter without the ending fails, and so does any
            // other kind that has it.
            EXPECT_EQ(kind == "counter", total) << line;
        } else if (!line.empty() && line[0] != '#') {
            EXPECT_EQ(line.rfind(announced, 0), 0U) << "sample outside its family: " << line;
        }
    }
    // The text format allows one TYPE line for a family, so all its samples must stand together
    // under it.
    for (const auto& [name, n] : types) EXPECT_EQ(n, 1) << name;
    // Without a lower limit an empty text would pass, as the loops above would have nothing to
    // check.
    EXPECT_GE(types.size(), 18U);
}

TEST(StatusText, OutsideTextsAreEscapedAndMadeValidUtf8) {
    struct Case {
        // These are strings and not char pointers, because one input holds a NUL in the middle and
        // a pointer would lose what comes after it.
        std::string in, json, label;
    };
    const Case cases[] = {
        {"lab-3", "\"lab-3\"", "\"lab-3\""},
        {"a \"b\" c\\d", "\"a \\\"b\\\" c\\\\d\"", "\"a \\\"b\\\" c\\\\d\""},
        {"one\ntwo\r\tthree", "\"one\\ntwo\\r\\tthree\"", "\"one\\ntwo\r\tthree\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\"", std::string("\"nul\0x\"", 7)},
        {"</script>", "\"\\u003c/script>\"", "\"</script>\""},
        {"Pr\xC3\xBC"
         "fstand \xE2\x82\xAC",
         "\"Pr\xC3\xBC"
         "fstand \xE2\x82\xAC\"",
         "\"Pr\xC3\xBC"
         "fstand \xE2\x82\xAC\""},
        // A stray byte, an overlong slash, a surrogate, and a sequence cut short.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\"",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // Both functions put the surrounding quotes on themselves, so the expected texts include
        // them.
        EXPECT_EQ(status::JsonString(c.in), c.json);
        EXPECT_EQ(status::LabelValue(c.in), c.label);
    }
}

// The page reads what is wrong, since when, and how each monitor is doing from the JSON.
TEST(StatusJson, TellsTheFaultsTheStatesAndTheKindsOfLogEntries) {
    // Each text in has is a piece of the JSON as written, with no spaces and the keys in their
    // order. Many pieces span several keys, which ties the values to the same monitor or fault, so
    // moving a key in the renderer breaks them.
    struct Case {
        const char* state;
        std::vector<std::string> has;
    };
    // Times follow from the fixtures: the silent monitor's 1797264042 - 700 is 1797263342, and
    // monitor 1's hours are 1 * h, thus 0 to 23. A missing time is null, where the metrics leave
    // the series out. Whole seconds have no decimals, but 4042.5 keeps its half.
    const Case cases[] = {
        {"good",
         {"\"address\":1,",
          "\"state\":\"answering\",\"passes_missed_last_reading\":0,"
          "\"silent_since\":null,\"last_crossing\":1797264039,"
          "\"crossing_silence_seconds\":1,\"crossings_per_hour\":{\"start\":"
          "1797179442,\"counts\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,"
          "18,19,20,21,22,23]}}",
          "\"faults\":[]", "\"readings_waiting\":0", "\"low_space_limit_bytes\":1000000000",
          "\"log\":[{\"text\":\"13/12/2026 15:58:01 Create data folder\",\"kind\":\"routine\"}]"}},
        {"a silent monitor",
         {"\"state\":\"silent\",\"passes_missed_last_reading\":7500,\"silent_since\":"
          "1797263342,"}},
        {"one flaky, one never answered",
         {"\"status\":51,\"status_text\":\"no answer\"",
          "\"state\":\"missed_passes\",\"passes_missed_last_reading\":31,",
          "\"state\":\"never_answered\",\"passes_missed_last_reading\":0,\"silent_since\":null,"
          "\"last_crossing\":null,\"crossing_silence_seconds\":4000,"}},
        {"read-only folder, link closed, clock stepped",
         {"\"faults\":[{\"kind\":\"link_closed\",\"text\":\"Link closed: no port open "
          "(searching for \\\"A\\\")\",\"since\":1797263000,\"for_seconds\":1042},"
          "{\"kind\":\"files_waiting\",\"text\":\"Readings unwritten: M1-M3 waiting, 52 "
          "readings, Read-only file system\",\"since\":1797260000,\"for_seconds\":4042.5},"
          "{\"kind\":\"folder_read_only\",\"text\":\"Data folder refuses writes (Read-only "
          "file system): /d\xEF\xBF\xBD\",",
          "{\"kind\":\"clock_stepped\",\"text\":\"Clock set back 3600 s\",\"since\":1797263500,",
          "\"readings_waiting\":52",
          "{\"text\":\"13/12/2026 16:00:01 M1-M3: File write error: Read-only file system\","
          "\"kind\":\"fault\"}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        StatusSnapshot s = GoodRig();
        for (const auto& state : kRigStates) {
            if (std::string(state.name) == c.state) state.change(s);
        }
        const std::string json = status::RenderStatusJson(s);
        for (const std::string& part : c.has) {
            EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
        }
    }
}

TEST(StatusJson, CarriesTheSchemaVersionAndEveryMonitor) {
    StatusSnapshot s = GoodRig();
    // Index 1 is address 2. No state in the fixtures uses this status, so its number 50 and its
    // wording are checked here.
    s.monitors[1].status = status::kStatusUnitSilent;
    const std::string json = status::RenderStatusJson(s);
    // The match must be at position 0, so the version has to be the first key of the object.
    EXPECT_EQ(json.rfind("{\"schema_version\":1,", 0), 0U) << json;
    EXPECT_NE(json.find("\"address\":2,\"status\":50,\"status_text\":\"unit silent\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"counts\":[300,301,302,303,304,305,306,307,308,309,310,311,312,313,"
                        "314,315]"),
              std::string::npos)
        << json;
}

// Runs `promtool` with `args` on `input`; its exit status and what it said.
std::pair<int, std::string> Promtool(const std::string& args, const std::string& input) {
    // An array and not a pointer to the literal, since mkstemp writes the name it chose over the
    // six X.
    char path[] = "/tmp/vig_promtool_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {-1, "no temporary file"};
    ::close(fd);
    // The temporary stream is closed at the end of this statement, so the whole input is in the
    // file before the command opens it. Binary mode keeps the bytes as they are.
    std::ofstream(path, std::ios::binary) << input;
    // The shell reads this line, so args must be plain words such as "check metrics". Joining the
    // error output to the standard one makes complaints part of what is returned.
    const std::string command = "promtool " + args + " < " + path + " 2>&1";
    std::string said;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return {-1, "cannot run promtool"};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) said += buf;
    // All output has been read by now, so the command cannot be stuck on a full pipe while this
    // waits for it to end. The file is removed only afterwards, as it is the command's input.
    const int status = ::pclose(p);
    ::unlink(path);
    // An exit status lies between 0 and 255, so -1 can stand for a command that did not end by
    // itself, for instance one killed by a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

TEST(StatusMetrics, PromtoolFindsNoFaultInAnyState) {
    // The shell's own lookup gives 0 when the tool is on the path. Without it the test is skipped
    // and not failed, so the other tests still run on such a machine.
    if (std::system("command -v promtool > /dev/null") != 0) {
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    }
    for (const auto& state : kRigStates) {
        SCOPED_TRACE(state.name);
        StatusSnapshot s = GoodRig();
        state.change(s);
        // This name goes into a label of the build_info sample. Unescaped, its quote would end the
        // label early and its newline would cut the line in two, and the last byte is not valid
        // UTF-8.
        s.rig_name = "rig \"west\"\\2\n\xFF";
        const std::string text = status::RenderMetrics(s);
        const auto [rc, said] = Promtool("check metrics", text);
        EXPECT_EQ(rc, 0) << said << "\n" << text;
        // Any message fails the test, also one that comes with an exit status of 0.
        EXPECT_EQ(said, "") << text;
    }
}

}  // namespace
}  // namespace vig
