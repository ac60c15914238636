// The job runner: the library's only way of running PGP.
#pragma once

#include "win16/windows.h"

#include <cstdint>
#include <optional>

namespace pgpkw {

// Where a job runs and with what: the settings and places that start-up
// found, handed in by the operation.
struct JobSite {
    HWND owner;                    // owns the boxes; 0 before FORMINIT
    HINSTANCE module;              // the library, whose resources hold the report dialog
    const char* pgpPath;           // PGP, by its full path
    const char* launcher;          // the PGPKWDOS setting
    const char* libraryDirectory;  // where the launcher runs
    const char* tempDirectory;     // where the job file goes, and the launcher's TEMP
    const char* passPhraseTo;      // the PassPhraseTo setting
};

// One PGP command: the job file's lines that the operation chooses.
struct JobRequest {
    const char* options;          // PGP's options, e.g. pgp::kEncrypt
    const char* input;            // a whole path, or the null device
    const char* output;           // a whole path, or the null device
    const char* extra = "";       // behind the options, split by the launcher
    const char* passphrase = "";  // "" when PGP needs none
};

// How a run ended.
class JobOutcome {
public:
    enum class Ending {
        NotStarted,      // the job file could not be written, or the shell refused the launcher
        LauncherFailed,  // the launcher or PGP was not found or not started, or the launcher
                         // failed or died without leaving a status (its own message is then
                         // in the capture file, when there is one)
        PgpEnded,        // PGP ended with a status
    };

    static JobOutcome NotStarted() { return JobOutcome(Ending::NotStarted, 0); }
    static JobOutcome LauncherFailed() { return JobOutcome(Ending::LauncherFailed, 0); }
    static JobOutcome PgpEnded(std::int16_t status) { return JobOutcome(Ending::PgpEnded, status); }

    Ending HowEnded() const { return m_ending; }
    // PGP's status in the DOS form (the exit code in the low byte, in the
    // high byte how PGP ended, 0 when by itself); none when PGP did not end.
    std::optional<std::int16_t> PgpStatus() const
    {
        return m_ending == Ending::PgpEnded ? std::optional<std::int16_t>(m_status) : std::nullopt;
    }
    // PGP ended by itself with exit code 0.
    bool Succeeded() const { return m_ending == Ending::PgpEnded && m_status == 0; }

private:
    JobOutcome(Ending ending, std::int16_t status) : m_ending(ending), m_status(status) {}

    Ending m_ending;
    std::int16_t m_status;
};

// Runs one PGP command through the launcher and waits for it, keeping the
// host's messages flowing. PGP's messages and the launcher's go to `capture`
// (a temp file, or the null device for none).
JobOutcome RunJob(const JobSite& site, const JobRequest& request, const char* capture);

}  // namespace pgpkw
