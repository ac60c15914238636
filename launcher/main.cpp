// PGPKWDOS, the job launcher: carries out one job file from the temp
// directory. It reads the job's six lines and wipes the job file, redirects
// standard input, output and error to the job's files, hands the program the
// pass phrase (on the PGPPASSFD pipe, or in PGPPASS), puts the message
// language into the environment, runs the program and
// waits for it, restores the standard
// handles, and leaves the program's status in the job file, or deletes the
// job file when the status is 0. Either way the status text is written into
// the job file through the handle that read it, the 0 just before the
// delete: the library reads it from the file it made, through the descriptor
// it made it with, whatever another user of the temp folder did to the name.
//
// The pass phrase does not come from the command line: the library hands it
// over on a pipe (see passphrase.cpp), so that no other process can read it,
// and the program gets it on a pipe of its own or in PGPPASS. Arguments after
// the job file's name are ignored. The launcher is not dumpable from its
// start, so that no core file and no other process of the user's can read
// the pass phrase out of its memory.
//
// Adaptations to POSIX: the job file's path is not upper-cased, as file names
// are case-sensitive here; a temp directory too long for the path buffer is
// refused as a name too long rather than cut into another file's path; and
// no TZ is added when it is missing: DOS had no zone of its own, while here a
// missing TZ means the system's zone, which PST8PDT would only make wrong.
#include "dos/environment.h"
#include "dos/files.h"
#include "dos/handles.h"
#include "dos/paths.h"
#include "dos/process.h"
#include "dos/spawn.h"
#include "exitcodes.h"
#include "jobfile.h"
#include "jobreader.h"
#include "messages.h"
#include "passphrase.h"
#include "pgpcommands.h"
#include "redirect.h"
#include "wipe.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace pgpkw::launcher {

