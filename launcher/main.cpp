// PGPKWDOS, the job launcher: carries out one job file from the temp
// directory. It reads the job's six lines and wipes the job file, redirects
// standard input, output and error to the job's files, puts the pass phrase
// (PGPPASS), a default time zone and the message language into the
// environment, runs the program and waits for it, restores the standard
// handles, and leaves the program's status in the job file, or deletes the
// job file when the status is 0.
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
// refused as a name too long rather than cut into another file's path.
#include "dos/environment.h"
#include "dos/files.h"
#include "dos/handles.h"
#include "dos/spawn.h"
#include "exitcodes.h"
#include "jobfile.h"
#include "jobreader.h"
#include "messages.h"
#include "passphrase.h"
#include "pathjoin.h"
#include "pgpcommands.h"
#include "redirect.h"
#include "wipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>

namespace pgpkw::launcher {

namespace {

char g_defaultTimeZone[] = "TZ=PST8PDT";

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
dos::Result<void> MakeJobFilePath(const char* tempDirectory, const char* name, char (&path)[kPathSize])
{
    if (std::snprintf(path, sizeof path, "%s", tempDirectory) >= static_cast<int>(sizeof path))
        return dos::Error{ENAMETOOLONG};
    JoinPath(path, name);
    // JoinPath cuts what does not fit; a cut path ends in another name.
    PathParts wanted, joined;
    SplitPath(name, wanted);
    SplitPath(path, joined);
    if (std::strcmp(wanted.name, joined.name) != 0 || std::strcmp(wanted.extension, joined.extension) != 0)
        return dos::Error{ENAMETOOLONG};
    return {};
}

// Reads the job file's six lines; 0 or the exit code of the failure.
int ReadJob(const char* jobPath, Job& job)
{
    dos::Result<void> writable = dos::CheckWritable(jobPath);
    if (!writable.Ok()) {
        PrintFailure(jobPath, writable.ErrorNumber());
        return kJobFileMissingOrReadOnly;
    }
    dos::Result<int> opened = dos::OpenForReading(jobPath);
    if (!opened.Ok()) {
        PrintFailure(jobPath, opened.ErrorNumber());
        return kJobFileUnreadable;
    }
    dos::UniqueHandle file(opened.Value());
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

void WriteStatusText(const char* jobPath, int status)
{
    // The status text holds no line end, so text mode changes nothing in it.
    dos::Result<int> created = dos::CreateForWriting(jobPath);
    if (!created.Ok()) {
        PrintFailure("tempfile", created.ErrorNumber());
        return;
    }
    dos::UniqueHandle file(created.Value());
    std::string text = StatusText(status);
    dos::Result<std::size_t> written = dos::Write(file.Get(), text.data(), text.size());
    dos::Result<void> closed = file.Close();
    if (!written.Ok() || !closed.Ok())
        PrintFailure("tempfile", !written.Ok() ? written.ErrorNumber() : closed.ErrorNumber());
}

int RunLauncher(int argc, char** argv)
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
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
    char jobPath[kPathSize];
    dos::Result<void> joined = MakeJobFilePath(tempDirectory, argv[1], jobPath);
    if (!joined.Ok()) {
        PrintFailure(jobPath, joined.ErrorNumber());
        return kJobFileMissingOrReadOnly;
    }

    Job job;
    if (int failed = ReadJob(jobPath, job))
        return failed;
    WipeFile(jobPath, 1);

    const char* program = job.Line(JobLine::Program);
    dos::Result<void> found =
        job.Overlong(JobLine::Program) ? dos::Result<void>(dos::Error{ENAMETOOLONG}) : dos::CheckExists(program);
    if (!found.Ok()) {
        PrintFailure(program, found.ErrorNumber());
        return kProgramMissing;
    }

    StandardRedirections redirections;
    if (int failed = RedirectStandardHandles(job, redirections))
        return failed;

    if (!dos::GetEnvironment("TZ"))
        (void)dos::PutEnvironment(g_defaultTimeZone);
    (void)dos::PutEnvironment(g_messagesLocale);
    (void)dos::PutEnvironment(g_messagesLanguage);
    int handOver = passPhrase.Install();

    dos::Result<int> ended =
        dos::SpawnAndWait(program, pgp::kArgumentZero, ProgramArgument(job).c_str(), handOver);
    passPhrase.Wipe();
    redirections.Restore();

    int status = ended.Ok() ? ended.Value() : -1;
    if (!ended.Ok())
        PrintFailure("spawn", ended.ErrorNumber());
    if (status != 0) {
        WriteStatusText(jobPath, status);
        return status & 0xFF;
    }
    dos::Result<void> deleted = dos::Delete(jobPath);
    if (!deleted.Ok())
        PrintFailure("tempfile", deleted.ErrorNumber());
    return 0;
}

}  // namespace

}  // namespace pgpkw::launcher

int main(int argc, char** argv)
{
    return pgpkw::launcher::RunLauncher(argc, argv);
}
