// -kc and -ka: the key commands. They answer on standard output, which the
// library shows to the user; failures that are not the answer go to
// standard error.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "sendertext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// Room for a key's fingerprint, which comes from GnuPG but is shown as any
// other text of the key ring.
constexpr std::size_t kFingerprintRoom = 64;

class Answer {
public:
    void Line(const std::string& line) { m_text += line + "\n"; }
    bool Send() const { return WriteAll(STDOUT_FILENO, m_text); }

private:
    std::string m_text;
};

const char* ValidityWord(gpgme_validity_t validity)
{
    switch (validity) {
    case GPGME_VALIDITY_UNDEFINED:
        return "undefined";
    case GPGME_VALIDITY_NEVER:
        return "never";
    case GPGME_VALIDITY_MARGINAL:
        return "marginal";
    case GPGME_VALIDITY_FULL:
        return "full";
    case GPGME_VALIDITY_ULTIMATE:
        return "ultimate";
    case GPGME_VALIDITY_UNKNOWN:
        break;
    }
    return "unknown";
}

std::string Fingerprint(const char* fingerprint)
{
    return "0x" + EscapeSenderText(fingerprint ? fingerprint : "", kFingerprintRoom);
}

std::string KeyLine(gpgme_key_t key)
{
    gpgme_subkey_t primary = key->subkeys;
    std::string line = "Key " + Fingerprint(key->fpr);
    if (primary != nullptr) {
        const char* algorithm = gpgme_pubkey_algo_name(primary->pubkey_algo);
        line += std::string(", ") + (algorithm ? algorithm : "unknown algorithm");
        line += ", created " + FormatTime(primary->timestamp);
        if (primary->expires != 0)
            line += std::string(key->expired ? ", expired " : ", expires ") + FormatTime(primary->expires);
    }
    if (key->revoked)
        line += ", revoked";
    if (key->disabled)
        line += ", disabled";
    if (key->invalid)
        line += ", invalid";
    return line;
}

void DescribeKey(gpgme_key_t key, Answer& answer)
{
    answer.Line(KeyLine(key));
    for (gpgme_user_id_t userId = key->uids; userId != nullptr; userId = userId->next) {
        std::string line = std::string("  user ID [") + ValidityWord(userId->validity) + "] \"" +
                           EscapeSenderText(userId->uid ? userId->uid : "") + "\"";
        if (userId->revoked)
            line += ", revoked";
        answer.Line(line);
    }
}

// The first user ID of the key with this fingerprint, quoted and escaped;
// empty when the key is not on the ring.
std::string UserIdOf(gpgme_ctx_t context, const char* fingerprint)
{
    Key key = fingerprint != nullptr ? OnlyKeyFor(context, fingerprint) : nullptr;
    if (!key || key->uids == nullptr || key->uids->uid == nullptr)
        return {};
    return " \"" + EscapeSenderText(key->uids->uid) + "\"";
}

// GnuPG reports the secret part of a key on a line of its own, marked by the
// secret bit; the other bits say what changed in that part.
std::string ImportLine(gpgme_import_status_t import, gpgme_ctx_t keys)
{
    const bool secret = (import->status & GPGME_IMPORT_SECRET) != 0;
    const unsigned changes = import->status & ~static_cast<unsigned>(GPGME_IMPORT_SECRET);
    std::string key = "Key " + Fingerprint(import->fpr) + (secret ? " (secret key)" : "");
    if (import->result != 0)
        return key + " not added: " + ErrorText(import->result);
    std::string userId = UserIdOf(keys, import->fpr);
    if (changes & GPGME_IMPORT_NEW)
        return key + " added:" + userId;
    if (changes != 0)
        return key + " changed:" + userId;
    return key + " already on the key ring:" + userId;
}

// Secret keys come only with a file that holds them, and the user should
// know that such a file was taken.
std::string SecretKeysLine(gpgme_import_result_t result)
{
    return std::to_string(result->secret_read) + (result->secret_read == 1 ? " secret key" : " secret keys") +
           " in the file: " + std::to_string(result->secret_imported) + " added, " +
           std::to_string(result->secret_unchanged) + " already there.";
}

}  // namespace

int CheckKey(const std::string& userId)
{
    std::string error;
    Context context = MakeContext(nullptr, error);
    if (!context) {
        SayFailure(error);
        return kExitFailure;
    }
    Answer answer;
    int matched = 0;
    gpgme_error_t failed = gpgme_op_keylist_start(context.get(), userId.c_str(), 0);
    while (!failed) {
        gpgme_key_t found = nullptr;
        failed = gpgme_op_keylist_next(context.get(), &found);
        if (failed)
            break;
        Key key(found);
        DescribeKey(key.get(), answer);
        ++matched;
    }
    (void)gpgme_op_keylist_end(context.get());
    if (gpg_err_code(failed) != GPG_ERR_EOF) {
        SayFailure("cannot read the key ring: " + ErrorText(failed));
        return kExitFailure;
    }
    if (matched == 0)
        answer.Line("No key on the key ring matches \"" + EscapeSenderText(userId) + "\".");
    else
        answer.Line(std::to_string(matched) + (matched == 1 ? " key matches." : " keys match."));
    if (!answer.Send()) {
        SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
        return kExitFailure;
    }
    return matched == 0 ? kExitFailure : kExitSuccess;
}

int AddKeys(const std::string& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        SayFailure("\"" + EscapeSenderText(path) + "\": " + std::strerror(errno));
        return kExitFailure;
    }
    std::string keyBlock;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            int readError = got < 0 ? errno : 0;
            ::close(descriptor);
            if (readError != 0) {
                SayFailure("\"" + EscapeSenderText(path) + "\": " + std::strerror(readError));
                return kExitFailure;
            }
            break;
        }
        keyBlock.append(buffer, static_cast<std::size_t>(got));
    }

    std::string error;
    Context context = MakeContext(nullptr, error);
    Context keys = context ? MakeContext(nullptr, error) : nullptr;
    Data data = keys ? MemoryData(keyBlock, error) : nullptr;
    if (!data) {
        SayFailure(error);
        return kExitFailure;
    }
    if (gpgme_error_t failed = gpgme_op_import(context.get(), data.get())) {
        SayFailure("cannot add the keys: " + ErrorText(failed));
        return kExitFailure;
    }
    gpgme_import_result_t result = gpgme_op_import_result(context.get());
    Answer answer;
    int considered = result ? result->considered : 0;
    int notAdded = result ? result->not_imported : 0;
    for (gpgme_import_status_t import = result ? result->imports : nullptr; import; import = import->next)
        answer.Line(ImportLine(import, keys.get()));
    if (considered == 0) {
        answer.Line("No keys found in the file.");
    } else {
        int changed = considered - result->imported - result->unchanged - notAdded;
        answer.Line(std::to_string(considered) + (considered == 1 ? " key" : " keys") + " in the file: " +
                    std::to_string(result->imported) + " added, " + std::to_string(changed) + " changed, " +
                    std::to_string(result->unchanged) + " already there, " + std::to_string(notAdded) + " not added.");
        if (result->secret_read > 0)
            answer.Line(SecretKeysLine(result));
    }
    if (!answer.Send()) {
        SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
        return kExitFailure;
    }
    return considered == 0 || notAdded != 0 ? kExitFailure : kExitSuccess;
}

}  // namespace pgpkw::kwpgp
