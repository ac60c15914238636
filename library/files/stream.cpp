// StreamFile: a buffered stream bound to its path, over a descriptor of its own.
//
// Every stream is a glibc cookie stream over a descriptor opened here, so that
// two things of the DOS run time survive on POSIX:
// - text modes (no "b"): a line feed written is stored as CR LF; CR LF read is
//   delivered as LF alone, and a Ctrl-Z byte ends the data. Positions are
//   those of the bytes on disk;
// - the buffer is the size the user chose, 512 bytes by default as on DOS
//   (glibc would pick its own size for a buffer it allocates itself).
// Descriptors are close-on-exec, so the launcher never inherits one.
#include "files/fileio.h"
#include "files/fileerror.h"
#include "files/stream.h"
#include "files/tempfile.h"
#include "dos/paths.h"
#include "posix/io.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/types.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kCtrlZ = 0x1A;

struct OpenMode {
    int flags;
    const char* streamMode;  // what the cookie stream itself is told
    bool text;
};

// "r", "w" or "a", then any of "+", "b" and "t". False for anything else.
bool ParseMode(const char* mode, OpenMode& parsed)
{
    bool update = std::strchr(mode, '+') != nullptr;
    parsed.text = std::strchr(mode, 'b') == nullptr;
    switch (mode[0]) {
    case 'r':
        parsed.flags = update ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        parsed.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        parsed.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return false;
    }
    parsed.flags |= O_CLOEXEC;
    parsed.streamMode = update ? "r+" : mode[0] == 'r' ? "r" : "w";
    return true;
}

struct StreamCookie {
    int fd;
    bool text;
    bool endOfData = false;  // a Ctrl-Z has been read
    int lookahead = -1;      // the byte read behind a CR to see whether it was LF
    std::unique_ptr<char[]> buffer;
};

// Reads and translates in place: CR LF becomes LF, Ctrl-Z ends the data.
ssize_t ReadText(StreamCookie& cookie, char* buffer, std::size_t size)
{
    if (cookie.endOfData || size == 0)
        return 0;
    std::size_t got = 0;
    if (cookie.lookahead >= 0) {
        buffer[got++] = static_cast<char>(cookie.lookahead);
        cookie.lookahead = -1;
    }
    ssize_t count = posix::ReadOnce(cookie.fd, buffer + got, size - got);
    if (count < 0 && got == 0)
        return -1;
    if (count > 0)
        got += static_cast<std::size_t>(count);

    std::size_t out = 0;
    for (std::size_t i = 0; i < got; ++i) {
        char byte = buffer[i];
        if (byte == kCtrlZ) {
            cookie.endOfData = true;
            break;
        }
        if (byte == '\r') {
            if (i + 1 < got) {
                if (buffer[i + 1] == '\n')
                    continue;  // the LF follows
            } else {
                char next;
                if (posix::ReadOnce(cookie.fd, &next, 1) == 1) {
                    if (next == '\n')
                        byte = '\n';
                    else
                        cookie.lookahead = static_cast<unsigned char>(next);
                }
            }
        }
        buffer[out++] = byte;
    }
    return static_cast<ssize_t>(out);
}

ssize_t WriteText(const StreamCookie& cookie, const char* data, std::size_t size)
{
    char chunk[1024];
    std::size_t used = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            chunk[used++] = '\r';
        chunk[used++] = data[i];
        if (used >= sizeof chunk - 1) {
            if (!posix::WriteAll(cookie.fd, chunk, used))
                return -1;
            used = 0;
        }
    }
    if (!posix::WriteAll(cookie.fd, chunk, used))
        return -1;
    return static_cast<ssize_t>(size);
}

ssize_t CookieRead(void* opaque, char* buffer, std::size_t size)
{
    auto& cookie = *static_cast<StreamCookie*>(opaque);
    if (cookie.text)
        return ReadText(cookie, buffer, size);
    return posix::ReadOnce(cookie.fd, buffer, size);
}

ssize_t CookieWrite(void* opaque, const char* data, std::size_t size)
{
    auto& cookie = *static_cast<StreamCookie*>(opaque);
    if (cookie.text)
        return WriteText(cookie, data, size);
    return posix::WriteAll(cookie.fd, data, size) ? static_cast<ssize_t>(size) : -1;
}

