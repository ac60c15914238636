// The launcher's reading of the six lines, over real files and over a pipe,
// which cannot give back what was read beyond a line.
#include "jobreader.h"

#include "support/launcher_fixture.h"

#include <fcntl.h>
#include <unistd.h>

namespace launchertest {
namespace {

using pgpkw::JobLine;
using pgpkw::launcher::Job;

constexpr JobLine kAllLines[] = {JobLine::Program, JobLine::Options, JobLine::Input,
                                 JobLine::Output,  JobLine::Extra,   JobLine::Error};

JobLines LinesOf(const Job& job)
{
    JobLines lines;
    for (JobLine line : kAllLines)
        lines[static_cast<int>(line)] = job.Line(line);
    return lines;
}

JobLines ReadJobFile(const std::string& path)
{
    Job job;
    int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(handle, 0) << path;
    job.Read(handle);
    ::close(handle);
    return LinesOf(job);
}

TEST(JobReader, CrLfAndLfLinesReadTheSame)
{
    pgpkw::test::ScratchDir folder;
    const JobLines expected = {"/usr/bin/pgp", "+bat -fea", "in.txt", "out.asc", "\"Ann Lee\"", "cap"};
    for (const char* end : {"\r\n", "\n"})
        EXPECT_EQ(ReadJobFile(folder.Write("job", JobText(expected, end))), expected)
            << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
}

TEST(JobReader, MissingLinesReadEmpty)
{
    pgpkw::test::ScratchDir folder;
    EXPECT_EQ(ReadJobFile(folder.Write("job", "prog\r\n+bat -f\r\nin\r\n")),
              (JobLines{"prog", "+bat -f", "in", "", "", ""}));
}

TEST(JobReader, LinesFromWhatCannotSeekBackAreNoLines)
{
    // Behind the first LF stand bytes of the next line that a pipe cannot
    // give back: a line taken anyway would leave the next one begun elsewhere.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string bytes = JobText({"prog", "+bat -f", "", "", "", ""});
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    Job job;
    job.Read(ends[0]);
    ::close(ends[0]);
    EXPECT_EQ(LinesOf(job), JobLines{});
}

}  // namespace
}  // namespace launchertest
