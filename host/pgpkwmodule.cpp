// Loading libpgpkw.so and binding its exports.
#include "pgpkwmodule.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace kwhost {

namespace {

// Looks up one export and stores it with the type of the field passed in. A name that is not found
// is added to `missing` after a comma, so a run of calls ends with every absent export listed, and
// Load tests that text instead of each result.
template <typename Function>
bool Bind(HINSTANCE instance, const char* name, Function& function, std::string& missing)
{
    // Nothing checks this cast: a name paired with the wrong field would be called with the wrong
    // signature.
    function = reinterpret_cast<Function>(GetProcAddress(instance, name));
    if (function == nullptr) {
        missing += missing.empty() ? "" : ", ";
        missing += name;
    }
    return function != nullptr;
}

// LoadLibrary's error codes, in the user's words.
std::string LoadFailure(HINSTANCE error)
{
    switch (error) {
    case 2:
        return "the file is missing";
    case 3:
        return "its folder is missing";
    case 5:
        return "it cannot be read";
    case 8:
        return "no instance handle is left";
    case 11:
        return "it is not a shared library that loads here";
    case 20:
        return "its start-up refused (the box above says why)";
    }
    return "LoadLibrary error " + std::to_string(error);
}

}  // namespace

PgpkwModule::~PgpkwModule()
{
    // The same limit as in Load: the initial 0, which a failed Load leaves in place, means there
    // is nothing to free.
    if (m_instance > 32)
        FreeLibrary(m_instance);
}

std::string PgpkwModule::Load(const std::string& path)
{
    HINSTANCE instance = LoadLibrary(path.c_str());
    // LoadLibrary answers an error code of 32 or less when the load fails,
    // including when the library's own start-up refused it (it has then
    // shown the reason in a box).
    if (instance <= 32)
        return "cannot load " + path + ": " + LoadFailure(instance);
    std::string missing;
    Bind(instance, "FORMINIT", m_exports.formInit, missing);
    Bind(instance, "ENCRYPT_FILE", m_exports.encryptFile, missing);
    Bind(instance, "SIGN_FILE", m_exports.signFile, missing);
    Bind(instance, "ENCRYPT_FILE_LIST", m_exports.encryptFileList, missing);
    Bind(instance, "SIGN_FILE_LIST", m_exports.signFileList, missing);
    Bind(instance, "DECRYPT_FILE", m_exports.decryptFile, missing);
    Bind(instance, "VERIFY_SIGNATURE", m_exports.verifySignature, missing);
    Bind(instance, "KEY_MANAGEMENT", m_exports.keyManagement, missing);
    Bind(instance, "DESTROY_FILE", m_exports.destroyFile, missing);
    if (!missing.empty()) {
        // Some fields may already point into the library, so they are cleared once it is freed.
        // m_instance is not set yet, which keeps the destructor from freeing it again.
        FreeLibrary(instance);
        m_exports = {};
        return path + " does not export " + missing;
    }
    m_instance = instance;
    return {};
}

std::string OwnFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from `length` alone.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // A result that fills the buffer may have been cut.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof path - 1))
        return {};
    std::string self(path, static_cast<std::size_t>(length));
    std::size_t slash = self.rfind('/');
    // "/usr/bin/kwhost" has its last slash at 8 and gives "/usr/bin"; "/kwhost" has it at 0 and
    // keeps that one character, giving "/" rather than an empty text, which would mean unknown.
    return slash == std::string::npos ? std::string() : self.substr(0, slash == 0 ? 1 : slash);
}

std::string LibraryFolder(const char* libraryName)
{
    std::string own = OwnFolder();
    if (own.empty() || access((own + "/" + libraryName).c_str(), F_OK) == 0)
        return own;
    // Resolved as text only, without following links: "/usr/bin" with "../lib/pgpkw" becomes
    // "/usr/lib/pgpkw", whether or not that folder exists.
    return (std::filesystem::path(own) / PGPKW_INSTALLED_LIBRARY_FOLDER).lexically_normal().string();
}

}  // namespace kwhost
