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
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t sp = line.rfind(' ');
        out[line.substr(0, sp)] = line.substr(sp + 1);
    }
    return out;
}

TEST(StatusMetrics, EachStateShowsItsValues) {
    struct Case {
        const char* state;
        std::map<std::string, std::string> has;
        std::vector<std::string> lacks;
    };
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
          {"vigsystem4_data_folder_free_bytes", "52000000000"}},
         // No mirror set up: nothing to alert on.
         {"vigsystem4_mirror_"}},
        // Before any answer or reading, the silence and the age count from the start, so that
        // the alerts on them fire for a rig that never got going.
        {"link down before the first reading",
         {{"vigsystem4_link_open", "0"},
          {"vigsystem4_readings_total", "0"},
          {"vigsystem4_monitor_status{monitor=\"1\"}", "0"},
          {"vigsystem4_monitor_silence_seconds{monitor=\"3\"}", "4000"},
          {"vigsystem4_last_reading_age_seconds", "4000"},
          {"vigsystem4_crossings_total{monitor=\"2\",tube=\"5\"}", "0"}},
         {"vigsystem4_last_reading_timestamp_seconds", "vigsystem4_data_folder_free_bytes"}},
        {"a silent monitor",
         {{"vigsystem4_monitor_status{monitor=\"2\"}", "51"},
          {"vigsystem4_monitor_status{monitor=\"1\"}", "1"},
          {"vigsystem4_monitor_silence_seconds{monitor=\"2\"}", "700"},
          {"vigsystem4_missed_passes_total{monitor=\"2\"}", "1400"},
          {"vigsystem4_missed_passes_total{monitor=\"3\"}", "0"}},
         {}},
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
        StatusSnapshot s = GoodRig();
        bool found = false;
        for (const auto& state : kRigStates) {
            if (std::string(state.name) == c.state) {
                state.change(s);
                found = true;
            }
        }
        ASSERT_TRUE(found);
        const std::string text = status::RenderMetrics(s);
        const auto samples = Samples(text);
        for (const auto& [series, value] : c.has) {
            const auto it = samples.find(series);
            ASSERT_NE(it, samples.end()) << series << "\n" << text;
            EXPECT_EQ(it->second, value) << series;
        }
        for (const std::string& name : c.lacks) {
            EXPECT_EQ(text.find(name), std::string::npos) << name;
        }
        // Every monitor and tube has its counter, and nothing else does.
        int crossings = 0;
        for (const auto& [series, value] : samples) {
            crossings += series.rfind("vigsystem4_crossings_total{", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(crossings, 3 * status::kTubes);
    }
}

TEST(StatusMetrics, FamiliesAreAnnouncedOnceBeforeTheirSamples) {
    const std::string text = status::RenderMetrics(GoodRig());
    std::istringstream in(text);
    std::string line;
    std::map<std::string, int> types;
    std::string announced;
    while (std::getline(in, line)) {
        if (line.rfind("# TYPE ", 0) == 0) {
            announced = line.substr(7, line.find(' ', 7) - 7);
            ++types[announced];
            const std::string kind = line.substr(line.rfind(' ') + 1);
            // Prometheus names a counter after what it counts, ending in _total.
            const bool total =
                announced.size() > 6 && announced.compare(announced.size() - 6, 6, "_total") == 0;
            EXPECT_EQ(kind == "counter", total) << line;
        } else if (!line.empty() && line[0] != '#') {
            EXPECT_EQ(line.rfind(announced, 0), 0U) << "sample outside its family: " << line;
        }
    }
    for (const auto& [name, n] : types) EXPECT_EQ(n, 1) << name;
    EXPECT_GE(types.size(), 18U);
}

TEST(StatusText, OutsideTextsAreEscapedAndMadeValidUtf8) {
    struct Case {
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
        EXPECT_EQ(status::JsonString(c.in), c.json);
        EXPECT_EQ(status::LabelValue(c.in), c.label);
    }
}

TEST(StatusJson, CarriesTheSchemaVersionAndEveryMonitor) {
    StatusSnapshot s = GoodRig();
    s.monitors[1].status = status::kStatusUnitSilent;
    const std::string json = status::RenderStatusJson(s);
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
    char path[] = "/tmp/vig_promtool_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return {-1, "no temporary file"};
    ::close(fd);
    std::ofstream(path, std::ios::binary) << input;
    const std::string command = "promtool " + args + " < " + path + " 2>&1";
    std::string said;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return {-1, "cannot run promtool"};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) said += buf;
    const int status = ::pclose(p);
    ::unlink(path);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

TEST(StatusMetrics, PromtoolFindsNoFaultInAnyState) {
    if (std::system("command -v promtool > /dev/null") != 0) {
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    }
    for (const auto& state : kRigStates) {
        SCOPED_TRACE(state.name);
        StatusSnapshot s = GoodRig();
        state.change(s);
        s.rig_name = "rig \"west\"\\2\n\xFF";
        const std::string text = status::RenderMetrics(s);
        const auto [rc, said] = Promtool("check metrics", text);
        EXPECT_EQ(rc, 0) << said << "\n" << text;
        EXPECT_EQ(said, "") << text;
    }
}

}  // namespace
}  // namespace vig
