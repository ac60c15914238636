// Large-file benchmarks of the two operations that stream whole files:
// DECRYPT_FILE (its two copy passes around a PGP run that answers with a
// small fixed text, so that the passes dominate; and a mail that is all
// block, whose copy for PGP and PGP's output dominate) against `cat` copying
// the same file, and DESTROY_FILE against `dd` overwriting a file of the same
// size with zeros (committed to disk, as DESTROY_FILE commits) and `rm`.
//
// Sizes are given in MiB. The library's benchmarks report the peak resident
// set size of their process (peak_rss_kib, a high-water mark of the whole
// process). bench/run-file-bench runs each case in a fresh process, so that
// the peak of one size cannot hide behind an earlier, larger one, and
// measures cat and dd on their own (the rusage of a child started from here
// would count this process's pages from before its exec).
#include "pgpkw/exports.h"
#include "exports/globals.h"
#include "exports/settings.h"
#include "win16/ui.h"
#include "posix/io.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "win16/windows.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// The files are written in chunks of this size: small, so that the set-up
// adds little to the peaks that the benchmarks report.
constexpr std::size_t kChunk = 64 * 1024;

// The folder that holds the benchmark's files: TEMP for the library and the
// launcher alike. PGPKW_BENCH_DIR chooses where it is made (default /tmp).
const pgpkw::test::ScratchDir& Directory()
{
    const char* parent = std::getenv("PGPKW_BENCH_DIR");
    static const pgpkw::test::ScratchDir directory("pgpkw-bench", parent ? parent : "/tmp");
    return directory;
}

// The library's state as start-up would leave it: the stand-in PGP, the real
// launcher, TEMP in the benchmark folder; boxes go to standard error.
void PrepareLibrary()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    win16::SelectUi(win16::UiKind::Headless);
    ::setenv("TEMP", Directory().Path().c_str(), 1);
    ::unsetenv("TMP");
    pgpkw::g_state = pgpkw::LibraryState{};
    pgpkw::ApplyDefaultSettings(pgpkw::g_state.settings);
    std::snprintf(pgpkw::g_state.settings.pgpKwDos, sizeof pgpkw::g_state.settings.pgpKwDos, "%s",
                  PGPKW_BIN_DIR "/pgpkwdos");
    std::snprintf(pgpkw::g_state.libraryDirectory, sizeof pgpkw::g_state.libraryDirectory, "%s", PGPKW_BIN_DIR);
    std::snprintf(pgpkw::g_state.pgpPath, sizeof pgpkw::g_state.pgpPath, "%s", FAKEPGP_PATH);
    std::strcpy(pgpkw::g_state.tempDirectory, Directory().Path().c_str());
}

void WriteAll(int fd, const char* data, std::size_t length)
{
    if (!pgpkw::posix::WriteAll(fd, data, length))
        throw std::runtime_error(std::string("write: ") + std::strerror(errno));
}

// A mail-like file: lines of text, 72 characters and a CR LF each, with
// `middle` between its two halves.
void WriteMessageFile(const std::string& path, std::size_t size, const std::string& middle = "")
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    std::string chunk;
    while (chunk.size() < kChunk) {
        std::string line = "The quick brown fox jumps over the lazy dog, line " + std::to_string(chunk.size());
        line.resize(72, '.');
        chunk += line + "\r\n";
    }
    chunk.resize(kChunk);
    std::size_t half = (size - middle.size()) / 2;
    for (std::size_t done = 0; done < half; done += kChunk)
        WriteAll(fd, chunk.data(), std::min(kChunk, half - done));
    WriteAll(fd, middle.data(), middle.size());
    for (std::size_t done = half + middle.size(); done < size; done += kChunk)
        WriteAll(fd, chunk.data(), std::min(kChunk, size - done));
    ::close(fd);
}

