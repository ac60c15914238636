// PGPKW's settings files for the mail clients: each loads in its client
// without an error, sets every variable that Debian's gpg.rc sets (which
// the client reads first, so a command left out would stay GnuPG's), and
// the guide in docs/ shows neomutt's as it stands in contrib/.
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"
#include "support/mailclient.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace {

using pgpkw::test::ReadFile;

// The variables that a file sets or unsets, at the start of a line.
std::set<std::string> SetVariables(const std::string& text)
{
    static const std::regex assignment(R"(^\s*(?:set|unset)\s+([a-z_]+))");
    std::set<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, assignment))
            names.insert(match[1]);
    }
    return names;
}

struct ClientFiles {
    const mail::MailClient* client;
    const char* gpgRc;
};

void PrintTo(const ClientFiles& value, std::ostream* out)
{
    *out << value.client->name;
}

class Settings : public ::testing::TestWithParam<ClientFiles> {};

TEST_P(Settings, SetEveryVariableOfDebiansGpgRc)
{
    std::string gpgRc = ReadFile(GetParam().gpgRc);
    ASSERT_FALSE(gpgRc.empty()) << GetParam().gpgRc;
    std::set<std::string> ours = SetVariables(ReadFile(GetParam().client->pgpkwRc));
    for (const std::string& name : SetVariables(gpgRc))
        EXPECT_TRUE(ours.contains(name)) << GetParam().client->pgpkwRc << " leaves " << name << " as gpg.rc sets it";
}

TEST_P(Settings, LoadWithoutAnError)
{
    pgpkw::test::ProcessRequest request;
    request.argv = {pgpkw::test::FindOnPath(GetParam().client->name),
                    "-n",
                    "-F",
                    GetParam().client->pgpkwRc,
                    "-Q",
                    "pgp_decode_command"};
    ASSERT_FALSE(request.argv.front().empty()) << GetParam().client->name;
    request.environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "TERM=dumb"};
    pgpkw::test::ProcessResult result = pgpkw::test::RunProcess(request);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(pgpkw::test::Contains(result.out, "kwhost")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Mail, Settings,
                         ::testing::Values(ClientFiles{&mail::Neomutt(), "/etc/neomuttrc.d/gpg.rc"},
                                           ClientFiles{&mail::Mutt(), "/etc/Muttrc.d/gpg.rc"}),
                         [](const ::testing::TestParamInfo<ClientFiles>& info) { return info.param.client->name; });

// The mail clients' guide shows the file as it stands in contrib/.
TEST(NeomuttrcInTheGuide, IsTheFileInContrib)
{
    std::string readme = ReadFile(PGPKW_SOURCE_DIR "/docs/mail-clients.md");
    const std::string opening = "```\n# PGPKW from neomutt:";
    std::size_t begin = readme.find(opening);
    ASSERT_NE(begin, std::string::npos) << "docs/mail-clients.md holds no neomuttrc";
    begin += 4;
    std::size_t end = readme.find("```\n", begin);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(readme.substr(begin, end - begin), ReadFile(PGPKW_SOURCE_DIR "/contrib/neomuttrc"));
}

}  // namespace
