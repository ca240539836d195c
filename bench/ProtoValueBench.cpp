// Serialize and Deserialize of a download task's resume record: the record
// the engine rewrites after every finished block. Shaped like the real one:
// file facts, a gap list of 24 ranges, and the download-log state with 60
// event lines and four sources.

#include "core/ProtoValueBinary.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// Builds the same record on every call, so both benchmarks time identical content.
ProtoValue TaskRecord()
{
    ProtoValue record;
    record[L"ft"] = 1700000000;
    record[L"fs"] = 734003200;
    record[L"fh"] = L"0cc175b9c0f1b6a831c399e269772661";
    record[L"ps"] = 0;
    record[L"ct"] = 187342;
    const std::int64_t block = 1310720;
    // Each gap range starts at i*23 blocks plus 524288 and ends one byte before block i*23+11. For
    // i = 0 that is 524288 to 14417919, and the next range starts at 30670848.
    for (std::int64_t i = 0; i < 24; ++i) {
        ProtoValue range;
        range[L"start"] = i * 23 * block + 524288;
        range[L"end"] = (i * 23 + 11) * block - 1;
        record[L"gl"].Append(std::move(range));
    }
    ProtoValue& log = record[L"log"];
    // With i below 60, i % 60 is just i, so the 60 lines differ in both the seconds field and the
    // block number.
    for (int i = 0; i < 60; ++i) {
        log[L"tl"].Append(L"[2024-05-01 12:00:" + std::to_wstring(i % 60) +
                          L"] CDownloadTask 块完成 source:http://127.0.0.2/update2/qx/nvinstaller.exe block:" +
                          std::to_wstring(i));
    }
    const wchar_t* sources[] = {L"domain", L"ip:127.0.0.3", L"ip:127.0.0.4", L"cdn"};
    for (int i = 0; i < 4; ++i) {
        // Each source gets distinct numbers. For i = 3 the "ws" value is 153000009 and the "it"
        // value is 45051.
        log[L"ws"][sources[i]] = 150000000LL + i * 1000003;
        log[L"it"][sources[i]] = 45000 + i * 17;
    }
    return record;
}

// The record is built once outside the loop, so only Serialize is timed. The byte count reported
// afterwards is the length of the last output.
void BM_SerializeTaskRecord(benchmark::State& state)
{
    const ProtoValue record = TaskRecord();
    std::string bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Serialize(record, bytes));
        // Makes the writes into bytes count as observed, so the serialization cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SerializeTaskRecord);

// The input bytes are produced once before timing. A failed Serialize skips the benchmark with an
// error instead of timing reads of empty input.
void BM_DeserializeTaskRecord(benchmark::State& state)
{
    std::string bytes;
    if (!Serialize(TaskRecord(), bytes)) {
        state.SkipWithError("the record did not serialise");
        return;
    }
    for (auto _ : state) {
        // A fresh value for each iteration, so its construction and destruction are part of the
        // timed work.
        ProtoValue read;
        benchmark::DoNotOptimize(Deserialize(bytes, read));
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_DeserializeTaskRecord);

}  // namespace

// Supplies main, which parses the benchmark flags and runs both registered benchmarks.
BENCHMARK_MAIN();
