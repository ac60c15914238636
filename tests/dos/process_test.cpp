// The process calls, each run in a child of its own, as they change the
// process that makes them.
#include "dos/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace dos = pgpkw::dos;

// Runs `body` in a child and gives its wait status.
template <typename Body>
int StatusOfChild(Body body)
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return status;
}

TEST(ProcessTest, ForbidDumpsMakesTheProcessUndumpable)
{
    int status = StatusOfChild([] { return dos::ForbidDumps().Ok() && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1; });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A reaper (the child) starts a parent that starts the program; the program
// leads a group of its own with one more process in it. When the parent is
// killed, the program and its group must end by SIGTERM. 0 when they did.
int ProgramEndsWithItsParent()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int ready[2];
    if (::pipe(ready) != 0)
        return 10;
    pid_t parent = ::fork();
    if (parent == 0) {
        if (::fork() == 0) {
            ::setpgid(0, 0);
            ::alarm(20);  // a program that missed the signal ends by SIGALRM
            if (!dos::EndWithParent().Ok())
                ::_exit(11);
            if (::fork() == 0) {
                for (;;)
                    ::pause();
            }
            (void)::write(ready[1], "r", 1);
            for (;;)
                ::pause();
        }
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte;
    if (::read(ready[0], &byte, 1) != 1)
        return 12;
    ::kill(parent, SIGKILL);
    int ended = 0;
    int status = 0;
    pid_t pid;
    while ((pid = ::wait(&status)) > 0 || errno == EINTR) {
        if (pid > 0 && pid != parent && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
            return 13;
        if (pid > 0 && pid != parent)
            ++ended;
    }
    return ended == 2 ? 0 : 14;
}

TEST(ProcessTest, EndWithParentEndsTheProgramAndItsGroupWhenTheParentDies)
{
    int status = StatusOfChild(ProgramEndsWithItsParent);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 and up: see ProgramEndsWithItsParent";
}

}  // namespace
