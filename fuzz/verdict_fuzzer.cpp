// ScanVerdict over a capture file of any bytes, with PGP 2's verdict texts and
// with GnuPG's (PGPKW-pgpgpg.INI): the worst verdict of the lines that begin
// with a verdict text decides, and the caller's 81 bytes get its first line
// cut, cleaned and terminated, or the empty string for no verdict.
#include "exports/globals.h"
#include "exports/settings.h"
#include "job/verdict.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "verdict_model.h"
#include "win16/ui.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const pgpkw::test::ScratchDir* g_scratch = nullptr;
pgpkw::Settings g_pgp2Texts;
pgpkw::Settings g_gnupgTexts;

// The model's verdict code: good 1, bad 0, no key 2, none -1.
int VerdictCode(pgpkw::Verdict verdict)
{
    switch (verdict) {
    case pgpkw::Verdict::Good:
        return 1;
    case pgpkw::Verdict::Bad:
        return 0;
    case pgpkw::Verdict::NoKey:
        return 2;
    case pgpkw::Verdict::None:
        break;
    }
    return pgpkw::fuzz::kNoVerdict;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    win16::SelectUi(win16::UiKind::Script);
    static const pgpkw::test::ScratchDir scratch("pgpkw-fuzz-verdict");
    g_scratch = &scratch;
    pgpkw::ApplyDefaultSettings(g_pgp2Texts);
    pgpkw::ReadSettings(g_gnupgTexts, PGPKW_BIN_DIR "/PGPKW-pgpgpg.INI");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the verdict texts; the rest is the capture.
    const pgpkw::Settings& texts = data[0] & 1 ? g_gnupgTexts : g_pgp2Texts;
    const std::string capture(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string capturePath = *g_scratch / "capture";
    pgpkw::test::WriteFile(capturePath, capture);
    win16::ClearUiRecords();

    auto line = std::make_unique<char[]>(pgpkw::kVerdictLineSize);
    std::memset(line.get(), 'x', pgpkw::kVerdictLineSize);
    const pgpkw::VerdictTexts verdictTexts{texts.goodSig, texts.badSig, texts.noKeySig, texts.alteredMsg};
    const int verdict = VerdictCode(pgpkw::ScanVerdict(capturePath.c_str(), verdictTexts, 0,
                                                       pgpkw::VerdictLine(line.get(), pgpkw::kVerdictLineSize)));
    const std::size_t length = strnlen(line.get(), pgpkw::kVerdictLineSize);
    if (length == pgpkw::kVerdictLineSize)
        std::abort();

    const auto [expected, marker] =
        pgpkw::fuzz::ExpectedVerdict(capture, {texts.goodSig, texts.badSig, texts.noKeySig});
    if (verdict != expected || std::strncmp(line.get(), marker, std::strlen(marker)) != 0)
        std::abort();
    if (verdict == pgpkw::fuzz::kNoVerdict && length != 0)
        std::abort();
    return 0;
}
