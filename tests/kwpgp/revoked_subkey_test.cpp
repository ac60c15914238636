// A signing subkey revoked since it signed, read from the key ring. GnuPG
// 2.2 says so in its status as well (REVKEYSIG, KEYREVOKED), so on the real
// ring that alone made the verdict bad, and the ring's word was never
// needed. A gpg in front of the real one takes the revocation out of the
// status it reports: the key listing of the same ring must still make the
// signature bad.
#include "support/kwpgp_ring.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace kwpgp_test {
namespace {

// The real gpg, its status rewritten on the way to GPGME: a revoked key's
// signature reads as a good one, and the key is not said to be revoked.
// Each rewritten line is noted in `log`.
std::string StatusWithoutRevocation(const std::string& log)
{
    return "#!/bin/bash\n"
           "status=\n"
           "arguments=(\"$@\")\n"
           "for ((i = 0; i < ${#arguments[@]}; ++i)); do\n"
           "    if [ \"${arguments[i]}\" = --status-fd ]; then status=${arguments[i + 1]}; arguments[i + 1]=9; fi\n"
           "done\n"
           "[ -n \"$status\" ] || exec /usr/bin/gpg \"$@\"\n"
           "exec 9> >(awk -v out='" +
           log +
           "' '/^\\[GNUPG:\\] REVKEYSIG /{ sub(/REVKEYSIG/, \"GOODSIG\"); print \"REVKEYSIG\" >> out }\n"
           "    /^\\[GNUPG:\\] KEYREVOKED/{ print \"KEYREVOKED\" >> out; next }\n"
           "    { print; fflush() }' >&\"$status\")\n"
           "filter=$!\n"
           "/usr/bin/gpg \"${arguments[@]}\"\n"
           "result=$?\n"
           "exec 9>&-\n"
           "wait \"$filter\"\n"
           "exit \"$result\"\n";
}

TEST(RevokedSigningSubkey, TheRingsWordAloneMakesTheSignatureBad)
{
    e2e::GnupgHome scratch("kwpgp-revkey", "");
    const std::string log = scratch.Root() + "/rewritten.log";
    WriteFile(scratch.Root() + "/gpg", StatusWithoutRevocation(log), 0755);

    ProcessResult run = RunKwpgp(
        {{"+bat", "-f"}, SharedRing().Mail().ritaSigned, {}, {}, {"PATH=" + scratch.Root() + ":/usr/bin:/bin"}});
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(log).value_or(""), "REVKEYSIG\nKEYREVOKED\n")
        << "GnuPG's status still said that the key is revoked";
    EXPECT_EQ(run.exitCode, 30) << run.err;
    EXPECT_EQ(run.out, kText);
    std::vector<std::string> verdicts = VerdictLines(run.err);
    EXPECT_EQ(verdicts, std::vector<std::string>{LineOf(BadLine(kRita, "Rita Test <rita..."))}) << run.err;
    EXPECT_TRUE(Contains(run.err, "\nThe signer's key has been revoked.\n")) << run.err;
}

}  // namespace
}  // namespace kwpgp_test
