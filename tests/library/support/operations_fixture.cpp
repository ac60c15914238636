#include "library/support/operations_fixture.h"

#include "job/report.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace pgpkw::test {

namespace {

// Kept loaded until the program ends: no FreeLibrary runs while the Windows
// layer is being torn down.
LibraryCopy* g_dialogResources = nullptr;

}  // namespace

HINSTANCE DialogResourceInstance()
{
    // Runs once per program, so a failed load is remembered as well: later calls return the same
    // 0.
    static HINSTANCE instance = [] {
        // The mapping outlives the file.
        const ScratchDir folder("pgpkw-dialogs");
        g_dialogResources = new LibraryCopy(folder.Path());
        ScopedEnvironment env;
        // Start-up only has to succeed; any executable serves as PGP for that.
        env.Set("PGPPATH", "/bin/true");
        HINSTANCE loaded = g_dialogResources->Load();
        // A Win16 load reports errors as values up to 32, so 32 becomes 0 and 33 stays a handle.
        return loaded > 32 ? loaded : HINSTANCE{0};
    }();
    return instance;
}

void OperationsFixture::SetUp()
{
    LibraryFixture::SetUp();
    // A fatal assertion leaves only the function it stands in, so a failed base SetUp still
    // returns here.
    if (HasFatalFailure())
        return;
    HINSTANCE instance = DialogResourceInstance();
    ASSERT_NE(instance, 0) << "the library copy with the dialog templates did not load";
    g_state.instance = instance;

    // The stand-in PGP answers with nothing and status 0 unless told else,
    // and records every run.
    for (const char* name : {"FAKEPGP_SCRIPT", "FAKEPGP_CAT_FILE", "FAKEPGP_SCAN_CMDLINES", "FAKEPGP_STDERR",
                             "FAKEPGP_STDOUT", "FAKEPGP_STDOUT_FILE", "FAKEPGP_STDERR_FILE", "FAKEPGP_COPY_STDIN",
                             "FAKEPGP_SLEEP_MS", "FAKEPGP_SIGNAL", "FAKEPGP_EXIT", "PGPPASS"})
        env.Unset(name);
    fs::create_directories(TempPath("pgp"));
    m_recordPath = TempPath("pgp/record");
    env.Set("FAKEPGP_RECORD", m_recordPath);
}

std::string OperationsFixture::SettingFile(const char* name, const std::string& bytes)
{
    std::string path = TempPath(std::string("pgp/") + name);
    WriteFile(path, bytes);
    return path;
}

void OperationsFixture::PgpWritesOut(const std::string& bytes)
{
    env.Set("FAKEPGP_STDOUT_FILE", SettingFile("stdout", bytes));
}

void OperationsFixture::PgpWritesErr(const std::string& bytes)
{
    env.Set("FAKEPGP_STDERR_FILE", SettingFile("stderr", bytes));
}

void OperationsFixture::PgpCopiesInput()
{
    env.Set("FAKEPGP_COPY_STDIN", "1");
}

void OperationsFixture::PgpExits(int status)
{
    env.Set("FAKEPGP_EXIT", std::to_string(status));
}

std::vector<fakepgp::Record> OperationsFixture::PgpRuns() const
{
    return fakepgp::ReadRecords(m_recordPath);
}

std::vector<std::string> OperationsFixture::OnlyRunArguments() const
{
    // Without a run the result is empty, and with several it is the last run's arguments; either
    // way the test is marked failed but goes on.
    std::vector<fakepgp::Record> runs = PgpRuns();
    EXPECT_EQ(runs.size(), 1u) << "PGP runs";
    return runs.empty() ? std::vector<std::string>{} : runs.back().arguments;
}

void OperationsFixture::KeepJobFiles()
{
    m_jobCopies = TempPath("jobs");
    fs::create_directories(m_jobCopies);
    // The script counts the copies before adding its own, so the first run gives 0000 and the
    // second 0001.
    std::string spy = TempPath("pgp/keep-job");
    // Numbered copies, in the order of the runs; then the real launcher, with
    // the same process, arguments and environment.
    WriteFile(spy,
              "#!/bin/sh\n"
              "n=$(ls -1 '" +
                  m_jobCopies +
                  "' | wc -l)\n"
                  "cp \"$TEMP/$1\" '" +
                  m_jobCopies +
                  "'/$(printf %04d \"$n\")\n"
                  "exec '" PGPKW_BIN_DIR "/pgpkwdos' \"$@\"\n",
              0755);
    std::snprintf(g_state.settings.pgpKwDos, sizeof g_state.settings.pgpKwDos, "%s", spy.c_str());
}

std::vector<std::vector<std::string>> OperationsFixture::JobFiles() const
{
    std::vector<std::string> names;
    // KeepJobFiles must have been called first: the iterator throws when the folder does not
    // exist.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_jobCopies))
        names.push_back(entry.path().string());
    // Directory order is unspecified; the zero-padded names sort as text in run order, 0002 before
    // 0010.
    std::sort(names.begin(), names.end());
    std::vector<std::vector<std::string>> jobs;
    for (const std::string& name : names) {
        std::string text = ReadFile(name);
        std::vector<std::string> lines;
        // "a\r\n\r\n" gives "a" and an empty line: start goes 0, 3, 5 and stops at the size, so
        // the final CR LF adds no further line.
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        jobs.push_back(lines);
    }
    return jobs;
}

void OperationsFixture::ExpectReport(std::function<void(win16::DialogDriver&)> also)
{
    // The handler runs after this function has returned, so it holds its own copy of `also`.
    win16::QueueDialogHandler([this, also](win16::DialogDriver& dialog) {
        if (also)
            also(dialog);
        reports.push_back({dialog.Text(kReportMessage), dialog.Text(kReportText)});
        dialog.Key(VK_ESCAPE);
    });
}

std::vector<std::string> OperationsFixture::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const win16::BoxRecord& box : win16::ShownBoxes())
        texts.push_back(box.text);
    return texts;
}

}  // namespace pgpkw::test
