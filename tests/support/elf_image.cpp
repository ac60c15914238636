// Reading the section headers of an ELF shared object.
#include "support/elf_image.h"

#include "support/files.h"

#include <cstring>
#include <elf.h>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace pgpkw::test {

namespace {

// Calls visit(entry, strings) for each entry of every section of `type` in
// `image`, with the string table that section links to.
template <typename Entry>
void EachEntry(const std::string& image, unsigned type,
               const std::function<void(const Entry&, std::string_view)>& visit)
{
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // The size is compared first, since the other conditions read fields of the header.
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + std::size_t{header->e_shnum} * sizeof(Elf64_Shdr) > image.size()) {
        throw std::runtime_error("not a 64-bit ELF file with section headers");
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (std::size_t i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& section = sections[i];
        // sh_link is the index of the linked section's header, so one beyond the table cannot be
        // followed and the section is skipped.
        if (section.sh_type != type || section.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        // Checked for each matching section just before its entries are visited, so `visit` may
        // already have run for earlier sections when this throws.
        if (section.sh_offset + section.sh_size > image.size() || strings.sh_offset + strings.sh_size > image.size()) {
            throw std::runtime_error("a section outside the file");
        }
        const auto* entries = reinterpret_cast<const Entry*>(image.data() + section.sh_offset);
        const std::string_view table(image.data() + strings.sh_offset, strings.sh_size);
        // The division drops an incomplete entry at the end: 50 bytes of 24-byte symbols give two
        // visits.
        for (std::size_t j = 0; j < section.sh_size / sizeof(Entry); ++j)
            visit(entries[j], table);
    }
}

// The named symbols that the table of `type` defines, local ones only when
// asked for.
std::set<std::string> Defined(const std::string& path, unsigned type, bool withLocal)
{
    std::set<std::string> names;
    // The file's bytes are a temporary that lasts until EachEntry returns, so the names are copied
    // into the set rather than kept as views.
    EachEntry<Elf64_Sym>(ReadFile(path), type, [&](const Elf64_Sym& symbol, std::string_view strings) {
        const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
        const bool shown = binding == STB_GLOBAL || binding == STB_WEAK;
        // An undefined section index marks a symbol that the file only imports, and name offset 0
        // means that it has no name.
        if (symbol.st_shndx != SHN_UNDEF && (shown || withLocal) && symbol.st_name != 0 &&
            symbol.st_name < strings.size())
            names.insert(strings.data() + symbol.st_name);
    });
    return names;
}

}  // namespace

std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    return Defined(path, SHT_DYNSYM, false);
}

std::set<std::string> DefinedSymbols(const std::string& path)
{
    // Stripping a file removes this table but not the dynamic one, so a stripped library gives an
    // empty set here.
    return Defined(path, SHT_SYMTAB, true);
}

std::set<std::string> NeededLibraries(const std::string& path)
{
    std::set<std::string> names;
    EachEntry<Elf64_Dyn>(ReadFile(path), SHT_DYNAMIC, [&](const Elf64_Dyn& entry, std::string_view strings) {
        // For this tag the value is an offset into the linked string table, where the library's
        // name begins.
        if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.size())
            names.insert(strings.data() + entry.d_un.d_val);
    });
    return names;
}

std::vector<std::string> RunPathEntries(const std::string& path)
{
    // A vector, unlike the sets above, keeps the search order and any duplicates.
    std::vector<std::string> entries;
    EachEntry<Elf64_Dyn>(ReadFile(path), SHT_DYNAMIC, [&](const Elf64_Dyn& entry, std::string_view strings) {
        if ((entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH) || entry.d_un.d_val >= strings.size())
            return;
        // The view ends at the string's terminating zero, not at the end of the table.
        std::string_view list(strings.data() + entry.d_un.d_val);
        for (std::size_t start = 0;;) {
            std::size_t colon = list.find(':', start);
            // "/a:/b" gives "/a" from start 0 and colon 2, then "/b" from start 3. With no colon
            // left, the huge count is cut to the rest of the list. An empty list gives one empty
            // entry.
            entries.emplace_back(list.substr(start, colon - start));
            if (colon == std::string_view::npos)
                break;
            start = colon + 1;
        }
    });
    return entries;
}

}  // namespace pgpkw::test
