// The settings table: one row per key of PGPKW.INI, in file order, each with
// its default and the buffer of the global state that receives it.
#include "exports/settings.h"

#include "win16/profile.h"

#include <cstddef>
#include <cstring>

namespace pgpkw {

namespace {

// One key of the table. The row stores a function instead of an address, so the same constant
// table can fill whichever Settings object the caller passes in.
struct SettingRow {
    const char* key;
    const char* fallback;
    char* (*buffer)(Settings&);
    // The whole buffer in bytes, terminator included: 16 for passPhraseTo leaves 15 characters of
    // text.
    std::size_t size;
};

// The size comes from the member's own declaration, so a resized buffer needs no change here. The
// member must be a char array: for a pointer, sizeof would give the pointer's size.
#define PGPKW_SETTING(key, fallback, member)                                                                           \
    {                                                                                                                  \
        key, fallback, [](Settings& s) { return s.member; }, sizeof(Settings::member)                                  \
    }

const SettingRow kSettingsTable[] = {
    PGPKW_SETTING("PGPEXE", "PGP.EXE", pgpExe),
    PGPKW_SETTING("PGPKWDOS", "PGPKWDOS.EXE", pgpKwDos),
    PGPKW_SETTING("BeginPGP", "-----BEGIN PGP MESSAGE", beginPgp),
    PGPKW_SETTING("EndPGP", "-----END PGP MESSAGE", endPgp),
    PGPKW_SETTING("BeginPGPKey", "-----BEGIN PGP PUBLIC KEY BLOCK-----", beginPgpKey),
    PGPKW_SETTING("EndPGPKey", "-----END PGP PUBLIC KEY BLOCK-----", endPgpKey),
    PGPKW_SETTING("GoodSig", "Good signature from", goodSig),
    PGPKW_SETTING("BadSig", "WARNING: Bad signature", badSig),
    PGPKW_SETTING("NoKeySig", "WARNING: Can't find the right public key", noKeySig),
    PGPKW_SETTING("BeginPGPAdvise", "-----BEGIN PGPKW SIGNATURE ADVISORY-----", beginPgpAdvise),
    PGPKW_SETTING("EndPGPAdvise", "-----END PGPKW SIGNATURE ADVISORY-----", endPgpAdvise),
    PGPKW_SETTING("PassPhraseTo", "PGPPASS", passPhraseTo),
    PGPKW_SETTING("AlteredMsg", "", alteredMsg),
};

#undef PGPKW_SETTING

}  // namespace

void ApplyDefaultSettings(Settings& settings)
{
    for (const SettingRow& row : kSettingsTable) {
        char* buffer = row.buffer(settings);
        // Copies at most size - 1 characters and fills the rest with NULs, but ends without a
        // terminator when the default is that long or longer; the next line covers that case.
        // "PGPPASS" in 16 bytes: 7 characters, 8 NULs, then the last byte.
        std::strncpy(buffer, row.fallback, row.size - 1);
        buffer[row.size - 1] = '\0';
    }
}

// Needs no earlier ApplyDefaultSettings: a key absent from the file gets its row's fallback here
// too.
void ReadSettings(Settings& settings, const char* iniPath)
{
    // One read and parse of the file for all the lookups.
    win16::ProfileKeptParsed parsedOnce(iniPath);
    for (const SettingRow& row : kSettingsTable)
        GetPrivateProfileString(kSettingsSection, row.key, row.fallback, row.buffer(settings),
                                static_cast<int>(row.size), iniPath);
}

}  // namespace pgpkw
