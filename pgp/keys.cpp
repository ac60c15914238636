// -kc and -ka: the key commands. They answer on standard output, which the
// library shows to the user; failures that are not the answer go to
// standard error.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "posix/io.h"
#include "sendertext.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// Room for a key's fingerprint, which comes from GnuPG but is shown as any
// other text of the key ring.
constexpr std::size_t kFingerprintRoom = 64;
// Room for GnuPG's reason for passing over a key, which may quote a user ID.
constexpr std::size_t kReasonRoom = 160;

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

// What became of the file's keys, from the status lines of their public
// parts; the keys that GnuPG took no status line for were not added either.
struct Tally {
    int added = 0;
    int changed = 0;
    int alreadyThere = 0;
    int refused = 0;  // a status line with an error
    int notAdded = 0;
};

Tally Count(gpgme_import_result_t result)
{
    Tally tally;
    int accounted = 0;
    for (gpgme_import_status_t import = result->imports; import; import = import->next) {
        if ((import->status & GPGME_IMPORT_SECRET) != 0)
            continue;
        if (import->result != 0) {
            ++tally.refused;
            continue;
        }
        ++accounted;
        if (import->status & GPGME_IMPORT_NEW)
            ++tally.added;
        else if (import->status != 0)
            ++tally.changed;
        else
            ++tally.alreadyThere;
    }
    tally.notAdded = result->considered > accounted ? result->considered - accounted : 0;
    return tally;
}

// A key that GnuPG passed over, and its words for why.
struct PassedOver {
    std::string keyId;
    std::string reason;
};

bool IsHexDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string UpperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// "gpg: key 0123456789ABCDEF: new key but contains no user ID - skipped":
// the key ID (short, long, with or without 0x) and the rest of the line.
std::optional<PassedOver> KeyMessage(std::string_view line)
{
    constexpr std::string_view kPrefix = "gpg: key ";
    if (line.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    line.remove_prefix(kPrefix.size());
    if (line.substr(0, 2) == "0x")
        line.remove_prefix(2);
    std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos || (colon != 8 && colon != 16) || !IsHexDigits(line.substr(0, colon)))
        return std::nullopt;
    return PassedOver{UpperCase(std::string(line.substr(0, colon))), std::string(line.substr(colon + 2))};
}

// The long and short key IDs of the keys that have a status line, in upper
// case as GnuPG writes them.
std::unordered_set<std::string> KeyIdsWithStatus(gpgme_import_result_t result)
{
    std::unordered_set<std::string> keyIds;
    for (gpgme_import_status_t import = result->imports; import; import = import->next) {
        std::string fingerprint = UpperCase(import->fpr ? import->fpr : "");
        for (std::size_t length : {8u, 16u})
            if (fingerprint.size() >= length)
                keyIds.insert(fingerprint.substr(fingerprint.size() - length));
    }
    return keyIds;
}

// GnuPG passes over a key without a user ID, and others that it cannot
// take, with no status line that names the key: only its messages for
// people say which and why. GPGME keeps them as the operation's diagnostics;
// each key's last message is its reason. None when GnuPG wrote them
// elsewhere (a log-file of its own) or in other words than these.
std::vector<PassedOver> PassedOverKeys(gpgme_ctx_t context, gpgme_import_result_t result)
{
    std::string error;
    Data diagnostics = EmptyData(error);
    if (!diagnostics || gpgme_op_getauditlog(context, diagnostics.get(), GPGME_AUDITLOG_DIAG) != 0)
        return {};
    CollectedBytes text(std::move(diagnostics));
    const std::unordered_set<std::string> withStatus = KeyIdsWithStatus(result);
    std::vector<PassedOver> keys;
    std::unordered_map<std::string, std::size_t> position;
    std::string_view rest = text.View();
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        std::optional<PassedOver> message = KeyMessage(line);
        if (!message || withStatus.count(message->keyId) != 0)
            continue;
        auto [at, first] = position.emplace(message->keyId, keys.size());
        if (first)
            keys.push_back(std::move(*message));
        else
            keys[at->second].reason = std::move(message->reason);
    }
    return keys;
}

std::string PassedOverLine(const PassedOver& key)
{
    return "Key 0x" + key.keyId + " not added: " + EscapeSenderText(key.reason, kReasonRoom);
}

// Keys not added that no message of GnuPG's names apart: its messages went
// elsewhere, or share their key ID with a key that was taken (a revocation
// certificate in front of its key, which GnuPG could not yet apply). With
// what its counts say of them.
std::string UnnamedLine(int count, gpgme_import_result_t result)
{
    std::string line =
        std::to_string(count) + (count == 1 ? " key" : " keys") + " not added that GnuPG gave no reason of its own for";
    if (result->no_user_id > 0)
        line += " (it counts " + std::to_string(result->no_user_id) + " without a user ID)";
    return line + ".";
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
        ssize_t got = posix::ReadOnce(descriptor, buffer, sizeof buffer);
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
    if (result == nullptr) {
        SayFailure("cannot add the keys: GPGME gave no result");
        return kExitFailure;
    }
    Answer answer;
    for (gpgme_import_status_t import = result->imports; import; import = import->next)
        answer.Line(ImportLine(import, keys.get()));
    const Tally tally = Count(result);
    if (tally.notAdded > 0) {
        std::vector<PassedOver> passedOver = PassedOverKeys(context.get(), result);
        for (const PassedOver& key : passedOver)
            answer.Line(PassedOverLine(key));
        int unnamed = tally.notAdded - tally.refused - static_cast<int>(passedOver.size());
        if (unnamed > 0)
            answer.Line(UnnamedLine(unnamed, result));
    }
    if (result->considered == 0) {
        answer.Line("No keys found in the file.");
    } else {
        answer.Line(std::to_string(result->considered) + (result->considered == 1 ? " key" : " keys") +
                    " in the file: " + std::to_string(tally.added) + " added, " + std::to_string(tally.changed) +
                    " changed, " + std::to_string(tally.alreadyThere) + " already there, " +
                    std::to_string(tally.notAdded) + " not added.");
        if (result->secret_read > 0)
            answer.Line(SecretKeysLine(result));
    }
    if (!answer.Send()) {
        SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
        return kExitFailure;
    }
    // Success is every key of the file on the ring.
    return result->considered == 0 || tally.notAdded != 0 ? kExitFailure : kExitSuccess;
}

}  // namespace pgpkw::kwpgp
