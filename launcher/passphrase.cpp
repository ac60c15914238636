// The pass phrase channel.
//
// The library does not put the pass phrase on the launcher's command line,
// where every user of the system could read it, nor into any environment,
// which every child and GnuPG's agent would inherit. It hands it over on a
// pipe, named by PGPKWPASSFD. The pipe holds exactly what would have followed
// the job file's name on the command line: a double quote, the pass phrase,
// a double quote. It is split by the same rules as a command tail, and the
// first argument that comes out is the pass phrase; so a pass phrase that
// holds a double quote arrives as it would have through a command line.
//
// The program gets it on a pipe of its own, named by PGPPASSFD (the pass
// phrase and a line feed), which PGP reads as the first line on that
// descriptor; or, for a PGP that lacks PGPPASSFD, in PGPPASS. Either way it
// is cut to 119 characters, so that a typed pass phrase reaches PGP as it did
// through the DOS launcher, whose 128-byte "PGPPASS=" entry cut it there.
// Every copy that the launcher made is wiped, and the launcher is not
// dumpable (main.cpp), so no core file can hold it.
#include "passphrase.h"

#include "dos/commandtail.h"
#include "dos/environment.h"
#include "dos/handles.h"
#include "dos/spawn.h"
#include "posix/secret.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace pgpkw::launcher {

namespace {

char g_descriptorEntry[] = "PGPPASSFD=3";
static_assert(dos::kHandOverHandle == 3, "g_descriptorEntry names the hand-over handle");

void WipeStrings(std::vector<std::string>& strings)
{
    for (std::string& text : strings)
        posix::WipeBytes(text);
}

// The descriptor that `value` names: decimal digits alone; -1 otherwise.
int DescriptorNamed(const char* value)
{
    if (value == nullptr || *value == '\0' || std::strlen(value) > 9)
        return -1;
    for (const char* p = value; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return -1;
    return std::atoi(value);
}

// Reads the pipe to its end, at most the buffer's size less one bytes,
// NUL-terminated; a pipe that cannot be read holds no tail.
void ReadTail(int fd, std::span<char> tail)
{
    dos::Result<std::size_t> got = dos::ReadAll(fd, tail.data(), tail.size() - 1);
    tail[got.Ok() ? got.Value() : 0] = '\0';
}

// A pipe that holds `text` and a line feed, write end closed; -1 on failure.
int PipeHolding(const char* text)
{
    dos::Result<dos::Pipe> pipe = dos::CreatePipe();
    if (!pipe.Ok())
        return -1;
    dos::UniqueHandle readEnd(pipe.Value().readEnd);
    dos::UniqueHandle writeEnd(pipe.Value().writeEnd);
    std::size_t length = std::strlen(text);
    // The pass phrase is far smaller than a pipe's buffer: nothing blocks.
    if (!dos::Write(writeEnd.Get(), text, length).Ok() || !dos::Write(writeEnd.Get(), "\n", 1).Ok())
        return -1;
    return readEnd.Release();
}

}  // namespace

void PassPhrase::Receive()
{
    const char* route = dos::GetEnvironment(kPassPhraseRouteVariable);
    m_toDescriptor = route != nullptr && std::strcmp(route, kRouteDescriptor) == 0;
    int fd = DescriptorNamed(dos::GetEnvironment(kPassPhraseDescriptorVariable));
    (void)dos::RemoveEnvironment(kPassPhraseDescriptorVariable);
    (void)dos::RemoveEnvironment(kPassPhraseRouteVariable);
    if (fd < 0)
        return;

    posix::SecretBuffer<kPassPhraseTailSize + 1> tail;
    ReadTail(fd, tail.Text());
    (void)dos::Close(fd);
    // DOS puts a blank in front of the command tail; it changes nothing in
    // the split, so the tail is split as it is.
    std::vector<std::string> arguments = dos::SplitCommandTail(tail.Text());
    tail.Wipe();
    if (!arguments.empty()) {
        std::snprintf(m_entry.Text(), sizeof m_entry.Text(), "%s%s", kEntryPrefix, arguments.front().c_str());
        m_received = true;
    }
    WipeStrings(arguments);
}

int PassPhrase::Install()
{
    if (!m_received)
        return -1;
    if (!m_toDescriptor) {
        m_installed = dos::PutEnvironment(m_entry.Text()).Ok();
        return -1;
    }
    m_pipe = dos::UniqueHandle(PipeHolding(m_entry.Text() + sizeof kEntryPrefix - 1));
    // The pipe holds it now: this copy is not needed any more.
    m_entry.Wipe();
    if (!m_pipe.Valid())
        return -1;
    (void)dos::RemoveEnvironment("PGPPASS");
    m_installed = dos::PutEnvironment(g_descriptorEntry).Ok();
    return m_pipe.Get();
}

void PassPhrase::Wipe()
{
    if (m_installed)
        (void)dos::RemoveEnvironment(m_toDescriptor ? "PGPPASSFD" : "PGPPASS");
    m_installed = false;
    (void)m_pipe.Close();
    m_entry.Wipe();
}

}  // namespace pgpkw::launcher
