// GPGME's set-up, its data and contexts, and the pass-phrase callback.
#include "gpgmecontext.h"

#include "messages.h"
#include "posix/io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// GnuPG asks again after a wrong pass phrase; the answer is then to stop, as
// PGP 2 in batch mode did not ask twice.
gpgme_error_t GivePassphrase(void* hook, const char* /*userIdHint*/, const char* /*info*/, int previousWasBad,
                             int descriptor)
{
    auto* passphrase = static_cast<Passphrase*>(hook);
    // Contexts made without a Passphrase carry this callback as well, so a request for a pass
    // phrase there ends in an error.
    if (passphrase == nullptr)
        return gpg_error(GPG_ERR_NO_PASSPHRASE);
    // A repeat request overwrites the Given of the first answer with Refused, which is how
    // DecryptionFailure tells a wrong pass phrase from other failures.
    if (previousWasBad) {
        passphrase->outcome = Passphrase::Outcome::Refused;
        return gpg_error(GPG_ERR_BAD_PASSPHRASE);
    }
    if (!passphrase->Present()) {
        passphrase->outcome = Passphrase::Outcome::Missing;
        return gpg_error(GPG_ERR_NO_PASSPHRASE);
    }
    std::string_view text = passphrase->Text();
    // GnuPG reads the pass phrase as one line, so the newline ends the answer; it is not sent when
    // writing the text failed.
    if (gpgme_io_writen(descriptor, text.data(), text.size()) != 0 || gpgme_io_writen(descriptor, "\n", 1) != 0)
        return gpg_error_from_syserror();
    passphrase->outcome = Passphrase::Outcome::Given;
    return 0;
}

}  // namespace

gpgme_error_t UseLargePieces(gpgme_data_t data)
{
    // The flag takes its value as text, here "16384", which is formatted once and kept for later
    // calls.
    static const std::string size = std::to_string(kEnginePieceSize);
    return gpgme_data_set_flag(data, "io-buffer-size", size.c_str());
}

bool InitGpgme(std::string& error)
{
    // GPGME would ask gpgconf where the programs are, and then run every
    // engine it knows (gpgsm among them) to learn its version: five
    // processes before the first operation. kwpgp speaks OpenPGP only, with
    // the gpg that stands on PATH.
    (void)gpgme_set_global_flag("disable-gpgconf", "1");
    // This call also initialises GPGME, so it comes before any context or data is made, and the
    // global flag has to be set ahead of it.
    if (gpgme_check_version(nullptr) == nullptr) {
        error = "GPGME is too old";
        return false;
    }
    if (gpgme_error_t failed = gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP)) {
        error = "GnuPG cannot be used: " + ErrorText(failed);
        return false;
    }
    return true;
}

Context MakeContext(Passphrase* passphrase, std::string& error)
{
    gpgme_ctx_t made = nullptr;
    if (gpgme_error_t failed = gpgme_new(&made)) {
        error = "cannot start GPGME: " + ErrorText(failed);
        return nullptr;
    }
    // Owned from here on, so the error returns below release the context.
    Context context(made);
    gpgme_error_t failed = gpgme_set_protocol(made, GPGME_PROTOCOL_OpenPGP);
    // In loopback mode GnuPG asks through the callback set below instead of starting a pinentry.
    if (!failed)
        failed = gpgme_set_pinentry_mode(made, GPGME_PINENTRY_MODE_LOOPBACK);
    if (failed) {
        error = "cannot set up GPGME: " + ErrorText(failed);
        return nullptr;
    }
    gpgme_set_offline(made, 1);
    gpgme_set_armor(made, 1);
    // The context keeps the bare pointer, so the Passphrase must outlive every operation on it.
    gpgme_set_passphrase_cb(made, GivePassphrase, passphrase);
    return context;
}

namespace {

// The data that a gpgme_data_new call made (`failed`: its result), set to
// large pieces; none, with `error` said for `what`, when either failed.
Data LargePiecesData(gpgme_error_t failed, gpgme_data_t made, const char* what, std::string& error)
{
    // Taken over before `failed` is looked at: data that was made but refused the flag is released
    // on return, and a null pointer is simply not released.
    Data data(made);
    if (!failed)
        failed = UseLargePieces(made);
    if (failed) {
        error = std::string("cannot hold the ") + what + ": " + ErrorText(failed);
        return nullptr;
    }
    return data;
}

}  // namespace

