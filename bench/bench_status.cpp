// What one answer of the status server costs the program, apart from the sockets: the request
// parsed, the snapshot made from the model of a full rig (32 monitors), and the metrics, the JSON
// or the page rendered and serialised. A Prometheus scraping every second and an open page (its
// JSON every 3 s) cost about (metrics + JSON / 3) of this a second; divide by 10 ms for the
// percent of a core.
#include <benchmark/benchmark.h>

#include <string>

#include "status/http_request.h"
#include "status/status_board.h"
#include "support/fake_platform.h"

namespace {

using vig::fake::Rig;

void Answer(benchmark::State& state, const char* path) {
    Rig rig;
    rig.w->Model().EditSettings().MonitorMin = 1;
    rig.w->Model().EditSettings().MonitorMax = 32;
    for (int m = 1; m <= 32; ++m) {
        for (int t = 1; t <= 16; ++t) rig.w->Model().Values().Frozen(m).counts[t][0] = 1000 * m + t;
    }
    vig::status::StatusBoard board(rig.w->Model(), "1.0", "rig-1",
                                   [](const std::string&) { return std::uint64_t{1} << 40; });
    const std::string head = std::string("GET ") + path +
                             " HTTP/1.1\r\nHost: 127.0.0.1:8464\r\nUser-Agent: bench\r\n"
                             "Accept: */*\r\n\r\n";
    std::size_t bytes = 0;
    for (auto _ : state) {
        const vig::status::HeadParse parsed = vig::status::ParseRequestHead(head);
        const vig::status::HttpResponse response = vig::status::Respond(
            parsed.request, vig::status::Access{}, [&board] { return board.Snapshot(); });
        const std::string wire = response.Serialize(false);
        bytes = wire.size();
        benchmark::DoNotOptimize(wire.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Metrics(benchmark::State& state) {
    Answer(state, "/metrics");
}
void BM_Json(benchmark::State& state) {
    Answer(state, "/api/status");
}
void BM_Page(benchmark::State& state) {
    Answer(state, "/");
}
BENCHMARK(BM_Metrics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
