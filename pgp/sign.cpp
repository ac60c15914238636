// -fea, -fsta and -feas: encrypt, clear-sign, or sign and encrypt standard
// input, armoured, to standard output. The result is collected first and
// written only when the whole operation succeeded.
//
// A user ID names its key as PGP 2 and GnuPG match it (a part of the user
// ID, without regard to case, or a key ID or fingerprint). One that matches
// no usable key, or more than one, is refused: encrypting to whichever key
// comes first could give the mail to someone else.
//
// -fsta signs with the default key, as PGP 2 did: the user IDs that follow
// it name recipients, and a clear-signed message has none.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "sendertext.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// Room for a user ID inside a message line.
constexpr std::size_t kUserIdRoom = 40;

bool UsableForEncryption(gpgme_key_t key)
{
    return !key->revoked && !key->expired && !key->disabled && !key->invalid && key->can_encrypt;
}

std::string Quoted(const std::string& userId)
{
    return "\"" + EscapeSenderText(userId, kUserIdRoom) + "\"";
}

// The one usable key of `userId`; null, after saying why, when there is
// none or more than one.
Key FindRecipient(gpgme_ctx_t context, const std::string& userId)
{
    std::vector<Key> found;
    gpgme_error_t failed = gpgme_op_keylist_start(context, userId.c_str(), 0);
    while (!failed) {
        gpgme_key_t key = nullptr;
        failed = gpgme_op_keylist_next(context, &key);
        if (failed)
            break;
        Key owned(key);
        if (UsableForEncryption(key))
            found.push_back(std::move(owned));
    }
    (void)gpgme_op_keylist_end(context);
    if (gpg_err_code(failed) != GPG_ERR_EOF) {
        SayFailure("cannot read the key ring: " + ErrorText(failed));
        return nullptr;
    }
    if (found.empty()) {
        SayFailure("no usable public key for " + Quoted(userId));
        return nullptr;
    }
    if (found.size() > 1) {
        SayFailure(Quoted(userId) + " matches " + std::to_string(found.size()) + " keys");
        return nullptr;
    }
    return std::move(found.front());
}

bool SameKey(gpgme_key_t left, gpgme_key_t right)
{
    return left->fpr != nullptr && right->fpr != nullptr && std::strcmp(left->fpr, right->fpr) == 0;
}

// The keys of all user IDs, each once; false after saying each failure.
bool FindRecipients(gpgme_ctx_t context, const std::vector<std::string>& userIds, std::vector<Key>& keys)
{
    bool all = true;
    for (const std::string& userId : userIds) {
        Key key = FindRecipient(context, userId);
        if (!key) {
            all = false;
            continue;
        }
        bool known = false;
        for (const Key& other : keys)
            known = known || SameKey(other.get(), key.get());
        if (!known)
            keys.push_back(std::move(key));
    }
    return all;
}

void SayInvalidRecipients(gpgme_ctx_t context)
{
    gpgme_encrypt_result_t result = gpgme_op_encrypt_result(context);
    for (gpgme_invalid_key_t key = result ? result->invalid_recipients : nullptr; key; key = key->next)
        SayFailure("cannot encrypt to key 0x" + EscapeSenderText(key->fpr ? key->fpr : "", 40) + ": " +
                   ErrorText(key->reason));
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
    std::vector<Key> recipients;
    if (kind != Kind::ClearSign && !FindRecipients(context.get(), userIds, recipients))
        return kExitFailure;

    gpgme_data_t input = nullptr;
    if (gpgme_error_t failed = gpgme_data_new_from_fd(&input, STDIN_FILENO)) {
        SayFailure("cannot read the input: " + ErrorText(failed));
        return kExitFailure;
    }
    Data plain(input);
    Data output = EmptyData(error);
    if (!output) {
        SayFailure(error);
        return kExitFailure;
    }

    std::vector<gpgme_key_t> keys;
    for (const Key& key : recipients)
        keys.push_back(key.get());
    keys.push_back(nullptr);
    const gpgme_encrypt_flags_t flags = GPGME_ENCRYPT_ALWAYS_TRUST;  // as PGP 2 in batch mode, and pgpgpg
    gpgme_error_t failed = 0;
    switch (kind) {
    case Kind::Encrypt:
        failed = gpgme_op_encrypt(context.get(), keys.data(), flags, plain.get(), output.get());
        break;
    case Kind::ClearSign:
        gpgme_set_textmode(context.get(), 1);
        failed = gpgme_op_sign(context.get(), plain.get(), output.get(), GPGME_SIG_MODE_CLEAR);
        break;
    case Kind::SignEncrypt:
        failed = gpgme_op_encrypt_sign(context.get(), keys.data(), flags, plain.get(), output.get());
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
    CollectedBytes armoured(std::move(output));
    if (!WriteAll(STDOUT_FILENO, armoured.View())) {
        SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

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
