// What a 64-bit ELF shared object shows the dynamic linker: the symbols it
// defines for others and the libraries it needs. A file that is not such an
// object throws, which fails the test.
#pragma once

#include <set>
#include <string>

namespace pgpkw::test {

// The global and weak symbols defined in the dynamic symbol table, by their
// names as they stand (C++ names mangled).
std::set<std::string> DefinedDynamicSymbols(const std::string& path);
// The shared objects named by DT_NEEDED.
std::set<std::string> NeededLibraries(const std::string& path);

}  // namespace pgpkw::test