namespace {

// The library matches PGP's verdict lines against the English texts of
// PGPKW.INI, so PGP speaks English whatever the user's language.
// LC_MESSAGES=C picks the untranslated messages; where LC_ALL names another
// language it outranks LC_MESSAGES, and gettext then follows LANGUAGE, which
// "en" (a language without a catalogue) sends to the same English texts. The
// user's character set (LC_CTYPE) stays, so user IDs print as before.
char g_messagesLocale[] = "LC_MESSAGES=C";
char g_messagesLanguage[] = "LANGUAGE=en";

// TEMP, or TMP when TEMP is not set; an empty value counts as set.
const char* TempDirectory()
{
    const char* directory = dos::GetEnvironment("TEMP");
    return directory ? directory : dos::GetEnvironment("TMP");
}

// The job file's name and extension joined to the temp directory.
dos::Result<void> MakeJobFilePath(const char* tempDirectory, const char* name, char (&path)[dos::kPathSize])
{
    // Cut to fit, the path still says in the message which one was meant.
    if (std::snprintf(path, sizeof path, "%s", tempDirectory) >= static_cast<int>(sizeof path) ||
        !dos::JoinWholePath(path, name))
        return dos::Error{ENAMETOOLONG};
    return {};
}

// Opens the job file, once for the whole run, and reads its six lines; 0 or
// the exit code of the failure. The temp folder may be one that others can
// write: the file must be the user's own regular file with one link, reached
// without a symbolic link, and every later step (the wipe, the status, the
// delete) goes through this handle.
int ReadJob(const char* jobPath, dos::UniqueHandle& file, Job& job)
{
    dos::Result<int> opened = dos::OpenOwnForUpdate(jobPath);
    if (!opened.Ok()) {
        PrintFailure(jobPath, opened.ErrorNumber());
        return opened.ErrorNumber() == EISDIR ? kJobFileUnreadable : kJobFileMissingOrReadOnly;
    }
    file = dos::UniqueHandle(opened.Value());
    job.Read(file.Get());
    return 0;
}

// Sets up standard input, output and error for the program, each only when
// its line names a file; 0 or the exit code of the failure.
int RedirectStandardHandles(const Job& job, StandardRedirections& redirections)
{
    struct Plan {
        int standard;
        JobLine line;
        StandardRedirections::Failures failures;
    };
    static constexpr Plan kPlans[] = {
        {dos::kStandardInput, JobLine::Input, {kInputNotOpened, kInputNotRedirected}},
        {dos::kStandardOutput, JobLine::Output, {kOutputNotOpened, kOutputNotRedirected}},
        {dos::kStandardError, JobLine::Error, {kErrorNotOpened, kErrorNotRedirected}},
    };
    for (const Plan& plan : kPlans) {
        if (*job.Line(plan.line) == '\0')
            continue;
        int failed = redirections.Redirect(plan.standard, job.Line(plan.line), job.Overlong(plan.line), plan.failures);
        if (failed != 0)
            return failed;
    }
    return 0;
}

// The program's one argument: the options, and a blank and the extra
// arguments when there are any.
std::string ProgramArgument(const Job& job)
{
    std::string argument = job.Line(JobLine::Options);
    if (*job.Line(JobLine::Extra) != '\0') {
        argument += ' ';
        argument += job.Line(JobLine::Extra);
    }
    return argument;
}

// Replaces the job file's content with the status text, through the handle
// of the job file; 0 or the error. The status text holds no line end, so text
// mode changes nothing in it. The text goes over the wipe's zero bytes and
// the file is then cut behind it: cutting it to nothing first frees the
// block that the wipe has just committed, which on ext4 costs about 0.13 ms
// more at the end of every run.
int WriteStatusText(const dos::UniqueHandle& file, int status)
{
    std::string text = StatusText(status);
    dos::Result<off_t> start = dos::Seek(file.Get(), 0, SEEK_SET);
    if (!start.Ok())
        return start.ErrorNumber();
    dos::Result<std::size_t> written = dos::Write(file.Get(), text.data(), text.size());
    if (!written.Ok())
        return written.ErrorNumber();
    dos::Result<void> cut = dos::SetFileLength(file.Get(), static_cast<off_t>(text.size()));
    return cut.Ok() ? 0 : cut.ErrorNumber();
}

// Leaves the status for the library: the status text in the job file, which
// stays where the library looks for it (its name must still lead to it), or,
// for 0, the status text and then the job file deleted.
void LeaveStatus(const char* jobPath, dos::UniqueHandle& file, int status)
{
    int error = WriteStatusText(file, status);
    if (error == 0) {
        dos::Result<void> done =
            status != 0 ? dos::CheckSameFile(jobPath, file.Get()) : dos::DeleteOpenFile(jobPath, file.Get());
        error = done.Ok() ? 0 : done.ErrorNumber();
    }
    dos::Result<void> closed = file.Close();
    if (error == 0 && !closed.Ok())
        error = closed.ErrorNumber();
    if (error != 0)
        PrintFailure("tempfile", error);
}

int RunLauncher(int argc, char** argv)
{
    // A launcher whose host dies (killed outright, so that it stopped nobody)
    // ends, and takes PGP with it. A failure of either call does not stop
    // the run.
    (void)dos::EndWithParent();
    (void)dos::ForbidDumps();
    dos::EnsureStandardHandles();
    PassPhrase passPhrase;
    passPhrase.Receive();
    if (argc < 2) {
        PrintText(kUsageText);
        return kNoArgument;
    }
    const char* tempDirectory = TempDirectory();
    if (!tempDirectory) {
        PrintText(kNoTempText);
        return kNoTempDirectory;
    }
    char jobPath[dos::kPathSize];
    dos::Result<void> joined = MakeJobFilePath(tempDirectory, argv[1], jobPath);
    if (!joined.Ok()) {
        PrintFailure(jobPath, joined.ErrorNumber());
        return kJobFileMissingOrReadOnly;
    }

    Job job;
    dos::UniqueHandle jobFile;
    if (int failed = ReadJob(jobPath, jobFile, job))
        return failed;
    WipeFile(jobFile.Get(), 1);

    const char* program = job.Line(JobLine::Program);
    dos::Result<void> found =
        job.Overlong(JobLine::Program) ? dos::Result<void>(dos::Error{ENAMETOOLONG}) : dos::CheckExists(program);
    if (!found.Ok()) {
        PrintFailure(program, found.ErrorNumber());
        return kProgramMissing;
    }

    StandardRedirections redirections(tempDirectory);
    if (int failed = RedirectStandardHandles(job, redirections))
        return failed;

    (void)dos::PutEnvironment(g_messagesLocale);
    (void)dos::PutEnvironment(g_messagesLanguage);
    int handOver = passPhrase.Install();

    dos::Result<int> ended = dos::SpawnAndWait(program, pgp::kArgumentZero, ProgramArgument(job).c_str(), handOver);
    passPhrase.Wipe();
    redirections.Restore();

    int status = ended.Ok() ? ended.Value() : -1;
    if (!ended.Ok())
        PrintFailure("spawn", ended.ErrorNumber());
    LeaveStatus(jobPath, jobFile, status);
    return status & 0xFF;
}

}  // namespace

}  // namespace pgpkw::launcher

int main(int argc, char** argv)
{
    return pgpkw::launcher::RunLauncher(argc, argv);
}