long PeakRssKib()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs a program found on PATH, with this process's environment and its
// standard output going to `output` (or collected), and waits for it.
void RunChild(const std::vector<std::string>& arguments, const std::optional<std::string>& output = std::nullopt)
{
    pgpkw::test::ProcessRequest request;
    request.argv = arguments;
    request.argv.front() = pgpkw::test::FindOnPath(arguments.front());
    if (request.argv.front().empty())
        throw std::runtime_error("cannot start " + arguments.front() + ": not found on PATH");
    request.environment = pgpkw::test::InheritedEnvironment();
    request.outputFile = output;
    pgpkw::test::ProcessResult run = pgpkw::test::RunProcess(request);
    if (run.exitCode != 0)
        throw std::runtime_error(arguments.front() + " failed: " + run.err);
}

void ReportBytes(benchmark::State& state, std::size_t size)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

// ---- DECRYPT_FILE against cat ------------------------------------------------

// The halves around it end and start mid-line: the block opens a line of its
// own.
const char kArmouredBlock[] = "\r\n-----BEGIN PGP MESSAGE-----\r\n"
                              "Version: 2.6.3i\r\n"
                              "\r\n"
                              "hIwDf8nZrDaHcfUBBACmJ9fqlZ6nL0Q8a0UeK0Lr2y4tJc7f9d5q6lK8i4pW8gE\r\n"
                              "=AbCd\r\n"
                              "-----END PGP MESSAGE-----\r\n";

const char kPlainText[] = "The decrypted text.\r\n";
const char kVerdictLine[] = "Good signature from user \"Bench <bench@example.org>\".\n";
const char kAdvisory[] = "-----BEGIN PGPKW SIGNATURE ADVISORY-----\r\n"
                         "Good signature from user \"Bench <bench@example.org>\".\r\n"
                         "-----END PGPKW SIGNATURE ADVISORY-----\r\n";

