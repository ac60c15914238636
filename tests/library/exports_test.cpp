// The library's dynamic symbol table holds what its export list names and
// nothing else: the host, the loader and the window manager find every entry
// they need, and no internal operation leaks out by accident.
#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace pgpkw {
namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

// The global and weak symbols that a 64-bit ELF shared object defines in its
// dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& image)
{
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr)) {
        ADD_FAILURE() << "not an ELF file";
        return names;
    }
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + std::size_t{header->e_shnum} * sizeof(Elf64_Shdr) > image.size()) {
        ADD_FAILURE() << "not a 64-bit ELF file with section headers";
        return names;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (std::size_t i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& symbols = sections[i];
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr& strings = sections[symbols.sh_link];
        if (symbols.sh_offset + symbols.sh_size > image.size() || strings.sh_offset + strings.sh_size > image.size()) {
            ADD_FAILURE() << "dynamic symbol table outside the file";
            return names;
        }
        const auto* entries = reinterpret_cast<const Elf64_Sym*>(image.data() + symbols.sh_offset);
        for (std::size_t j = 0; j < symbols.sh_size / sizeof(Elf64_Sym); ++j) {
            const Elf64_Sym& symbol = entries[j];
            unsigned char binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                symbol.st_name >= strings.sh_size)
                continue;
            names.insert(image.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

TEST(Exports, TheDynamicSymbolsAreExactlyTheExportList)
{
    std::set<std::string> listed = ListedExports(ReadWhole(PGPKW_SOURCE_DIR "/library/exports.map"));
    const std::set<std::string> expected = {
        "InitLibrary",  "WEP",           "FORMINIT",       "ENCRYPT_FILE",  "SIGN_FILE",     "DECRYPT_FILE",
        "VERIFY_SIGNATURE", "KEY_MANAGEMENT", "DESTROY_FILE", "DIALOGPROCERR", "DIALOGPROCKEY", "Win16Resources",
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(DefinedDynamicSymbols(ReadWhole(PGPKW_BIN_DIR "/libpgpkw.so")), listed);
}

}  // namespace
}  // namespace pgpkw
