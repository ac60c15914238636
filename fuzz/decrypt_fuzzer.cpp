// DECRYPT_FILE over a message of any bytes, with a stand-in PGP that answers
// as the input says: it writes given bytes or passes its input through, says
// given things on standard error (the capture), and ends with a given status.
// PGP may also be killed by a signal, and the output may be named as the
// input. The library runs as a mail client loads it, with the real launcher.
// PGP is given the first block alone; a message without one runs no PGP and
// is not decrypted. PGP's output is taken when PGP succeeded, or when it
// ended by itself with a verdict and wrote something other than its input;
// the output must then be the message around the first block with PGP's
// output (on lines of its own) and the advisory in its place, else the
// message as it was. Either way every line of the message and of PGP's
// output that begins like an advisory line is dash-escaped. An output named
// as the input is refused and leaves the message alone. No temporary file
// may stay behind.
//
// Every input starts the launcher and PGP, so this target runs tens of inputs
// a second, not the thousands of the others.
#include "support/files.h"
#include "support/scratch_dir.h"
#include "verdict_model.h"
#include "win16/ui.h"
#include "win16/windows.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using DecryptFile = std::int16_t (*)(LPCSTR, LPCSTR, LPCSTR);

// The texts this target's PGPKW.INI gives the library.
constexpr char kBeginPgp[] = "-----BEGIN PGP MESSAGE";
constexpr char kEndPgp[] = "-----END PGP MESSAGE";
constexpr char kBeginAdvise[] = "-----BEGIN PGPKW SIGNATURE ADVISORY-----";
constexpr char kEndAdvise[] = "-----END PGPKW SIGNATURE ADVISORY-----";
constexpr pgpkw::fuzz::VerdictTexts kVerdictTexts = {"gpg: Good signature from", "gpg: BAD signature from",
                                                     "gpg: Can't check signature: No public key"};
// The longest piece the passes compare and copy.
constexpr std::size_t kPieceLength = 255;

const pgpkw::test::ScratchDir* g_scratch = nullptr;
DecryptFile g_decryptFile = nullptr;

// Where the piece that begins at `at` ends: behind its line feed, at most
// kPieceLength bytes on.
std::size_t PieceEnd(const std::string& message, std::size_t at)
{
    const std::size_t limit = std::min(message.size(), at + kPieceLength);
    const std::size_t lineFeed = message.find('\n', at);
    return lineFeed < limit ? lineFeed + 1 : limit;
}

// The first piece from `at` on that begins with `marker`: its start and end,
// or the message's end twice.
std::pair<std::size_t, std::size_t> FindPiece(const std::string& message, std::size_t at, const char* marker)
{
    for (std::size_t end; at < message.size(); at = end) {
        end = PieceEnd(message, at);
        if (message.compare(at, std::strlen(marker), marker) == 0 && end - at >= std::strlen(marker))
            return {at, end};
    }
    return {message.size(), message.size()};
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The text with "- " in front of every line that begins with an advisory
// marker; the text's start counts as the start of a line.
std::string DashEscaped(const std::string& text)
{
    std::string escaped;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineFeed = text.find('\n', at);
        const std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        for (const char* marker : {kBeginAdvise, kEndAdvise})
            if (text.compare(at, std::strlen(marker), marker) == 0) {
                escaped += "- ";
                break;
            }
        escaped.append(text, at, end - at);
        at = end;
    }
    return escaped;
}

// The advisory as the library writes it: three CR LF lines, the middle one the
// verdict line, at most 80 bytes.
bool IsAdvisory(const std::string& text)
{
    const std::string begin = std::string(kBeginAdvise) + "\r\n";
    const std::string end = std::string("\r\n") + kEndAdvise + "\r\n";
    return text.size() >= begin.size() + end.size() && StartsWith(text, begin) &&
           text.compare(text.size() - end.size(), end.size(), end) == 0 &&
           text.size() - begin.size() - end.size() <= 80;
}

