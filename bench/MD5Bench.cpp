// MD5 throughput over one file, the way the installer checks its package:
// a stream read in 1024-byte blocks and digested by the MD5 class.
//
// The file is the first argument left after Google Benchmark's own flags,
// else $NV_MD5_BENCH_FILE, else a 256 MiB file of pseudo-random bytes that
// this program creates in the temporary folder and removes at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "util/MD5.h"

namespace {

constexpr uint64_t kDefaultSize = uint64_t{256} << 20;

std::filesystem::path CreateDefaultFile()
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("nv-md5-bench-" + std::to_string(std::random_device{}()) + ".bin");
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(1 << 17);
    for (uint64_t written = 0; written < kDefaultSize; written += block.size() * sizeof(uint64_t)) {
        for (uint64_t& word : block) {
            word = random();
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(uint64_t)));
    }
    return path;
}

void DigestFile(benchmark::State& state, const std::filesystem::path& path)
{
    const auto size = static_cast<int64_t>(std::filesystem::file_size(path));
    std::string hex;
    for (auto _ : state) {
        MD5 digest(std::fopen(path.c_str(), "rb"));
        hex = digest.hex_digest();
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetLabel(hex);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::filesystem::path path;
    bool created = false;
    if (argc > 1) {
        path = argv[1];
    } else if (const char* fromEnv = std::getenv("NV_MD5_BENCH_FILE")) {
        path = fromEnv;
    } else {
        path = CreateDefaultFile();
        created = true;
    }
    if (!std::filesystem::is_regular_file(path)) {
        std::fprintf(stderr, "MD5Bench: no such file: %s\n", path.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("MD5/file_1024_byte_reads", DigestFile, path)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (created) {
        std::filesystem::remove(path);
    }
    return 0;
}
