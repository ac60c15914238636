// The library's own cost next to PGP's, for a 1 KiB message encrypted with
// the real pgp on a throwaway key ring:
// - BM_EncryptFileLoaded: libpgpkw.so loaded once, as a mail client does it
//   (the Windows layer's LoadLibrary, FORMINIT), then ENCRYPT_FILE again and
//   again: job file, launcher, wait, clean-up and PGP;
// - BM_KwhostEncrypt: `kwhost encrypt`, one process per call;
// - BM_PgpDirect: the same `pgp +bat -fea RECIPIENT` started directly,
//   standard input from the message, standard output to the output file,
//   standard error to a capture file.
// Every child is started with the test support's RunProcess.
// Every run begins with no output file, as the library's callers do. Neither
// side needs the gpg agent (encrypting takes no secret key).
//
// Both sides use one PGP: kwpgp, or pgpgpg with KWTEST_PGP=pgpgpg, as in the
// end-to-end tests; the library and kwhost are then loaded from a folder
// whose PGPKW.INI names that PGP.
//
// scripts/bench runs them with interleaved repetitions and prints the ratios
// of the medians.
#include "e2e/support/keyring.h"
#include "e2e/support/pgpprograms.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "pgpkw/exports.h"
#include "win16/profile.h"
#include "win16/ui.h"
#include "win16/windows.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kRecipient[] = "alice@example.org";
constexpr std::size_t kMessageSize = 1024;

// The key ring, the folders and the message, made once for the program; the
// environment (GNUPGHOME, TEMP, WINDIR) is set for the library and for every
// child alike.
class Bench {
public:
    Bench()
    {
        std::string temp = m_folder + "/temp";
        std::string windows = m_folder + "/windows";
        if (::mkdir(temp.c_str(), 0700) != 0 || ::mkdir(windows.c_str(), 0700) != 0)
            throw std::runtime_error("cannot make the benchmark's folders in " + m_folder);
        ::setenv("GNUPGHOME", m_ring.Home().c_str(), 1);
        ::setenv("TEMP", temp.c_str(), 1);
        ::setenv("WINDIR", windows.c_str(), 1);
        ::unsetenv("TMP");
        ::unsetenv("PGPPATH");
        ::unsetenv("PGPKWKEY");

        // Text, as mail is: lines of 64 letters.
        std::string message;
        while (message.size() < kMessageSize) {
            message += std::string(63, static_cast<char>('a' + message.size() / 64 % 26));
            message += '\n';
        }
        message.resize(kMessageSize);
        m_input = m_folder + "/message.txt";
        pgpkw::test::WriteFile(m_input, message, 0600);
        m_output = m_folder + "/message.asc";
        m_capture = m_folder + "/capture.txt";
    }

    const e2e::KeyRing& Ring() const { return m_ring; }
    const std::string& Input() const { return m_input; }
    const std::string& Output() const { return m_output; }
    const std::string& Capture() const { return m_capture; }

private:
    e2e::KeyRing m_ring;
    pgpkw::test::ScratchDir m_scratch{"pgpkw-encrypt-bench"};
    std::string m_folder = m_scratch.Path();
    std::string m_input;
    std::string m_output;
    std::string m_capture;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

// libpgpkw.so as kwhost loads it.
class LoadedLibrary {
public:
    LoadedLibrary()
    {
        win16::SelectUi(win16::UiKind::Headless);
        m_instance = LoadLibrary((e2e::LibraryFolder() + "/libpgpkw.so").c_str());
        if (m_instance <= 32)
            throw std::runtime_error("LoadLibrary failed with " + std::to_string(m_instance));
        auto formInit = reinterpret_cast<decltype(&FORMINIT)>(GetProcAddress(m_instance, "FORMINIT"));
        m_encryptFile = reinterpret_cast<decltype(&ENCRYPT_FILE)>(GetProcAddress(m_instance, "ENCRYPT_FILE"));
        WORD result = 0;
        if (formInit == nullptr || m_encryptFile == nullptr || formInit(0x0100, 0, 0, "", &result, 0) != 1)
            throw std::runtime_error("libpgpkw.so lacks its exports or refused FORMINIT");
    }
    ~LoadedLibrary() { FreeLibrary(m_instance); }