bool NoTempFileLeft(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("KW"))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const pgpkw::test::ScratchDir scratch("pgpkw-fuzz-decrypt");
    g_scratch = &scratch;
    std::filesystem::create_directory(scratch / "temp");
    std::filesystem::create_directory(scratch / "windows");
    std::filesystem::create_directory(scratch / "library");
    ::setenv("TEMP", (scratch / "temp").c_str(), 1);
    ::unsetenv("TMP");
    ::setenv("WINDIR", (scratch / "windows").c_str(), 1);
    ::setenv("PGPPATH", FAKEPGP_PATH, 1);
    for (const char* name : {"PGPKWKEY", "PGPPASS", "FAKEPGP_SCRIPT", "FAKEPGP_RECORD", "FAKEPGP_STDOUT",
                             "FAKEPGP_STDERR", "FAKEPGP_SLEEP_MS", "FAKEPGP_SIGNAL"})
        ::unsetenv(name);

    // A copy of the library in a folder of its own, with the settings above.
    std::filesystem::copy_file(PGPKW_BIN_DIR "/libpgpkw.so", scratch / "library/libpgpkw.so");
    pgpkw::test::WriteFile(scratch / "library/PGPKW.INI",
                           std::string("[General]\nPGPKWDOS=") + PGPKW_BIN_DIR + "/pgpkwdos\nBeginPGP=" + kBeginPgp +
                               "\nEndPGP=" + kEndPgp + "\nBeginPGPAdvise=" + kBeginAdvise +
                               "\nEndPGPAdvise=" + kEndAdvise + "\nGoodSig=" + kVerdictTexts.good +
                               "\nBadSig=" + kVerdictTexts.bad + "\nNoKeySig=" + kVerdictTexts.noKey + "\n");
    win16::SelectUi(win16::UiKind::Script);
    const HINSTANCE library = LoadLibrary((scratch / "library/libpgpkw.so").c_str());
    if (library <= 32)
        std::abort();
    g_decryptFile = reinterpret_cast<DecryptFile>(GetProcAddress(library, "DECRYPT_FILE"));
    if (g_decryptFile == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool passesThrough = input.ConsumeBool();
    // How the run ends: PGP's exit status, PGP killed, or no run at all for
    // an output named as the input.
    constexpr int kKilled = -1;
    constexpr int kOutputOnInput = -2;
    const int ending = input.PickValueInArray({0, 0, 1, 2, 3, 255, kKilled, kOutputOnInput});
    const std::string pgpOutput = passesThrough ? "" : input.ConsumeRandomLengthString(4096);
    const std::string capture = input.ConsumeRandomLengthString(4096);
    const std::string message = input.ConsumeRemainingBytesAsString();

    const std::string inputPath = *g_scratch / "message";
    const std::string outputPath = *g_scratch / "decrypted";
    pgpkw::test::WriteFile(inputPath, message);
    pgpkw::test::WriteFile(*g_scratch / "pgp-out", pgpOutput);
    pgpkw::test::WriteFile(*g_scratch / "pgp-err", capture);
    std::filesystem::remove(outputPath);
    ::setenv("FAKEPGP_STDOUT_FILE", (*g_scratch / "pgp-out").c_str(), 1);
    ::setenv("FAKEPGP_STDERR_FILE", (*g_scratch / "pgp-err").c_str(), 1);
    ::setenv("FAKEPGP_COPY_STDIN", passesThrough ? "1" : "0", 1);
    ::setenv("FAKEPGP_EXIT", std::to_string(ending < 0 ? 0 : ending).c_str(), 1);
    if (ending == kKilled)
        ::setenv("FAKEPGP_SIGNAL", std::to_string(SIGKILL).c_str(), 1);
    else
        ::unsetenv("FAKEPGP_SIGNAL");
    win16::ClearUiRecords();

    if (ending == kOutputOnInput) {
        const std::int16_t refused = g_decryptFile(inputPath.c_str(), inputPath.c_str(), "pass phrase");
        if (refused != 0 || pgpkw::test::ReadFile(inputPath) != message || !NoTempFileLeft(*g_scratch / "temp"))
            std::abort();
        return 0;
    }
    const std::int16_t result = g_decryptFile(inputPath.c_str(), outputPath.c_str(), "pass phrase");
    if (!NoTempFileLeft(*g_scratch / "temp"))
        std::abort();

    const auto [blockStart, blockEnd] = FindPiece(message, 0, kBeginPgp);
    const std::string output = pgpkw::test::ReadFile(outputPath);
    if (blockStart == message.size()) {
        // No block: no PGP, and the message itself.
        if (result != 1 || output != DashEscaped(message))
            std::abort();
        return 0;
    }
    const auto [endStart, endEnd] = FindPiece(message, blockEnd, kEndPgp);
    const bool endFound = endStart < message.size();
    const std::string block = message.substr(blockStart, (endFound ? endEnd : message.size()) - blockStart);
    const std::string added = passesThrough ? block : pgpOutput;
    const bool verdict = pgpkw::fuzz::ExpectedVerdict(capture, kVerdictTexts).first != pgpkw::fuzz::kNoVerdict;
    const bool accepted =
        ending == 0 || (ending != kKilled && verdict && !added.empty() && added.size() != block.size());
    if (!accepted) {
        // Not decrypted: the message itself.
        if (result != 1 || output != DashEscaped(message))
            std::abort();
        return 0;
    }
    // Decrypted: the prefix, PGP's output, the advisory for any verdict, then
    // everything behind the block's end line, when there is one; PGP's output
    // and that rest each begin a line, and a line end goes behind PGP's
    // output when it lacks one and the advisory or the rest follows.
    const bool markerInsideALine = blockStart > 0 && message[blockStart - 1] != '\n';
    const bool outputEndsInsideALine = !added.empty() && added.back() != '\n';
    const std::string head =
        DashEscaped(message.substr(0, blockStart)) + (markerInsideALine ? "\r\n" : "") + DashEscaped(added);
    std::string trailer = endFound ? DashEscaped(message.substr(endEnd)) : "";
    if (outputEndsInsideALine && !verdict && !trailer.empty())
        trailer = "\r\n" + trailer;
    if (result != (endFound ? 1 : 0) || !StartsWith(output, head) || output.size() < head.size() + trailer.size() ||
        output.compare(output.size() - trailer.size(), trailer.size(), trailer) != 0)
        std::abort();
    std::string advisory = output.substr(head.size(), output.size() - head.size() - trailer.size());
    if (verdict && outputEndsInsideALine) {
        if (!StartsWith(advisory, "\r\n"))
            std::abort();
        advisory.erase(0, 2);
    }
    if (verdict ? !IsAdvisory(advisory) : !advisory.empty())
        std::abort();
    return 0;
}
