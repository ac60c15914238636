// -f: decrypt or verify standard input, in one gpg run: GnuPG's decryption
// also checks a message that is only signed, and then says that it found
// nothing to decrypt. The input streams to GnuPG as it is read; the plain
// text waits in a PlainOutput until the whole message checked out.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "plainoutput.h"
#include "signatures.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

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

// Fails the run: the text written so far is taken back.
int Fail(PlainOutput& plain, const std::string& why)
{
    SayFailure(why);
    std::string error;
    if (!plain.Withdraw(error))
        SayFailure(error);
    return kExitFailure;
}

// Delivers the plain text, then says the verdicts; a failed write gives no
// verdict, so the short output is never taken for the message.
int Deliver(PlainOutput& plain, gpgme_verify_result_t signatures, gpgme_ctx_t keys)
{
    std::string error;
    if (!plain.Deliver(error)) {
        SayFailure(error);
        return kExitFailure;
    }
    std::optional<Verdict> worst = ReportSignatures(signatures, keys);
    return worst ? ExitStatusFor(*worst) : kExitSuccess;
}

}  // namespace

int Filter(Passphrase& passphrase)
{
    std::string error;
    Context context = MakeContext(&passphrase, error);
    Context keys = context ? MakeContext(nullptr, error) : nullptr;
    DescriptorData input;
    PlainOutput plain;
    if (!keys || !input.Open(STDIN_FILENO, error) || !plain.Open(error)) {
        SayFailure(error);
        return kExitFailure;
    }
    bool textSeen = false;
    gpgme_set_status_cb(context.get(), NoteText, &textSeen);
    gpgme_error_t failed = gpgme_set_ctx_flag(context.get(), "full-status", "1");
    if (failed)
        return Fail(plain, "cannot set up GPGME: " + ErrorText(failed));

    failed = gpgme_op_decrypt_verify(context.get(), input.Get(), plain.Target());
    if (input.Failure() != 0)
        return Fail(plain, std::string("cannot read the input: ") + std::strerror(input.Failure()));
    if (plain.WriteFailure() != 0)
        return Fail(plain, std::string("cannot write the output: ") + std::strerror(plain.WriteFailure()));
    gpgme_decrypt_result_t decrypted = gpgme_op_decrypt_result(context.get());
    bool encrypted = decrypted != nullptr && decrypted->recipients != nullptr;
    gpgme_verify_result_t signatures = gpgme_op_verify_result(context.get());
    if (gpg_err_code(failed) == GPG_ERR_NO_DATA && !encrypted) {
        // Not encrypted: a signed message, or no PGP message at all.
        if (signatures == nullptr || signatures->signatures == nullptr)
            return Fail(plain, "no encrypted or signed PGP message found in the input");
        return Deliver(plain, signatures, keys.get());
    }
    if (failed)
        return Fail(plain, DecryptionFailure(failed, passphrase));
    if (!textSeen)
        return Fail(plain, "decryption failed: the message holds no text");
    return Deliver(plain, signatures, keys.get());
}

}  // namespace pgpkw::kwpgp