Data MemoryData(std::string_view bytes, std::string& error)
{
    gpgme_data_t made = nullptr;
    gpgme_error_t failed = gpgme_data_new_from_mem(&made, bytes.data(), bytes.size(), 0);
    return LargePiecesData(failed, made, "input", error);
}

Data EmptyData(std::string& error)
{
    gpgme_data_t made = nullptr;
    gpgme_error_t failed = gpgme_data_new(&made);
    return LargePiecesData(failed, made, "output", error);
}

bool DescriptorData::Open(int descriptor, std::string& error)
{
    // GPGME keeps the address of this table, hence static. With no seek callback the data can only
    // be passed through once, and with no release callback the descriptor stays open and remains
    // the caller's.
    static gpgme_data_cbs callbacks{Read, Write, nullptr, nullptr};
    m_descriptor = descriptor;
    gpgme_data_t made = nullptr;
    gpgme_error_t failed = gpgme_data_new_from_cbs(&made, &callbacks, this);
    m_data = LargePiecesData(failed, made, "data", error);
    return m_data != nullptr;
}

ssize_t DescriptorData::ReadDescriptor(void* buffer, std::size_t size)
{
    ssize_t got = posix::ReadOnce(m_descriptor, buffer, size);
    if (got < 0 && m_failure == 0)
        m_failure = errno;
    // ReadAhead and Read both come through here, so the watcher gets bytes as they leave the
    // descriptor and not again when Read hands out what was read ahead. A watcher set after the
    // first read misses what came before.
    if (got > 0 && m_watcher)
        m_watcher({static_cast<const char*>(buffer), static_cast<std::size_t>(got)});
    return got;
}

ssize_t DescriptorData::ReadAhead(std::size_t size)
{
    // The buffer grows by the full request and is then cut to what arrived: with 65536 bytes held
    // and 1000 read it ends at 66536. At the end of input or on an error it returns to its old
    // length. Growing may move the bytes, so an earlier ReadSoFar view must not be used
    // afterwards.
    std::size_t had = m_ahead.size();
    m_ahead.resize(had + size);
    ssize_t got = ReadDescriptor(m_ahead.data() + had, size);
    m_ahead.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return got;
}