    decltype(&ENCRYPT_FILE) EncryptFile() const { return m_encryptFile; }

private:
    HINSTANCE m_instance = 0;
    decltype(&ENCRYPT_FILE) m_encryptFile = nullptr;
};

// A child's standard streams: each a file, or none (no input; the output
// collected, and shown when the run fails).
struct Streams {
    std::optional<std::string> input;
    std::optional<std::string> output;
    std::optional<std::string> error;
};

// Runs a program with this process's environment and waits for it: true
// when it exited with 0, else the benchmark is skipped with `what` and the
// program's standard error.
bool Spawn(benchmark::State& state, const char* what, const std::vector<std::string>& arguments,
           const Streams& streams = {})
{
    pgpkw::test::ProcessRequest request;
    request.argv = arguments;
    request.environment = pgpkw::test::InheritedEnvironment();
    request.inputFile = streams.input;
    request.outputFile = streams.output;
    request.errorFile = streams.error;
    pgpkw::test::ProcessResult run = pgpkw::test::RunProcess(request);
    if (run.exitCode == 0)
        return true;
    state.SkipWithError((std::string(what) + " failed\n" + run.err).c_str());
    return false;
}

void ReportMessages(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_EncryptFileLoaded(benchmark::State& state)
{
    const Bench& bench = TheBench();
    // Loaded for each repetition and freed after it, so that the other
    // benchmarks find it unloaded.
    LoadedLibrary library;
    for (auto _ : state) {
        ::unlink(bench.Output().c_str());
        if (library.EncryptFile()(bench.Input().c_str(), bench.Output().c_str(), kRecipient, "", 0) != 1) {
            state.SkipWithError("ENCRYPT_FILE failed");
            break;
        }
    }
    ReportMessages(state);
}

void BM_KwhostEncrypt(benchmark::State& state)
{
    const Bench& bench = TheBench();
    const std::vector<std::string> command = {e2e::LibraryFolder() + "/kwhost",
                                              "--ui",
                                              "headless",
                                              "encrypt",
                                              bench.Input(),
                                              bench.Output(),
                                              "--to",
                                              kRecipient};
    for (auto _ : state) {
        ::unlink(bench.Output().c_str());
        if (!Spawn(state, "kwhost encrypt", command))
            break;
    }
    ReportMessages(state);
}

void BM_PgpDirect(benchmark::State& state)
{
    const Bench& bench = TheBench();
    const std::vector<std::string> command = {bench.Ring().Pgp(), "+bat", "-fea", kRecipient};
    for (auto _ : state) {
        ::unlink(bench.Output().c_str());
        ::unlink(bench.Capture().c_str());
        if (!Spawn(state, "pgp +bat -fea", command, {bench.Input(), bench.Output(), bench.Capture()}))
            break;
    }
    ReportMessages(state);
}

// Where the library's share goes, piece by piece.

// Loading and freeing the library: start-up (the settings, the search for PGP
// and the temp directory) and WEP.
void BM_LoadAndFreeLibrary(benchmark::State& state)
{
    TheBench();
    win16::SelectUi(win16::UiKind::Headless);
    for (auto _ : state) {
        HINSTANCE instance = LoadLibrary(PGPKW_BIN_DIR "/libpgpkw.so");
        if (instance <= 32) {
            state.SkipWithError("LoadLibrary failed");
            break;
        }
        FreeLibrary(instance);
    }
}

// The eleven profile reads of start-up, as the settings table makes them:
// each reading the file afresh (0), or the file kept parsed for the eleven
// (1), as start-up does.
void BM_ReadSettingsFile(benchmark::State& state)
{
    static const char* const kKeys[] = {"PGPEXE",  "PGPKWDOS", "BeginPGP", "EndPGP",         "BeginPGPKey", "EndPGPKey",
                                        "GoodSig", "BadSig",   "NoKeySig", "BeginPGPAdvise", "EndPGPAdvise"};
    const char* const ini = PGPKW_BIN_DIR "/PGPKW.INI";
    char value[512];
    for (auto _ : state) {
        std::optional<win16::ProfileKeptParsed> kept;
        if (state.range(0) == 1)
            kept.emplace(ini);
        for (const char* key : kKeys)
            GetPrivateProfileString("General", key, "", value, sizeof value, ini);
        benchmark::DoNotOptimize(value);
    }
}

// The launcher on its own: a job file as the library writes it, for a
// program that does nothing (/bin/true).
void BM_LauncherAlone(benchmark::State& state)
{
    const Bench& bench = TheBench();
    const std::string job = std::string(std::getenv("TEMP")) + "/KWBENCH1";
    const std::string lines = "/bin/true\r\n+bat -fea\r\n" + bench.Input() + "\r\n" + bench.Output() + "\r\n" +
                              kRecipient + "\r\n" + bench.Capture() + "\r\n";
    const std::vector<std::string> command = {PGPKW_BIN_DIR "/pgpkwdos", "KWBENCH1"};
    for (auto _ : state) {
        state.PauseTiming();
        pgpkw::test::WriteFile(job, lines, 0600);
        state.ResumeTiming();
        if (!Spawn(state, "pgpkwdos", command))
            break;
    }
}

// The same program through the Windows layer, as the job runner starts the
// launcher: ShellExecute, then messages until the program's window is gone.
HWND g_startedWindow = 0;

BOOL FindStartedWindow(HWND window, LPARAM instance)
{
    if (GetWindowWord(window, GWW_HINSTANCE) != LOWORD(instance))
        return TRUE;
    g_startedWindow = window;
    return FALSE;
}

void BM_ShellExecuteAndWait(benchmark::State& state)
{
    win16::SelectUi(win16::UiKind::Headless);
    for (auto _ : state) {
        HINSTANCE instance = ShellExecute(0, nullptr, "/bin/true", "", nullptr, SW_SHOWMINNOACTIVE);
        if (instance <= 32) {
            state.SkipWithError("ShellExecute failed");
            break;
        }
        g_startedWindow = 0;
        EnumWindows(FindStartedWindow, MAKELPARAM(instance, 0));
        while (IsWindow(g_startedWindow)) {
            MSG message{};
            GetMessage(&message, 0, 0, 0);
            DispatchMessage(&message);
        }
    }
}

// kwhost started for its help text alone: its own start-up with its shared
// objects (the Windows layer, the C++ run time, ncurses), without the library.
void BM_KwhostHelpAlone(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Spawn(state, "kwhost --help", {PGPKW_BIN_DIR "/kwhost", "--help"}, {std::nullopt, "/dev/null"}))
            break;
    }
}

// A program that does nothing, started and waited for: the floor of every
// process above.
void BM_TrueAlone(benchmark::State& state)
{
    for (auto _ : state)
        if (!Spawn(state, "/bin/true", {"/bin/true"}))
            break;
}

BENCHMARK(BM_EncryptFileLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KwhostEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PgpDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndFreeLibrary)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadSettingsFile)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LauncherAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellExecuteAndWait)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KwhostHelpAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrueAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
