// libpgpkw.so as the host uses it: loaded from kwhost's own folder through
// the Windows layer's LoadLibrary, its exports looked up by name, and freed
// (WEP) when the host is done.
#pragma once

#include "pgpkw/exports.h"

#include <string>

namespace kwhost {

struct PgpkwExports {
    decltype(&FORMINIT) formInit = nullptr;
    decltype(&ENCRYPT_FILE) encryptFile = nullptr;
    decltype(&SIGN_FILE) signFile = nullptr;
    decltype(&ENCRYPT_FILE_LIST) encryptFileList = nullptr;
    decltype(&SIGN_FILE_LIST) signFileList = nullptr;
    decltype(&DECRYPT_FILE) decryptFile = nullptr;
    decltype(&VERIFY_SIGNATURE) verifySignature = nullptr;
    decltype(&KEY_MANAGEMENT) keyManagement = nullptr;
    decltype(&DESTROY_FILE) destroyFile = nullptr;
};

class PgpkwModule {
public:
    PgpkwModule() = default;
    PgpkwModule(const PgpkwModule&) = delete;
    PgpkwModule& operator=(const PgpkwModule&) = delete;
    ~PgpkwModule();

    // Loads `path` and binds every export. Returns an empty text on success,
    // else what went wrong; the library is not left loaded then.
    std::string Load(const std::string& path);
    const PgpkwExports& Exports() const { return m_exports; }

private:
    HINSTANCE m_instance = 0;
    PgpkwExports m_exports;
};

// The folder that holds the running kwhost (from /proc/self/exe); empty if
// unknown.
std::string OwnFolder();

// The library's folder, which holds libpgpkw.so, PGPKW.INI and the launcher:
// kwhost's own folder in the build tree, where every deliverable stands side
// by side; else the installed one, at its place relative to kwhost's
// (../lib/pgpkw). Empty if kwhost's folder is unknown.
std::string LibraryFolder(const char* libraryName);

}  // namespace kwhost
