// -f: decrypt or verify standard input, in one gpg run. A message that is
// only signed, as its first bytes tell, is verified; any other is decrypted,
// and GnuPG's decryption also checks a message that turns out to be only
// signed, and then says that it found nothing to decrypt. The input streams
// to GnuPG as it is read; the plain text waits in a PlainOutput until the
// whole message checked out.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messagekind.h"
#include "messages.h"
#include "operations.h"
#include "plainoutput.h"
#include "signatures.h"
#include "signingkeyids.h"
#include "statuslisting.h"
#include "unsignedtext.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// How much of the input is read ahead, at most, to tell what it holds: the
// text in front of the message's armour line, a mail's header, is seldom
// long. Input that does not tell by then is decrypted.
constexpr std::size_t kLookAheadPiece = 64 * 1024;
constexpr std::size_t kLookAheadLimit = 1024 * 1024;
// How much of the end of an input file is read in place for the signature
// block of a clear-signed message: thirty-two RSA signatures of 4,096 bits
// take 23 KB of armour.
constexpr std::size_t kTailForSignatures = 64 * 1024;

// What a decryption's status lines tell on the way.
struct DecryptionStatus {
    // GnuPG says PLAINTEXT for the literal data it writes out. A message
    // that holds none (a signature alone, whose data GnuPG then asks for and
    // does not get) decrypts without an error through GPGME, and nothing
    // comes of it.
    bool textSeen = false;
    StatusListing signers;
};

gpgme_error_t NoteStatus(void* hook, const char* keyword, const char* arguments)
{
    auto* status = static_cast<DecryptionStatus*>(hook);
    if (keyword != nullptr && std::strcmp(keyword, "PLAINTEXT") == 0)
        status->textSeen = true;
    status->signers.Note(keyword, arguments);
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
int Deliver(PlainOutput& plain, gpgme_verify_result_t signatures, gpgme_ctx_t keys, std::size_t unsignedBytes,
            AdvanceListing* ahead = nullptr)
{
    std::string error;
    if (!plain.Deliver(error)) {
        SayFailure(error);
        return kExitFailure;
    }
    std::optional<Verdict> worst = ReportSignatures(signatures, keys, unsignedBytes, ahead);
    return worst ? ExitStatusFor(*worst) : kExitSuccess;
}

// A verification's end (`failed`: its error), or a decryption's that found
// nothing encrypted: a signed message, or no PGP message at all.
int Verified(PlainOutput& plain, gpgme_error_t failed, gpgme_ctx_t context, gpgme_ctx_t keys, std::size_t unsignedBytes,
             AdvanceListing* ahead = nullptr)
{
    if (failed && gpg_err_code(failed) != GPG_ERR_NO_DATA)
        return Fail(plain, "cannot check the signature: " + ErrorText(failed));
    gpgme_verify_result_t signatures = failed ? nullptr : gpgme_op_verify_result(context);
    if (signatures == nullptr || signatures->signatures == nullptr)
        return Fail(plain, "no encrypted or signed PGP message found in the input");
    return Deliver(plain, signatures, keys, unsignedBytes, ahead);
}

// Reads the input's first bytes, until they tell its kind.
MessageKind LookAhead(DescriptorData& input)
{
    MessageKind kind = MessageKind::NeedsMore;
    while (kind == MessageKind::NeedsMore) {
        ssize_t got = input.ReadAhead(kLookAheadPiece);
        if (got < 0)
            return MessageKind::Unknown;
        kind = KindOfMessage(input.ReadSoFar(), got == 0 || input.ReadSoFar().size() >= kLookAheadLimit);
    }
    return kind;
}

// The signers' keys listed beside GnuPG's check of a clear-signed message
// in an input file (as the launcher gives it), as far as the signature
// blocks that its read-ahead or its end hold name them. Input through a pipe
// is not: what a read ahead of it gets depends on how fast it is written, and
// the number of gpg runs would too.
std::unique_ptr<AdvanceListing> ListSignersAhead(const DescriptorData& input)
{
    std::optional<std::string> tail = input.Tail(kTailForSignatures);
    if (!tail)
        return nullptr;
    return std::make_unique<AdvanceListing>(SigningKeyIds(std::string(input.ReadSoFar()) + *tail, kMostSignatures));
}

// Verifies, with the signers' keys listed beside as far as ListSignersAhead
// can: the check's gpg starts first, as it takes the longer.
gpgme_error_t VerifyBesideListing(gpgme_ctx_t context, DescriptorData& input, gpgme_data_t plain,
                                  std::unique_ptr<AdvanceListing>& ahead)
{
    gpgme_error_t failed = gpgme_op_verify_start(context, input.Get(), nullptr, plain);
    if (failed)
        return failed;
    ahead = ListSignersAhead(input);
    if (gpgme_wait(context, &failed, 1) == nullptr && !failed)
        failed = gpg_error(GPG_ERR_GENERAL);
    return failed;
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
    DecryptionStatus status;
    gpgme_set_status_cb(context.get(), NoteStatus, &status);
    gpgme_error_t failed = gpgme_set_ctx_flag(context.get(), "full-status", "1");
    if (failed)
        return Fail(plain, "cannot set up GPGME: " + ErrorText(failed));

    // Text outside the PGP blocks is counted as it streams past to GnuPG,
    // which reads its input to the end.
    UnsignedText outside;
    input.Watch([&outside](std::string_view bytes) { outside.Feed(bytes); });
    MessageKind kind = LookAhead(input);
    std::unique_ptr<AdvanceListing> ahead;
    if (kind == MessageKind::Signed)
        failed = VerifyBesideListing(context.get(), input, plain.Target(), ahead);
    else if (input.Failure() == 0)
        failed = gpgme_op_decrypt_verify(context.get(), input.Get(), plain.Target());
    if (input.Failure() != 0)
        return Fail(plain, std::string("cannot read the input: ") + std::strerror(input.Failure()));
    if (plain.WriteFailure() != 0)
        return Fail(plain, std::string("cannot write the output: ") + std::strerror(plain.WriteFailure()));
    if (kind == MessageKind::Signed)
        return Verified(plain, failed, context.get(), keys.get(), outside.Bytes(), ahead.get());
    gpgme_decrypt_result_t decrypted = gpgme_op_decrypt_result(context.get());
    bool encrypted = decrypted != nullptr && decrypted->recipients != nullptr;
    if (gpg_err_code(failed) == GPG_ERR_NO_DATA && !encrypted)
        return Verified(plain, 0, context.get(), keys.get(), outside.Bytes());
    if (failed)
        return Fail(plain, DecryptionFailure(failed, passphrase));
    if (!status.textSeen)
        return Fail(plain, "decryption failed: the message holds no text");
    return Deliver(plain, gpgme_op_verify_result(context.get()), keys.get(), outside.Bytes(), status.signers.Started());
}

}  // namespace pgpkw::kwpgp
