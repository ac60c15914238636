// SIGFILE FILE: checks a detached signature (PGP/MIME's, armoured or not)
// against the file it signs, as PGP 2 did when it was given the two files
// and no command option. The verdicts are -f's: the same lines on standard
// error and the same exit statuses. Nothing goes to standard output, and
// nothing is asked.
//
// GnuPG checks the signature against the file's bytes as they are: a text
// signature (PGP/MIME's, made with -sbat or gpg --textmode) with the line
// ends made CR LF, a binary one as it stands. A signature file that holds
// the signed text itself (clear-signed, or a signed message) is no detached
// signature, and GnuPG refuses it rather than judge other text than FILE.
#include "exitcodes.h"
#include "gpgmecontext.h"
#include "messages.h"
#include "operations.h"
#include "signatures.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pgpkw::kwpgp {

namespace {

// The file opened for reading, and GPGME data that reads it; closed when it
// goes.
class InputFile {
public:
    explicit InputFile(const std::string& path) : m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile()
    {
        m_data.reset();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    bool Opened() const { return m_descriptor >= 0; }
    gpgme_error_t MakeData()
    {
        gpgme_data_t made = nullptr;
        gpgme_error_t failed = gpgme_data_new_from_fd(&made, m_descriptor);
        m_data.reset(made);
        return failed ? failed : UseLargePieces(made);
    }
    gpgme_data_t Get() const { return m_data.get(); }

private:
    int m_descriptor;
    Data m_data;
};

}  // namespace

int CheckDetached(const std::string& signaturePath, const std::string& signedPath)
{
    InputFile signature(signaturePath);
    if (!signature.Opened()) {
        SayFileFailure("cannot read", signaturePath, std::strerror(errno));
        return kExitFailure;
    }
    InputFile signedFile(signedPath);
    if (!signedFile.Opened()) {
        SayFileFailure("cannot read", signedPath, std::strerror(errno));
        return kExitFailure;
    }
    std::string error;
    Context context = MakeContext(nullptr, error);
    Context keys = context ? MakeContext(nullptr, error) : nullptr;
    if (!keys) {
        SayFailure(error);
        return kExitFailure;
    }
    gpgme_error_t failed = signature.MakeData();
    if (!failed)
        failed = signedFile.MakeData();
    if (failed) {
        SayFailure("cannot set up the input: " + ErrorText(failed));
        return kExitFailure;
    }
    failed = gpgme_op_verify(context.get(), signature.Get(), signedFile.Get(), nullptr);
    // GnuPG fails a signature file that holds a message of its own ("not a
    // detached signature") with a general error, and one without OpenPGP
    // data with no data.
    gpgme_err_code_t code = gpg_err_code(failed);
    if (failed && code != GPG_ERR_NO_DATA && code != GPG_ERR_GENERAL) {
        SayFailure("cannot check the signature: " + ErrorText(failed));
        return kExitFailure;
    }
    gpgme_verify_result_t result = failed ? nullptr : gpgme_op_verify_result(context.get());
    if (result == nullptr || result->signatures == nullptr) {
        SayFileFailure("no detached signature in", signaturePath, "nothing was checked");
        return kExitFailure;
    }
    std::optional<Verdict> worst = ReportSignatures(result, keys.get());
    return worst ? ExitStatusFor(*worst) : kExitFailure;
}

}  // namespace pgpkw::kwpgp
