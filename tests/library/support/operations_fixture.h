// The fixture for the operations that run PGP and show dialogs: the library
// fixture, with the library's dialog templates at hand for direct calls, the
// stand-in PGP told what to answer and recording every run, a way to see the
// job files the launcher was given, and the reports a user was shown.
#pragma once

#include "fakepgp/fakepgp_record.h"
#include "library/support/library_fixture.h"
#include "win16/ui.h"

#include <functional>
#include <string>
#include <vector>

namespace pgpkw::test {

// DialogBox finds templates only among a loaded module's resources, while the
// operations under test run in this program. A copy of the real libpgpkw.so,
// built from the same resource source, is loaded once for the whole program;
// its instance serves as the library's instance.
HINSTANCE DialogResourceInstance();

// One report dialog as the user saw it.
struct ReportSeen {
    std::string message;  // the line over the box
    std::string text;     // the box's text
};

class OperationsFixture : public LibraryFixture {
protected:
    void SetUp() override;

    // What the stand-in PGP does on its next runs. Bytes go through files, so
    // that any byte (NUL included) reaches PGP's output as it stands.
    void PgpWritesOut(const std::string& bytes);
    void PgpWritesErr(const std::string& bytes);
    void PgpCopiesInput();
    void PgpExits(int status);
    // Every run of the stand-in PGP so far, oldest first.
    std::vector<fakepgp::Record> PgpRuns() const;
    // The arguments of the only run, which the test expects to have happened.
    std::vector<std::string> OnlyRunArguments() const;

    // Puts a small program in front of the real launcher that keeps a copy of
    // each job file before the launcher reads (and wipes) it.
    void KeepJobFiles();
    // The six lines of each job file kept so far, CR LF taken off.
    std::vector<std::vector<std::string>> JobFiles() const;

    // Handles the next report dialog: records what it shows, then closes it
    // with Escape. `also` runs first, while it is open.
    void ExpectReport(std::function<void(win16::DialogDriver&)> also = {});
    std::vector<ReportSeen> reports;

    // The message boxes shown so far, as "text" strings.
    std::vector<std::string> BoxTexts() const;

private:
    std::string SettingFile(const char* name, const std::string& bytes);
    std::string m_recordPath;
    std::string m_jobCopies;
};

}  // namespace pgpkw::test