int CookieSeek(void* opaque, off64_t* offset, int whence)
{
    auto& cookie = *static_cast<StreamCookie*>(opaque);
    if (whence == SEEK_CUR && *offset == 0) {
        // A position query (ftell asks this way): nothing moves, so the end
        // of the data at a Ctrl-Z and the byte read ahead stay.
        off64_t position = ::lseek64(cookie.fd, 0, SEEK_CUR);
        if (position < 0)
            return -1;
        *offset = cookie.lookahead >= 0 ? position - 1 : position;
        return 0;
    }
    off64_t target = *offset;
    if (whence == SEEK_CUR && cookie.lookahead >= 0)
        --target;  // the descriptor stands one byte ahead
    off64_t position = ::lseek64(cookie.fd, target, whence);
    if (position < 0)
        return -1;
    *offset = position;
    cookie.lookahead = -1;
    cookie.endOfData = false;
    return 0;
}

int CookieClose(void* opaque)
{
    std::unique_ptr<StreamCookie> cookie(static_cast<StreamCookie*>(opaque));
    return ::close(cookie->fd);
}

// The stream and its descriptor, or null with errno set. `opener` opens the
// file with the given flags.
template <typename Opener>
std::FILE* OpenFileStream(const char* mode, unsigned bufferSize, int& descriptor, Opener opener)
{
    OpenMode parsed;
    if (!ParseMode(mode, parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    std::unique_ptr<StreamCookie> cookie(new (std::nothrow) StreamCookie{});
    if (cookie != nullptr && bufferSize > 0)
        cookie->buffer.reset(new (std::nothrow) char[bufferSize]);
    if (cookie == nullptr || (bufferSize > 0 && cookie->buffer == nullptr)) {
        errno = ENOMEM;
        return nullptr;
    }
    cookie->text = parsed.text;
    cookie->fd = opener(parsed.flags);
    if (cookie->fd < 0)
        return nullptr;

    cookie_io_functions_t functions{CookieRead, CookieWrite, CookieSeek, CookieClose};
    std::FILE* stream = ::fopencookie(cookie.get(), parsed.streamMode, functions);
    if (stream == nullptr) {
        int error = errno;
        ::close(cookie->fd);
        errno = error;
        return nullptr;
    }
    descriptor = cookie->fd;
    StreamCookie* owned = cookie.release();  // the stream closes it now
    if (bufferSize > 0)
        std::setvbuf(stream, owned->buffer.get(), _IOFBF, bufferSize);
    else
        std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

}  // namespace

StreamFile::~StreamFile()
{
    CloseStream(*this);
}

StreamFile& OpenStream(StreamFile& file, const char* path, const char* mode, unsigned bufferSize, HWND owner)
{
    CloseStream(file);
    lstrcpyn(file.path, path, static_cast<int>(sizeof file.path));
    file.stream =
        OpenFileStream(mode, bufferSize, file.descriptor, [path](int flags) { return OpenNoWait(path, flags); });
    if (file.stream == nullptr)
        WarnFileError(owner, file.path, errno);
    return file;
}

StreamFile& OpenTempStream(StreamFile& file, const char* path, const char* mode, unsigned bufferSize, HWND owner)
{
    CloseStream(file);
    lstrcpyn(file.path, path, static_cast<int>(sizeof file.path));
    file.stream =
        OpenFileStream(mode, bufferSize, file.descriptor, [path](int flags) { return OpenTempFile(path, flags); });
    if (file.stream == nullptr)
        WarnFileError(owner, file.path, errno);
    return file;
}

void CloseStream(StreamFile& file)
{
    if (file.stream == nullptr)
        return;
    std::fclose(file.stream);
    file.stream = nullptr;
    file.descriptor = -1;
}

int StreamPrintf(StreamFile& file, const char* format, ...)
{
    if (file.stream == nullptr)
        return -1;
    va_list values;
    va_start(values, format);
    int count = std::vfprintf(file.stream, format, values);
    va_end(values);
    return count;
}

bool StreamFailed(const StreamFile& file)
{
    return file.stream == nullptr || std::ferror(file.stream) != 0;
}

bool StreamAtEnd(const StreamFile& file)
{
    return file.stream == nullptr || std::feof(file.stream) != 0;
}

dos::Result<off_t> StreamFileLength(const StreamFile& file)
{
    struct stat status;
    if (file.descriptor < 0)
        return dos::Error{EBADF};
    if (::fstat(file.descriptor, &status) != 0)
        return dos::Error{errno};
    return status.st_size;
}

dos::Result<off_t> StreamPosition(const StreamFile& file)
{
    if (file.stream == nullptr)
        return dos::Error{EBADF};
    off_t position = ftello(file.stream);
    if (position < 0)
        return dos::Error{errno};
    return position;
}

dos::Result<void> SeekStream(StreamFile& file, off_t offset, int whence)
{
    if (file.stream == nullptr)
        return dos::Error{EBADF};
    if (fseeko(file.stream, offset, whence) != 0)
        return dos::Error{errno};
    return {};
}

}  // namespace pgpkw
