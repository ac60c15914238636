// The read and write loops: a signal that interrupts a call in the middle
// moves nothing less, a stop flag ends an interrupted read, and the "At"
// calls leave the file position alone.
#include "posix/io.h"
#include "support/files.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

namespace posix = pgpkw::posix;

// Raised by the signal handlers and polled by InterruptOnce, for which a nonzero count means that
// the handler has run. It has to be zero before each interruption, so SetUp clears it, and so does
// a test that interrupts more than once.
std::atomic<int> g_interruptions{0};
volatile std::sig_atomic_t g_stop = 0;

void CountInterruption(int)
{
    ++g_interruptions;
}

void CountAndStop(int)
{
    ++g_interruptions;
    // The handler runs on the interrupted thread itself, so the stop is set before that thread's
    // call returns with EINTR, even if InterruptOnce has seen the count already.
    g_stop = 1;
}

// SIGUSR1 interrupts a blocked call (no SA_RESTART) while the fixture lasts.
class InterruptedCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_interruptions = 0;
        g_stop = 0;
        ASSERT_EQ(::pipe(m_pipe), 0);
    }
    void TearDown() override
    {
        ::sigaction(SIGUSR1, &m_saved, nullptr);
        // -1 marks an end that is not open, so a test that closes an end itself stores -1 there to
        // keep it from being closed twice.
        for (int& end : m_pipe)
            if (end >= 0)
                ::close(end);
    }

    // Meant for one call per test: a second one would overwrite m_saved with the first handler,
    // and TearDown would then restore that.
    void Handle(void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &m_saved), 0);
    }

    // Runs `call` on a thread; once the thread waits in the kernel, signals
    // it, then runs `afterwards` (which lets the call go on) and joins.
    void InterruptOnce(const std::function<void()>& call, const std::function<void()>& afterwards)
    {
        // Zero until the worker stores its kernel thread ID. That ID, not the pthread handle,
        // names the thread's folder under /proc.
        std::atomic<pid_t> tid{0};
        std::thread worker([&] {
            tid = static_cast<pid_t>(::syscall(SYS_gettid));
            call();
        });
        while (tid == 0)
            sched_yield();
        // A signal sent before the thread blocks would be handled too early, and the call would
        // then wait with nothing to interrupt it.
        WaitUntilBlocked(tid);
        ::pthread_kill(worker.native_handle(), SIGUSR1);
        // `afterwards` may supply the data that ends the call, so it has to wait until the handler
        // has run.
        while (g_interruptions == 0)
            sched_yield();
        afterwards();
        // The results that the worker stores in the test's plain variables may be read only after
        // this join.
        worker.join();
    }

    int m_pipe[2] = {-1, -1};

private:
    // The thread sleeps in a read or a write: /proc names the call it is in.
    static void WaitUntilBlocked(pid_t tid)
    {
        const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
        const std::string read = std::to_string(SYS_read) + " ";
        // The space ends the number: where write is call 1, "1 " does not match a line that begins
        // with "17 ".
        const std::string write = std::to_string(SYS_write) + " ";
        for (;;) {
            // Opened anew in each round, since the line changes with the thread's state; it begins
            // with a call number only while the thread is blocked in a call.
            std::string call;
            std::getline(std::ifstream(path), call);
            if (call.rfind(read, 0) == 0 || call.rfind(write, 0) == 0)
                return;
            sched_yield();
        }
    }

    struct sigaction m_saved {};
};

TEST_F(InterruptedCall, ReadOnceAndReadAllGoOnAfterTheSignal)
{
    Handle(CountInterruption);
    struct Case {
        const char* name;
        std::function<ssize_t(int, char*, std::size_t)> read;
        const char* expected;  // ReadOnce may also find the second write in
        bool whole;
    };
    const Case cases[] = {
        {"ReadOnce", [](int fd, char* b, std::size_t n) { return posix::ReadOnce(fd, b, n); }, "first", false},
        {"ReadAll", [](int fd, char* b, std::size_t n) { return posix::ReadAll(fd, b, n); }, "first second", true},
    };
    for (const Case& c : cases) {
        // Left over from the case before, the count would end InterruptOnce's wait before this
        // case's signal is handled.
        g_interruptions = 0;
        // Each case has its own pipe, because ReadAll asks for 31 bytes, gets 12, and returns only
        // when the write end is closed.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        char buffer[32] = {};
        // Neither a byte count nor the -1 of a failure, so a result that was never stored shows.
        ssize_t got = -2;
        InterruptOnce([&] { got = c.read(ends[0], buffer, sizeof buffer - 1); },
                      [&] {
                          ASSERT_TRUE(posix::WriteAll(ends[1], "first", 5));
                          ASSERT_TRUE(posix::WriteAll(ends[1], " second", 7));
                          ::close(ends[1]);
                      });
        ::close(ends[0]);
        ASSERT_GE(got, 0) << c.name << ": " << std::strerror(errno);
        const std::string read(buffer, static_cast<std::size_t>(got));
        const std::string expected = c.expected;
        // ReadOnce may return 5 bytes or up to 12, so only its first 5 are compared; ReadAll has
        // to return all 12.
        EXPECT_EQ(c.whole ? read : read.substr(0, expected.size()), expected) << c.name;
    }
}

