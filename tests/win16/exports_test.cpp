// What the shipped shared objects of the layer show: libwin16.so exports what
// its export list (platform/win16/exports.txt) names, and nothing else (the
// test controls are the test build's alone); libwin16tty.so
// and libwin16gui.so export their one entry each; and only the terminal UI
// needs curses, only the desktop UI (with kwhost's pass phrase window) GTK,
// so that a headless run loads neither.
#include "support/elf_image.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// A C++ name without its parameters and ABI tags ("win16::SelectUi"); a C
// name as it is.
std::string PlainName(const char* symbol)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                          &std::free);
    if (status != 0 || demangled == nullptr)
        return symbol;
    std::string name = demangled.get();
    name = name.substr(0, name.find('('));
    for (std::size_t tag = name.find("[abi:"); tag != std::string::npos; tag = name.find("[abi:"))
        name.erase(tag, name.find(']', tag) + 1 - tag);
    return name;
}

std::set<std::string> PlainSymbols(const std::set<std::string>& symbols)
{
    std::set<std::string> names;
    for (const std::string& symbol : symbols)
        names.insert(PlainName(symbol.c_str()));
    return names;
}

// The symbols that the shared object defines for others, by their plain names.
std::set<std::string> PlainDefinedSymbols(const std::string& path)
{
    return PlainSymbols(pgpkw::test::DefinedDynamicSymbols(path));
}

// Whether any of the needed libraries' names holds one of the parts.
bool NeedsAny(const std::set<std::string>& libraries, std::initializer_list<const char*> parts)
{
    for (const std::string& library : libraries)
        for (const char* part : parts)
            if (library.find(part) != std::string::npos)
                return true;
    return false;
}

bool NeedsCurses(const std::set<std::string>& libraries)
{
    return NeedsAny(libraries, {"curses", "tinfo"});
}

bool NeedsGtk(const std::set<std::string>& libraries)
{
    return NeedsAny(libraries, {"libgtk", "libgdk"});
}

// The names of the export list, one a line, without its comments.
std::set<std::string> ListedExports()
{
    std::istringstream list(pgpkw::test::ReadFile(PGPKW_SOURCE_DIR "/platform/win16/exports.txt"));
    std::set<std::string> names;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line.front() != '#')
            names.insert(line);
    return names;
}

TEST(Exports, LibWin16ShowsItsExportListAlone)
{
    const std::set<std::string> listed = ListedExports();
    // The list holds the calls of each module and of the C++ interface.
    for (const char* name : {"GetVersion", "MessageBox", "ShellExecute", "Ctl3dRegister", "win16::SelectUi",
                             "win16::DialogDriver::Click", "win16::ProfileKeptParsed::Keep", "win16::RequestQuit"})
        EXPECT_TRUE(listed.contains(name)) << name;
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libwin16.so"), listed);
}

// The test controls are the test library's own: the shipped layer has none
// compiled in, not even hidden ones.
TEST(Exports, TheShippedLayerHoldsNoTestControl)
{
    const std::set<std::string> compiledIn = PlainSymbols(pgpkw::test::DefinedSymbols(PGPKW_BIN_DIR "/libwin16.so"));
    ASSERT_TRUE(compiledIn.contains("GetVersion")) << "libwin16.so has no symbol table";
    for (const std::string& name : compiledIn)
        EXPECT_FALSE(name.starts_with("win16::test::")) << name;
    // The test build, which the other cases use, has them.
    EXPECT_TRUE(PlainSymbols(pgpkw::test::DefinedDynamicSymbols(PGPKW_TEST_LIB_DIR "/libwin16.so"))
                    .contains("win16::test::Reset"));
}

TEST(Exports, TheTerminalUiShowsItsEntryAlone)
{
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libwin16tty.so"), std::set<std::string>{"Win16MakeTtyBackend"});
}

TEST(Exports, TheDesktopUiShowsItsEntryAlone)
{
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libwin16gui.so"), std::set<std::string>{"Win16MakeGuiBackend"});
    EXPECT_EQ(PlainDefinedSymbols(PGPKW_BIN_DIR "/libkwhostgui.so"), std::set<std::string>{"KwhostAskPassphrase"});
}

TEST(Exports, OnlyTheDesktopUiNeedsGtk)
{
    for (const char* object : {"/libwin16.so", "/kwhost", "/libwin16tty.so", "/libpgpkw.so"})
        EXPECT_FALSE(NeedsGtk(pgpkw::test::NeededLibraries(std::string(PGPKW_BIN_DIR) + object))) << object;
    for (const char* object : {"/libwin16gui.so", "/libkwhostgui.so"})
        EXPECT_TRUE(NeedsGtk(pgpkw::test::NeededLibraries(std::string(PGPKW_BIN_DIR) + object))) << object;
    EXPECT_FALSE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/libwin16gui.so")));
}

TEST(Exports, OnlyTheTerminalUiNeedsCurses)
{
    EXPECT_FALSE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/libwin16.so")));
    EXPECT_FALSE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/kwhost")));
    EXPECT_TRUE(NeedsCurses(pgpkw::test::NeededLibraries(PGPKW_BIN_DIR "/libwin16tty.so")));
}

}  // namespace