std::size_t FileSize(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

void BM_DecryptFile(benchmark::State& state)
{
    PrepareLibrary();
    std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
    std::string input = Directory() / "decrypt-in.txt";
    std::string output = Directory() / "decrypt-out.txt";
    WriteMessageFile(input, size, kArmouredBlock);
    // The stand-in PGP answers at once with a short text and a good signature.
    ::setenv("FAKEPGP_STDOUT", kPlainText, 1);
    ::setenv("FAKEPGP_STDERR", kVerdictLine, 1);
    ::setenv("FAKEPGP_EXIT", "0", 1);

    for (auto _ : state) {
        if (DECRYPT_FILE(input.c_str(), output.c_str(), "") != 1)
            state.SkipWithError("DECRYPT_FILE failed");
    }
    // The block (less the line end in front of it, which ends the prefix's
    // last line) gives way to PGP's text and the advisory.
    const std::size_t expected =
        size - (sizeof kArmouredBlock - 1 - 2) + std::strlen(kPlainText) + std::strlen(kAdvisory);
    if (FileSize(output) != expected)
        state.SkipWithError("DECRYPT_FILE wrote an output of the wrong length");
    ReportBytes(state, size);
    state.counters["peak_rss_kib"] = static_cast<double>(PeakRssKib());
    std::remove(input.c_str());
    std::remove(output.c_str());
}

// A mail that is all block, as an encrypted mail of that size is: the first
// pass copies the block into the temp file that PGP reads, and PGP (which
// here writes back what it read) fills the output that the escape pass then
// reads again.
void BM_DecryptFileWholeBlock(benchmark::State& state)
{
    PrepareLibrary();
    std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
    std::string input = Directory() / "decrypt-block-in.txt";
    std::string output = Directory() / "decrypt-block-out.txt";
    const std::string head = "From: bench\r\n\r\n-----BEGIN PGP MESSAGE-----\r\n\r\n";
    const std::string tail = "=AbCd\r\n-----END PGP MESSAGE-----\r\n-- \r\n";
    {
        int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot create " + input);
        std::string chunk;
        while (chunk.size() + 66 <= kChunk)
            chunk += std::string(64, static_cast<char>('A' + chunk.size() % 26)) + "\r\n";
        WriteAll(fd, head.data(), head.size());
        for (std::size_t done = head.size() + tail.size(); done < size; done += chunk.size())
            WriteAll(fd, chunk.data(), std::min(chunk.size(), size - done));
        WriteAll(fd, tail.data(), tail.size());
        ::close(fd);
    }
    ::setenv("FAKEPGP_STDOUT", "", 1);
    ::setenv("FAKEPGP_COPY_STDIN", "1", 1);
    ::setenv("FAKEPGP_STDERR", kVerdictLine, 1);
    ::setenv("FAKEPGP_EXIT", "0", 1);

    for (auto _ : state) {
        if (DECRYPT_FILE(input.c_str(), output.c_str(), "") != 1)
            state.SkipWithError("DECRYPT_FILE failed");
    }
    ::unsetenv("FAKEPGP_COPY_STDIN");
    // PGP's copy of the block stands in its place, the advisory behind it.
    if (FileSize(output) != FileSize(input) + std::strlen(kAdvisory))
        state.SkipWithError("DECRYPT_FILE wrote an output of the wrong length");
    ReportBytes(state, size);
    state.counters["peak_rss_kib"] = static_cast<double>(PeakRssKib());
    std::remove(input.c_str());
    std::remove(output.c_str());
}

void BM_CatCopy(benchmark::State& state)
{
    std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
    std::string input = Directory() / "cat-in.txt";
    std::string output = Directory() / "cat-out.txt";
    WriteMessageFile(input, size);
    for (auto _ : state)
        RunChild({"cat", input}, output);
    ReportBytes(state, size);
    std::remove(input.c_str());
    std::remove(output.c_str());
}

// ---- DESTROY_FILE against dd and rm -----------------------------------------

void BM_DestroyFile(benchmark::State& state)
{
    PrepareLibrary();
    std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
    std::string path = Directory() / "destroy.txt";
    for (auto _ : state) {
        state.PauseTiming();
        WriteMessageFile(path, size);
        state.ResumeTiming();
        if (DESTROY_FILE(path.c_str()) != 1)
            state.SkipWithError("DESTROY_FILE failed");
    }
    ReportBytes(state, size);
    state.counters["peak_rss_kib"] = static_cast<double>(PeakRssKib());
}

void BM_DdOverwrite(benchmark::State& state)
{
    std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
    std::string path = Directory() / "dd.txt";
    std::string count = "count=" + std::to_string(size / 4096);
    for (auto _ : state) {
        state.PauseTiming();
        WriteMessageFile(path, size);
        state.ResumeTiming();
        RunChild({"dd", "if=/dev/zero", "of=" + path, "bs=4096", count, "conv=notrunc,fsync", "status=none"});
        RunChild({"rm", path});
    }
    ReportBytes(state, size);
}

// ---- Yield, which both copy passes call once per piece ---------------------

// With no child task, as in the passes (the launcher has ended by then), and
// with one running child (a sleep of two seconds, longer than a repetition),
// whose end Yield looks for now and then.
void BM_Yield(benchmark::State& state)
{
    PrepareLibrary();
    if (state.range(0) == 1 && ShellExecute(0, nullptr, "/bin/sleep", "2", nullptr, SW_SHOWMINNOACTIVE) <= 32) {
        state.SkipWithError("cannot start sleep");
        return;
    }
    for (auto _ : state)
        Yield();
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("MiB")->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(BM_DecryptFile)->Apply(Sizes);
BENCHMARK(BM_DecryptFileWholeBlock)->Apply(Sizes);
BENCHMARK(BM_CatCopy)->Apply(Sizes);
BENCHMARK(BM_DestroyFile)->Apply(Sizes);
BENCHMARK(BM_DdOverwrite)->Apply(Sizes);
BENCHMARK(BM_Yield)->ArgName("tasks")->Arg(0)->Arg(1)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