std::optional<std::string> DescriptorData::Tail(std::size_t size) const
{
    struct stat status {};
    // Seeking by 0 only asks for the position; on a pipe it fails, which gives none.
    off_t at = ::lseek(m_descriptor, 0, SEEK_CUR);
    if (at < 0 || ::fstat(m_descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Everything was read already: an empty string, which callers can tell from the none of an
    // unsuitable descriptor.
    if (status.st_size <= at)
        return std::string();
    // With the position at 65536 and a size of 65536, a file of 200000 bytes is read from 134464,
    // while one of 100000 is read from 65536, giving 34464 bytes and no overlap with what was
    // read.
    off_t from = std::max<off_t>(at, status.st_size - static_cast<off_t>(size));
    std::string tail(static_cast<std::size_t>(status.st_size - from), '\0');
    ssize_t got = posix::ReadAllAt(m_descriptor, tail.data(), tail.size(), from);
    tail.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return tail;
}

ssize_t DescriptorData::Read(void* hook, void* buffer, std::size_t size)
{
    auto* data = static_cast<DescriptorData*>(hook);
    // Bytes read ahead go first, and a request is not topped up from the descriptor: 40000 of them
    // leave as 16384, 16384 and 7232 for requests of 16384. A short count is allowed, while 0
    // would mean the end of the data.
    if (data->m_aheadGiven < data->m_ahead.size()) {
        std::size_t given = std::min(size, data->m_ahead.size() - data->m_aheadGiven);
        std::memcpy(buffer, data->m_ahead.data() + data->m_aheadGiven, given);
        data->m_aheadGiven += given;
        return static_cast<ssize_t>(given);
    }
    return data->ReadDescriptor(buffer, size);
}

ssize_t DescriptorData::Write(void* hook, const void* buffer, std::size_t size)
{
    auto* data = static_cast<DescriptorData*>(hook);
    // Cleared so that an old value is not taken for this failure's cause; a failure that sets no
    // errno is recorded as EIO. GPGME takes the callback's error from errno, so it is set again
    // before returning.
    errno = 0;
    if (!WriteAll(data->m_descriptor, {static_cast<const char*>(buffer), size})) {
        if (data->m_failure == 0)
            data->m_failure = errno != 0 ? errno : EIO;
        errno = data->m_failure;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

Key OnlyKeyFor(gpgme_ctx_t keys, const char* fingerprint)
{
    if (gpgme_op_keylist_start(keys, fingerprint, 0) != 0)
        return nullptr;
    gpgme_key_t listed = nullptr;
    // No match and a failed listing both leave `key` empty, which skips the loop.
    Key key(gpgme_op_keylist_next(keys, &listed) == 0 ? listed : nullptr);
    while (key) {
        // Reset so that `other` can never take over the pointer that `key` already owns.
        listed = nullptr;
        gpgme_error_t failed = gpgme_op_keylist_next(keys, &listed);
        Key other(listed);
        if (gpg_err_code(failed) == GPG_ERR_EOF)
            break;
        // The first subkey in GPGME's list is the primary key, so this compares primary
        // fingerprints. An error, a missing fingerprint or a different one drops the key, which
        // also ends the loop.
        const char* keyFingerprint = key->subkeys != nullptr ? key->subkeys->fpr : nullptr;
        const char* otherFingerprint = other && other->subkeys != nullptr ? other->subkeys->fpr : nullptr;
        if (failed || keyFingerprint == nullptr || otherFingerprint == nullptr ||
            std::strcmp(keyFingerprint, otherFingerprint) != 0)
            key.reset();
    }
    (void)gpgme_op_keylist_end(keys);
    return key;
}

gpgme_error_t StartListing(gpgme_ctx_t keys, const std::vector<std::string>& names, bool& started)
{
    started = false;
    // GnuPG lists the whole ring for no pattern at all, or for an empty one.
    std::vector<const char*> patterns;
    for (const std::string& name : names)
        if (!name.empty())
            patterns.push_back(name.c_str());
    // Names that are all empty count as success with `started` false, and CollectListing is then
    // not to be called.
    if (patterns.empty())
        return 0;
    patterns.push_back(nullptr);
    gpgme_error_t failed = gpgme_op_keylist_ext_start(keys, patterns.data(), 0, 0);
    started = failed == 0;
    return failed;
}

gpgme_error_t CollectListing(gpgme_ctx_t keys, std::vector<Key>& listed)
{
    gpgme_error_t failed = 0;
    // Keys are appended to what `listed` holds, and those read before an error stay in it. The end
    // of the list arrives as GPG_ERR_EOF, which is turned into success below.
    while (!failed) {
        gpgme_key_t key = nullptr;
        failed = gpgme_op_keylist_next(keys, &key);
        if (!failed)
            listed.emplace_back(key);
    }
    (void)gpgme_op_keylist_end(keys);
    return gpg_err_code(failed) == GPG_ERR_EOF ? 0 : failed;
}

gpgme_error_t ListKeys(gpgme_ctx_t keys, const std::vector<std::string>& names, std::vector<Key>& listed)
{
    bool started = false;
    gpgme_error_t failed = StartListing(keys, names, started);
    if (failed || !started)
        return failed;
    return CollectListing(keys, listed);
}

CollectedBytes::CollectedBytes(Data data)
{
    // The call destroys the data object and hands over its buffer, so the owner must let go of it
    // first.
    m_bytes = gpgme_data_release_and_get_mem(data.release(), &m_size);
    if (m_bytes == nullptr)
        m_size = 0;
}

CollectedBytes::~CollectedBytes()
{
    // A plain memset just before the free could be optimised away, explicit_bzero is not.
    if (m_bytes != nullptr) {
        ::explicit_bzero(m_bytes, m_size);
        gpgme_free(m_bytes);
    }
}

std::string ErrorText(gpgme_error_t error)
{
    return gpgme_strerror(error);
}

}  // namespace pgpkw::kwpgp
