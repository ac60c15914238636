// -fea, -fsta and -feas: encrypt, clear-sign, or sign and encrypt standard
// input, armoured, to standard output. The result is collected first and
// written only when the whole operation succeeded.
//
// GnuPG finds the key of each user ID as pgpgpg has it do (a part of the
// user ID without regard to case, a key ID, a fingerprint); a user ID without
// a usable key fails the operation.
//
// Standard input goes to GnuPG directly. So does GnuPG's output when it only
// encrypts: it fails before it writes, for want of a key. A signature is
// made at the end, after the text (a wrong pass phrase shows only then), so
// that output is collected and written only when it is whole.
//
// -fsta signs with the default key, as PGP 2 did: the user IDs that follow
// it name recipients, and a clear-signed message has none.
//
// -sba FILE, -sbat FILE, -sbaf and -sbatf make PGP 2's armoured detached
// signature, as PGP/MIME carries it, with the default key: of a file into
// FILE.asc (or the file that -o names), or of standard input to standard
// output. The signature file is made new, never written through a link or
// over a file that is there, and it is taken away again when signing fails.
#include "commandline.h"
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "sendertext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace pgpkw::kwpgp {

namespace {

// Room for a user ID inside a message line.
constexpr std::size_t kUserIdRoom = 40;

// PGP 2's name for the armoured signature of FILE, when -o names none.
constexpr char kArmourExtension[] = ".asc";

// GnuPG's recipient list: one user ID a line (the command line refuses user
// IDs that hold a line break or begin with '-'). GPGME reads a line that
// begins with "--", after blanks, as a flag of its own ("--file" takes the
// next line for a key file) until a line "--" alone, which opens the list.
std::string RecipientList(const std::vector<std::string>& userIds)
{
    std::string list = "--\n";
    for (const std::string& userId : userIds)
        list += userId + "\n";
    return list;
}

void SayInvalidRecipients(gpgme_ctx_t context)
{
    gpgme_encrypt_result_t result = gpgme_op_encrypt_result(context);
    for (gpgme_invalid_key_t key = result ? result->invalid_recipients : nullptr; key; key = key->next)
        SayFailure("no usable public key for \"" + EscapeSenderText(key->fpr ? key->fpr : "", kUserIdRoom) +
                   "\": " + ErrorText(key->reason));
}

std::string SigningFailure(gpgme_error_t error, const Passphrase& passphrase)
{
    if (passphrase.outcome == Passphrase::Outcome::Refused || gpg_err_code(error) == GPG_ERR_BAD_PASSPHRASE)
        return "signing failed: bad pass phrase";
    if (passphrase.outcome == Passphrase::Outcome::Missing)
        return "signing failed: no pass phrase was given";
    if (gpg_err_code(error) == GPG_ERR_UNUSABLE_SECKEY || gpg_err_code(error) == GPG_ERR_NO_SECKEY)
        return "signing failed: no usable secret key to sign with";
    return "signing failed: " + ErrorText(error);
}

enum class Kind { Encrypt, ClearSign, SignEncrypt };

int Run(Kind kind, const std::vector<std::string>& userIds, Passphrase* passphrase)
{
    std::string error;
    Context context = MakeContext(passphrase, error);
    if (!context) {
        SayFailure(error);
        return kExitFailure;
    }
    const bool collect = kind != Kind::Encrypt;
    gpgme_data_t input = nullptr;
    gpgme_data_t output = nullptr;
    gpgme_error_t failed = gpgme_data_new_from_fd(&input, STDIN_FILENO);
    Data plain(input);
    if (!failed)
        failed = UseLargePieces(input);
    if (!failed)
        failed = collect ? gpgme_data_new(&output) : gpgme_data_new_from_fd(&output, STDOUT_FILENO);
    Data armoured(output);
    if (!failed)
        failed = UseLargePieces(output);
    if (failed) {
        SayFailure("cannot set up the input and output: " + ErrorText(failed));
        return kExitFailure;
    }

    std::string recipients = RecipientList(userIds);
    // Every key counts as valid, as PGP 2 in batch mode and pgpgpg have it.
    const gpgme_encrypt_flags_t flags = GPGME_ENCRYPT_ALWAYS_TRUST;
    switch (kind) {
    case Kind::Encrypt:
        failed = gpgme_op_encrypt_ext(context.get(), nullptr, recipients.c_str(), flags, plain.get(), armoured.get());
        break;
    case Kind::ClearSign:
        gpgme_set_textmode(context.get(), 1);
        failed = gpgme_op_sign(context.get(), plain.get(), armoured.get(), GPGME_SIG_MODE_CLEAR);
        break;
    case Kind::SignEncrypt:
        failed =
            gpgme_op_encrypt_sign_ext(context.get(), nullptr, recipients.c_str(), flags, plain.get(), armoured.get());
        break;
    }
    if (failed) {
        if (kind != Kind::ClearSign)
            SayInvalidRecipients(context.get());
        if (kind == Kind::Encrypt || gpg_err_code(failed) == GPG_ERR_UNUSABLE_PUBKEY)
            SayFailure("encryption failed: " + ErrorText(failed));
        else
            SayFailure(SigningFailure(failed, *passphrase));
        return kExitFailure;
    }
    if (collect) {
        CollectedBytes whole(std::move(armoured));
        if (!WriteAll(STDOUT_FILENO, whole.View())) {
            SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

// A descriptor that is closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return m_descriptor; }
    bool Close()
    {
        int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor < 0 || ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

// The signature file, made new; taken away again unless it was kept.
class NewSignatureFile {
public:
    explicit NewSignatureFile(std::string path)
        : m_path(std::move(path)),
          m_file(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)),
          m_made(m_file.Get() >= 0)
    {
    }
    NewSignatureFile(const NewSignatureFile&) = delete;
    NewSignatureFile& operator=(const NewSignatureFile&) = delete;
    ~NewSignatureFile()
    {
        if (m_made && !m_kept)
            (void)::unlink(m_path.c_str());
    }
    bool Made() const { return m_made; }
    // Writes the signature whole and closes the file; false, with errno,
    // when either failed.
    bool Keep(std::string_view signature)
    {
        bool written = WriteAll(m_file.Get(), signature);
        int writeError = errno;
        bool closed = m_file.Close();
        if (written && !closed)
            writeError = errno;
        m_kept = written && closed;
        errno = writeError;
        return m_kept;
    }

private:
    std::string m_path;
    Descriptor m_file;
    bool m_made;
    bool m_kept = false;
};

}  // namespace

int DetachSign(const CommandLine& command, Passphrase& passphrase)
{
    Descriptor file(command.filter ? -1 : ::open(command.operands.front().c_str(), O_RDONLY | O_CLOEXEC));
    if (!command.filter && file.Get() < 0) {
        SayFileFailure("cannot read", command.operands.front(), std::strerror(errno));
        return kExitFailure;
    }
    std::string signaturePath;
    if (!command.filter)
        signaturePath = command.outputPath.empty() ? command.operands.front() + kArmourExtension : command.outputPath;
    std::optional<NewSignatureFile> signatureFile;
    if (!command.filter) {
        signatureFile.emplace(signaturePath);
        if (!signatureFile->Made()) {
            SayFileFailure("cannot make the signature file", signaturePath, std::strerror(errno));
            return kExitFailure;
        }
    }

    std::string error;
    Context context = MakeContext(&passphrase, error);
    if (!context) {
        SayFailure(error);
        return kExitFailure;
    }
    gpgme_data_t input = nullptr;
    gpgme_error_t failed = gpgme_data_new_from_fd(&input, command.filter ? STDIN_FILENO : file.Get());
    Data signedData(input);
    if (!failed)
        failed = UseLargePieces(input);
    Data signature = failed ? nullptr : EmptyData(error);
    if (failed || !signature) {
        SayFailure(failed ? "cannot set up the input: " + ErrorText(failed) : error);
        return kExitFailure;
    }
    gpgme_set_textmode(context.get(), command.signatureMode == SignatureMode::Text ? 1 : 0);
    failed = gpgme_op_sign(context.get(), signedData.get(), signature.get(), GPGME_SIG_MODE_DETACH);
    if (failed) {
        SayFailure(SigningFailure(failed, passphrase));
        return kExitFailure;
    }
    CollectedBytes whole(std::move(signature));
    if (command.filter ? !WriteAll(STDOUT_FILENO, whole.View()) : !signatureFile->Keep(whole.View())) {
        SayFailure(std::string("cannot write the signature: ") + std::strerror(errno));
        return kExitFailure;
    }
    return kExitSuccess;
}

int Encrypt(const std::vector<std::string>& userIds)
{
    return Run(Kind::Encrypt, userIds, nullptr);
}

int ClearSign(Passphrase& passphrase)
{
    return Run(Kind::ClearSign, {}, &passphrase);
}

int SignEncrypt(const std::vector<std::string>& userIds, Passphrase& passphrase)
{
    return Run(Kind::SignEncrypt, userIds, &passphrase);
}

}  // namespace pgpkw::kwpgp
