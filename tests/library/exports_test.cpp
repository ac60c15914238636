// The library's dynamic symbol table holds what its export list names and
// nothing else: the host, the loader and the window manager find every entry
// they need, and no internal operation leaks out by accident.
#include "support/elf_image.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace pgpkw {
namespace {

// The names between "global:" and "local:" of a version script.
std::set<std::string> ListedExports(const std::string& script)
{
    std::size_t begin = script.find("global:");
    std::size_t end = script.find("local:");
    EXPECT_NE(begin, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    std::set<std::string> names;
    std::string name;
    for (std::size_t i = begin + std::strlen("global:"); i < end; ++i) {
        char c = script[i];
        if (c == ';') {
            names.insert(name);
            name.clear();
        } else if (c != ' ' && c != '\t' && c != '\n') {
            name += c;
        }
    }
    EXPECT_EQ(name, "") << "a name without its semicolon";
    return names;
}

TEST(Exports, TheDynamicSymbolsAreExactlyTheExportList)
{
    std::set<std::string> listed = ListedExports(test::ReadFile(PGPKW_SOURCE_DIR "/library/exports.map"));
    const std::set<std::string> expected = {
        "InitLibrary",      "WEP",
        "FORMINIT",         "ENCRYPT_FILE",
        "SIGN_FILE",        "ENCRYPT_FILE_LIST",
        "SIGN_FILE_LIST",   "DECRYPT_FILE",
        "VERIFY_SIGNATURE", "KEY_MANAGEMENT",
        "DESTROY_FILE",     "DIALOGPROCERR",
        "DIALOGPROCKEY",    "Win16Resources",
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(test::DefinedDynamicSymbols(PGPKW_BIN_DIR "/libpgpkw.so"), listed);
}

}  // namespace
}  // namespace pgpkw
