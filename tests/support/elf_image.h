// What a 64-bit ELF shared object shows the dynamic linker: the symbols it
// defines for others and the libraries it needs. A file that is not such an
// object throws, which fails the test.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace pgpkw::test {

// The global and weak symbols defined in the dynamic symbol table, by their
// names as they stand (C++ names mangled).
std::set<std::string> DefinedDynamicSymbols(const std::string& path);
// Every symbol defined in the full symbol table, local ones too: what was
// compiled in, whether shown or not. Empty for a stripped object.
std::set<std::string> DefinedSymbols(const std::string& path);
// The shared objects named by DT_NEEDED.
std::set<std::string> NeededLibraries(const std::string& path);
// The entries of DT_RUNPATH and DT_RPATH, split at their colons, empty ones
// kept: the loader reads an empty entry as the current folder.
std::vector<std::string> RunPathEntries(const std::string& path);

}  // namespace pgpkw::test