TEST_F(InterruptedCall, ReadOnceEndsWhenTheStopIsSet)
{
    Handle(CountAndStop);
    ssize_t got = -2;
    int error = 0;
    // Nothing is ever written to the pipe and its write end stays open, so only the stop can end
    // this read.
    InterruptOnce(
        [&] {
            char byte;
            got = posix::ReadOnce(m_pipe[0], &byte, 1, &g_stop);
            // errno belongs to the thread, so the worker has to copy it for the test to see.
            error = errno;
        },
        [] {});
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR);
}

TEST_F(InterruptedCall, WriteAllWritesEverythingIntoAFullPipe)
{
    Handle(CountInterruption);
    // Full before the call, so that the signal comes before any byte moved:
    // the write fails with EINTR rather than returning a part.
    std::string expected;
    // Without blocking, the write to a full pipe fails and ends the loop; single bytes fill it to
    // the last one.
    ASSERT_EQ(::fcntl(m_pipe[1], F_SETFL, O_NONBLOCK), 0);
    while (::write(m_pipe[1], "p", 1) == 1)
        expected += 'p';
    // Blocking again, or WriteAll would fail at once on the full pipe instead of waiting in the
    // kernel for the signal.
    ASSERT_EQ(::fcntl(m_pipe[1], F_SETFL, 0), 0);
    const std::string bytes(100000, 'x');
    expected += bytes;
    bool written = false;
    std::string drained;
    InterruptOnce(
        [&] {
            written = posix::WriteAll(m_pipe[1], bytes.data(), bytes.size());
            ::close(m_pipe[1]);
            // Closing the write end gives the draining loop its end of file, and -1 tells TearDown
            // that it is closed.
            m_pipe[1] = -1;
        },
        [&] {
            char buffer[4096];
            for (ssize_t got; (got = posix::ReadOnce(m_pipe[0], buffer, sizeof buffer)) > 0;)
                drained.append(buffer, static_cast<std::size_t>(got));
        });
    EXPECT_TRUE(written);
    EXPECT_EQ(drained, expected);
}

TEST(PositionedCalls, MoveTheRangeAndLeaveThePosition)
{
    pgpkw::test::ScratchDir scratch;
    const std::string path = scratch.Write("file", "0123456789");
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Position 1 differs from the start and from the offsets used below, so a call that moved or
    // reset it would show.
    ASSERT_EQ(::lseek(fd, 1, SEEK_SET), 1);

    // Two bytes at offset 4 turn 0123456789 into 0123ab6789; three bytes read from offset 3 are
    // then "3ab".
    ASSERT_TRUE(posix::WriteAllAt(fd, "ab", 2, 4));
    char buffer[8] = {};
    EXPECT_EQ(posix::ReadAllAt(fd, buffer, 3, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "3ab");
    // Eight bytes are asked for at offset 8 of a ten-byte file, which leaves two.
    EXPECT_EQ(posix::ReadAllAt(fd, buffer, sizeof buffer, 8), 2) << "short only at the end";
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1);
    ::close(fd);
    EXPECT_EQ(pgpkw::test::ReadFileIfPresent(path), "0123ab6789");
}

TEST(FailedCalls, GiveTheirErrorNumber)
{
    char byte = 0;
    struct Case {
        const char* name;
        std::function<bool()> failed;
    };
    const Case cases[] = {
        {"ReadOnce", [&] { return posix::ReadOnce(-1, &byte, 1) == -1; }},
        {"ReadAll", [&] { return posix::ReadAll(-1, &byte, 1) == -1; }},
        {"ReadAllAt", [&] { return posix::ReadAllAt(-1, &byte, 1, 0) == -1; }},
        {"WriteAll", [&] { return !posix::WriteAll(-1, &byte, 1); }},
        {"WriteAllAt", [&] { return !posix::WriteAllAt(-1, &byte, 1, 0); }},
    };
    for (const Case& c : cases) {
        // Cleared so that the EBADF of the case before cannot pass for this one's.
        errno = 0;
        EXPECT_TRUE(c.failed()) << c.name;
        EXPECT_EQ(errno, EBADF) << c.name;
    }
}

}  // namespace
