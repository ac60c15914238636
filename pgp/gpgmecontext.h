// GPGME for kwpgp: its one-time set-up, owners for its contexts, data and
// keys, and a context made as every operation needs it.
#pragma once

#include "passphrase.h"

#include <gpgme.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <type_traits>
#include <vector>

namespace pgpkw::kwpgp {

struct ContextRelease {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
struct DataRelease {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
struct KeyRelease {
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};
using Context = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, ContextRelease>;
using Data = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, DataRelease>;
using Key = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, KeyRelease>;

// Checks GPGME's version and that GnuPG's OpenPGP engine is there.
bool InitGpgme(std::string& error);

// An OpenPGP context that works offline (no key is looked up on the
// network), asks `passphrase` through the loopback callback when GnuPG needs
// one (none: it refuses), and armours its output.
Context MakeContext(Passphrase* passphrase, std::string& error);

// GPGME moves data between GnuPG and a data object in pieces of 4 KiB by
// default, a read or write and a poll each. GPGME 1.18 formats the whole
// piece it is about to write for its debug trace, tracing or not, and a
// piece that the pipe (64 KiB) does not take at once is formatted again, the
// rest of it, at each partial write: pieces of 1 MiB cost twice the CPU of
// pieces of 16 KiB, which a pipe takes whole and which need a quarter of the
// calls of 4 KiB ones. Set before the data is used.
inline constexpr std::size_t kEnginePieceSize = 16 * 1024;
gpgme_error_t UseLargePieces(gpgme_data_t data);

// Data that reads or writes a descriptor through callbacks of kwpgp's own,
// in large pieces, and keeps the errno of a failed read or write: GPGME's
// own descriptor data lets it be told from GnuPG's failures only by its error
// code. Neither moved nor copied, as GPGME holds its address.
class DescriptorData {
public:
    DescriptorData() = default;
    DescriptorData(const DescriptorData&) = delete;
    DescriptorData& operator=(const DescriptorData&) = delete;
    bool Open(int descriptor, std::string& error);
    gpgme_data_t Get() const { return m_data.get(); }
    // The errno of the first failed read or write; 0 when none failed.
    int Failure() const { return m_failure; }

    // Reads up to `size` bytes more of the descriptor ahead, which GnuPG then
    // reads first: the number read, 0 at the end, -1 when the read failed.
    ssize_t ReadAhead(std::size_t size);
    std::string_view ReadSoFar() const { return m_ahead; }
    // Up to `size` of the last bytes of the descriptor's file, of those only
    // the ones beyond what was read ahead; read in place, where the file ends
    // now, and not given to GnuPG. None when it is no regular file.
    std::optional<std::string> Tail(std::size_t size) const;

    // `watcher` sees every byte that is read from the descriptor, once, in
    // order.
    void Watch(std::function<void(std::string_view)> watcher) { m_watcher = std::move(watcher); }

private:
    static ssize_t Read(void* hook, void* buffer, std::size_t size);
    static ssize_t Write(void* hook, const void* buffer, std::size_t size);

    ssize_t ReadDescriptor(void* buffer, std::size_t size);

    int m_descriptor = -1;
    int m_failure = 0;
    std::string m_ahead;
    std::size_t m_aheadGiven = 0;
    std::function<void(std::string_view)> m_watcher;
    Data m_data;
};

// Data that reads `bytes` in place (they must outlive it); empty data that
// collects in memory.
Data MemoryData(std::string_view bytes, std::string& error);
Data EmptyData(std::string& error);

// The one key on the ring that `fingerprint` names; none when there is none
// or more than one (listed twice under one fingerprint counts as one). As
// gpgme_get_key has it, but on `keys` itself: gpgme_get_key makes a context
// of its own, and GPGME runs `gpg --version` once more for it.
Key OnlyKeyFor(gpgme_ctx_t keys, const char* fingerprint);

// The keys on the ring that any of `names` (fingerprints or key IDs) names,
// in one listing: one gpg run for all of them. A name that names no key adds
// nothing, an empty one is passed over; a key that several name is listed
// once.
gpgme_error_t ListKeys(gpgme_ctx_t keys, const std::vector<std::string>& names, std::vector<Key>& listed);
// ListKeys in two steps: the gpg run starts, and GnuPG lists while the
// caller does other work (the keys wait in the pipes), until they are
// collected. Nothing starts for no names at all; `started` says whether it did.
gpgme_error_t StartListing(gpgme_ctx_t keys, const std::vector<std::string>& names, bool& started);
gpgme_error_t CollectListing(gpgme_ctx_t keys, std::vector<Key>& listed);

// What a memory data object collected, taken out of it; wiped when it goes,
// as it may be plain text.
class CollectedBytes {
public:
    explicit CollectedBytes(Data data);
    CollectedBytes(const CollectedBytes&) = delete;
    CollectedBytes& operator=(const CollectedBytes&) = delete;
    ~CollectedBytes();
    std::string_view View() const { return {m_bytes, m_size}; }

private:
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
};

// GPGME's and GnuPG's words for an error.
std::string ErrorText(gpgme_error_t error);

}  // namespace pgpkw::kwpgp
