// What the shipped shared objects of the layer show: libwin16.so exports the
// Windows calls of windows.h, the UI selection and driving of ui.h and the
// profile kept parsed of profile.h, and nothing else (the test controls stay in the test build); libwin16tty.so
// exports its one entry; and only the terminal UI needs curses, so that a
// headless run does not load it.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

// The 64-bit ELF file's section of this type and the string table it links to.
struct ElfSections {
    const std::string& image;

    const Elf64_Ehdr* Header() const
    {
        if (image.size() < sizeof(Elf64_Ehdr))
            return nullptr;
        const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
        if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
            header->e_shoff + std::size_t{header->e_shnum} * sizeof(Elf64_Shdr) > image.size())
            return nullptr;
        return header;
    }

    // Calls visit(entry, strings) for each entry of every section of `type`.
    template <typename Entry, typename Visit>
    void Each(unsigned type, Visit visit) const
    {
        const Elf64_Ehdr* header = Header();
        ASSERT_NE(header, nullptr) << "not a 64-bit ELF file with section headers";
        const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
        for (std::size_t i = 0; i < header->e_shnum; ++i) {
            const Elf64_Shdr& section = sections[i];
            if (section.sh_type != type || section.sh_link >= header->e_shnum)
                continue;
            const Elf64_Shdr& strings = sections[section.sh_link];
            ASSERT_LE(section.sh_offset + section.sh_size, image.size());
            ASSERT_LE(strings.sh_offset + strings.sh_size, image.size());
            const auto* entries = reinterpret_cast<const Entry*>(image.data() + section.sh_offset);
            const std::string_view table(image.data() + strings.sh_offset, strings.sh_size);
            for (std::size_t j = 0; j < section.sh_size / sizeof(Entry); ++j)
                visit(entries[j], table);
        }
    }
};

// The global and weak symbols that the shared object defines for others.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    const std::string image = ReadWhole(path);
    std::set<std::string> names;
    ElfSections{image}.Each<Elf64_Sym>(SHT_DYNSYM, [&](const Elf64_Sym& symbol, std::string_view strings) {
        const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
        if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK) &&
            symbol.st_name < strings.size())
            names.insert(PlainName(strings.data() + symbol.st_name));
    });
    return names;
}

// The shared objects that it needs (DT_NEEDED).
std::set<std::string> NeededLibraries(const std::string& path)
{
    const std::string image = ReadWhole(path);
    std::set<std::string> names;
    ElfSections{image}.Each<Elf64_Dyn>(SHT_DYNAMIC, [&](const Elf64_Dyn& entry, std::string_view strings) {
        if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.size())
            names.insert(strings.data() + entry.d_un.d_val);
    });
    return names;
}

bool NeedsCurses(const std::set<std::string>& libraries)
{
    for (const std::string& library : libraries)
        if (library.find("curses") != std::string::npos || library.find("tinfo") != std::string::npos)
            return true;
    return false;
}

TEST(Exports, LibWin16ShowsTheWindowsCallsAndTheUiSelectionAlone)
{
    const std::set<std::string> expected = {
        // KERNEL
        "GetVersion", "GetFreeSystemResources", "GetCurrentTask", "IsTask", "LoadLibrary", "FreeLibrary",
        "GetProcAddress", "GetModuleFileName", "UnlockSegment", "GlobalDosAlloc", "GlobalDosFree", "_fmalloc",
        "_ffree", "OpenFile", "_lread", "_lwrite", "_llseek", "_lclose", "GetPrivateProfileString",
        "GetProfileString", "lstrcat", "lstrcmp", "lstrcmpi", "lstrcpy", "lstrcpyn", "lstrlen", "Yield",
        // USER
        "CreateWindow", "DefWindowProc", "DestroyWindow", "DialogBox", "DialogBoxIndirect", "DispatchMessage",
        "EnableWindow", "EndDialog", "EnumWindows", "GetCursor", "GetDlgItem", "GetDlgItemText", "GetFocus",
        "GetMessage", "GetParent", "GetSystemMetrics", "GetWindowRect", "GetWindowTask", "GetWindowText",
        "GetWindowTextLength", "GetWindowWord", "IsWindow", "IsWindowEnabled", "LoadCursor", "MessageBeep",
        "MessageBox", "PeekMessage", "PostMessage", "PostQuitMessage", "RegisterClass", "SendDlgItemMessage",
        "SendMessage", "SetCursor", "SetDlgItemText", "SetFocus", "SetWindowPos", "SetWindowText",
        "TranslateMessage",
        // SHELL
        "ShellExecute", "RegQueryValue",
        // shellchild.h: ShellExecute with the child's own environment and descriptors
        "ShellExecuteWithSetup",
        // CTL3D
        "Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister",
        // ui.h
        "win16::SelectUi", "win16::CurrentUi", "win16::QueueDialogHandler", "win16::PendingDialogHandlers",
        "win16::ShownBoxes", "win16::Beeps", "win16::ShownDialogs", "win16::CursorHistory",
        "win16::ClearUiRecords", "win16::QueueBoxAnswer", "win16::DialogDriver::Caption",
        "win16::DialogDriver::Item", "win16::DialogDriver::Text", "win16::DialogDriver::Enabled",
        "win16::DialogDriver::Focus", "win16::DialogDriver::Selection", "win16::DialogDriver::LineCount",
        "win16::DialogDriver::FirstVisibleLine", "win16::DialogDriver::WindowRect", "win16::DialogDriver::Running",
        "win16::DialogDriver::Type", "win16::DialogDriver::Clear", "win16::DialogDriver::Click",
        "win16::DialogDriver::Key", "win16::DialogDriver::ShiftKey",
        // profile.h
        "win16::ProfileKeptParsed::Keep", "win16::ProfileKeptParsed::Forget",
        // quit.h
        "win16::EnableQuitRequests", "win16::RequestQuit",
    };
    EXPECT_EQ(DefinedDynamicSymbols(PGPKW_BIN_DIR "/libwin16.so"), expected);
}

TEST(Exports, TheTerminalUiShowsItsEntryAlone)
{
    EXPECT_EQ(DefinedDynamicSymbols(PGPKW_BIN_DIR "/libwin16tty.so"), std::set<std::string>{"Win16MakeTtyBackend"});
}

TEST(Exports, OnlyTheTerminalUiNeedsCurses)
{
    EXPECT_FALSE(NeedsCurses(NeededLibraries(PGPKW_BIN_DIR "/libwin16.so")));
    EXPECT_FALSE(NeedsCurses(NeededLibraries(PGPKW_BIN_DIR "/kwhost")));
    EXPECT_TRUE(NeedsCurses(NeededLibraries(PGPKW_BIN_DIR "/libwin16tty.so")));
}

}  // namespace
