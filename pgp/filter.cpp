// -f: decrypt or verify standard input. The plain text is collected in
// memory and reaches standard output only when the whole message checked
// out: GnuPG learns of altered ciphertext only at its end, and nothing of a
// message that failed may look like its text.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "signatures.h"
#include "unsignedtext.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

constexpr char kArmourStart[] = "-----BEGIN PGP ";
constexpr char kClearSignedStart[] = "-----BEGIN PGP SIGNED MESSAGE-----";

bool ReadAll(int descriptor, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// Whether the first armour line of the input opens a clear-signed message,
// which only needs verifying.
bool ClearSigned(std::string_view input)
{
    for (std::size_t at = 0; at < input.size();) {
        std::string_view line = input.substr(at);
        if (line.starts_with(kArmourStart))
            return line.starts_with(kClearSignedStart);
        std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return false;
}

// GnuPG says PLAINTEXT for the literal data it writes out. A message that
// holds none (a signature alone, whose data GnuPG then asks for and does not
// get) decrypts without an error through GPGME, and nothing comes of it.
gpgme_error_t NoteText(void* hook, const char* keyword, const char* /*arguments*/)
{
    if (keyword != nullptr && std::strcmp(keyword, "PLAINTEXT") == 0)
        *static_cast<bool*>(hook) = true;
    return 0;
}

std::string DecryptionFailure(gpgme_error_t error, const Passphrase& passphrase)
{
    if (passphrase.outcome == Passphrase::Outcome::Refused || gpg_err_code(error) == GPG_ERR_BAD_PASSPHRASE)
        return "decryption failed: bad pass phrase";
    if (passphrase.outcome == Passphrase::Outcome::Missing)
        return "decryption failed: no pass phrase was given";
    switch (gpg_err_code(error)) {
    case GPG_ERR_NO_SECKEY:
        return "decryption failed: no secret key for this message on the key ring";
    case GPG_ERR_DECRYPT_FAILED:
    case GPG_ERR_NO_DATA:  // encrypted, but nothing readable came of it
    case GPG_ERR_BAD_DATA:
    case GPG_ERR_CHECKSUM:
    case GPG_ERR_INV_PACKET:
        return "decryption failed: damaged or altered message (" + ErrorText(error) + ")";
    default:
        return "decryption failed: " + ErrorText(error);
    }
}

// Writes the plain text, then says the verdicts; a failed write gives no
// verdict, so the short output is never taken for the message.
int Deliver(Data plain, gpgme_verify_result_t signatures, gpgme_ctx_t keys, std::string_view input)
{
    CollectedBytes text(std::move(plain));
    if (!WriteAll(STDOUT_FILENO, text.View())) {
        SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
        return kExitFailure;
    }
    UnsignedText outside;
    outside.Feed(input);
    std::optional<Verdict> worst = ReportSignatures(signatures, keys, outside.Bytes());
    return worst ? ExitStatusFor(*worst) : kExitSuccess;
}

int Verify(std::string_view input, gpgme_ctx_t context, gpgme_ctx_t keys)
{
    std::string error;
    Data signedText = MemoryData(input, error);
    Data plain = signedText ? EmptyData(error) : nullptr;
    if (!plain) {
        SayFailure(error);
        return kExitFailure;
    }
    gpgme_error_t failed = gpgme_op_verify(context, signedText.get(), nullptr, plain.get());
    if (failed && gpg_err_code(failed) != GPG_ERR_NO_DATA) {
        SayFailure("cannot check the signature: " + ErrorText(failed));
        return kExitFailure;
    }
    gpgme_verify_result_t result = failed ? nullptr : gpgme_op_verify_result(context);
    if (result == nullptr || result->signatures == nullptr) {
        SayFailure("no encrypted or signed PGP message found in the input");
        return kExitFailure;
    }
    return Deliver(std::move(plain), result, keys, input);
}

}  // namespace

int Filter(Passphrase& passphrase)
{
    std::string input;
    if (!ReadAll(STDIN_FILENO, input)) {
        SayFailure(std::string("cannot read the input: ") + std::strerror(errno));
        return kExitFailure;
    }
    std::string error;
    Context context = MakeContext(&passphrase, error);
    Context keys = context ? MakeContext(nullptr, error) : nullptr;
    if (!keys) {
        SayFailure(error);
        return kExitFailure;
    }
    if (ClearSigned(input))
        return Verify(input, context.get(), keys.get());

    Data cipher = MemoryData(input, error);
    Data plain = cipher ? EmptyData(error) : nullptr;
    if (!plain) {
        SayFailure(error);
        return kExitFailure;
    }
    bool textSeen = false;
    gpgme_set_status_cb(context.get(), NoteText, &textSeen);
    gpgme_error_t failed = gpgme_set_ctx_flag(context.get(), "full-status", "1");
    if (failed) {
        SayFailure("cannot set up GPGME: " + ErrorText(failed));
        return kExitFailure;
    }
    failed = gpgme_op_decrypt_verify(context.get(), cipher.get(), plain.get());
    gpgme_decrypt_result_t decrypted = gpgme_op_decrypt_result(context.get());
    bool encrypted = decrypted != nullptr && decrypted->recipients != nullptr;
    if (gpg_err_code(failed) == GPG_ERR_NO_DATA && !encrypted) {
        // Not encrypted: a signed message, or no PGP message at all.
        return Verify(input, context.get(), keys.get());
    }
    if (failed) {
        SayFailure(DecryptionFailure(failed, passphrase));
        return kExitFailure;
    }
    if (!textSeen) {
        SayFailure("decryption failed: the message holds no text");
        return kExitFailure;
    }
    return Deliver(std::move(plain), gpgme_op_verify_result(context.get()), keys.get(), input);
}

}  // namespace pgpkw::kwpgp
