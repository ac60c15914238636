// The module loader: LoadLibrary, FreeLibrary, GetProcAddress,
// GetModuleFileName, UnlockSegment, and the modules' resources.
//
// A module is a shared object opened with dlopen. It gets an instance handle,
// which also serves as its data segment (as a DLL's instance was its data
// segment selector), and its entry `InitLibrary` is called once, when it is
// first loaded. Loading a module that is loaded already only counts one more
// use; the last FreeLibrary calls its `WEP` and unloads it. Its resources are
// the table it exports as `Win16Resources`.
#include "kernel/kernel.h"
#include "test_hooks.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <map>

namespace win16::detail {
namespace {

// LoadLibrary's error results.
enum LoadError : HINSTANCE {
    kLoadFileNotFound = 2,
    kLoadPathNotFound = 3,
    kLoadAccessDenied = 5,
    kLoadOutOfMemory = 8,
    kLoadBadFormat = 11,  // not a shared object that can be loaded here
    kLoadRefused = 20,    // the module's InitLibrary returned 0
};

// The local heap size that the entry is told of; the heap itself is the
// process's.
constexpr WORD kLocalHeapSize = 0x1000;
constexpr WORD kCurrentDataSegment = 0xFFFF;

struct Module {
    void* handle;
    std::string path;  // full path of the shared object
    unsigned uses;
    // The run time's library entry leaves the data segment locked once;
    // InitLibrary undoes that with UnlockSegment.
    unsigned segmentLocks;
    const RESOURCEENTRY16* resources;  // null: no resources
};

std::map<HINSTANCE, Module> g_modules;
// Modules whose InitLibrary or WEP is running, innermost last: the owner of
// "the current data segment".
std::vector<HINSTANCE> g_running;

class RunningEntry {
public:
    explicit RunningEntry(HINSTANCE instance) { g_running.push_back(instance); }
    ~RunningEntry() { g_running.pop_back(); }
    RunningEntry(const RunningEntry&) = delete;
    RunningEntry& operator=(const RunningEntry&) = delete;
};

template <typename Function>
Function Symbol(void* handle, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A name without a directory is looked for in the current directory, then
// beside the running program, as Windows looks in both first.
std::string LocateModule(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    if (IsRegularFile(name))
        return "./" + name;
    const std::string program = ExecutablePath();
    const std::string beside = program.substr(0, program.rfind('/') + 1) + name;
    return IsRegularFile(beside) ? beside : "./" + name;
}

// The error for a file that dlopen could not open, or 0 if the file is there.
HINSTANCE FileError(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return S_ISREG(status.st_mode) ? 0 : kLoadBadFormat;
    if (errno == ENOENT)
        return ParentDirectoryExists(path) ? kLoadFileNotFound : kLoadPathNotFound;
    return errno == EACCES ? kLoadAccessDenied : kLoadPathNotFound;
}

std::string LoadedPath(void* handle, const std::string& fallback)
{
    link_map* map = nullptr;
    const char* name = ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name[0] != '\0'
                           ? map->l_name
                           : fallback.c_str();
    char* real = ::realpath(name, nullptr);
    std::string path = real != nullptr ? real : AbsolutePath(name);
    std::free(real);
    return path;
}

HINSTANCE FindLoaded(void* handle)
{
    for (const auto& [instance, module] : g_modules)
        if (module.handle == handle)
            return instance;
    return 0;
}

void Unload(HINSTANCE instance)
{
    const auto module = g_modules.find(instance);
    void* handle = module->second.handle;
    g_modules.erase(module);
    ::dlclose(handle);
    ReleaseInstanceHandle(instance);
}

}  // namespace

int SegmentLocks(HINSTANCE instance)
{
    const auto module = g_modules.find(instance);
    return module != g_modules.end() ? static_cast<int>(module->second.segmentLocks) : -1;
}

const DLGTEMPLATE16* FindDialogTemplate(HINSTANCE instance, WORD id)
{
    const auto module = g_modules.find(instance);
    if (module == g_modules.end() || module->second.resources == nullptr)
        return nullptr;
    for (const RESOURCEENTRY16* entry = module->second.resources; entry->type != 0; ++entry)
        if (entry->type == RT_DIALOG && entry->id == id)
            return static_cast<const DLGTEMPLATE16*>(entry->data);
    return nullptr;
}

}  // namespace win16::detail

using namespace win16::detail;

// LoadLibrary: the module's instance, or an error of 32 or less: 2 the file
// is missing, 3 its directory is, 5 it cannot be read, 8 no instance handle
// is left, 11 it is not a shared object that loads, 20 its InitLibrary
// refused the load (the module is unloaded again and its WEP is not called).
WIN16_API HINSTANCE LoadLibrary(LPCSTR path)
{
    if (path == nullptr || *path == '\0')
        return kLoadFileNotFound;
    const std::string file = LocateModule(path);
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const HINSTANCE error = FileError(file);
        return error != 0 ? error : static_cast<HINSTANCE>(kLoadBadFormat);
    }
    if (const HINSTANCE loaded = FindLoaded(handle); loaded != 0) {
        ::dlclose(handle);  // dlopen counted one more reference; the module counts its uses
        ++g_modules.at(loaded).uses;
        return loaded;
    }
    const HINSTANCE instance = NewInstanceHandle();
    if (instance == 0) {
        ::dlclose(handle);
        return kLoadOutOfMemory;
    }
    // Known before its entry runs: InitLibrary asks for its own file name
    // and resources.
    g_modules.emplace(instance, Module{handle, LoadedPath(handle, file), 1, 1,
                                       Symbol<const RESOURCEENTRY16*>(handle, "Win16Resources")});
    if (const auto entry = Symbol<LIBENTRYPROC>(handle, "InitLibrary"); entry != nullptr) {
        char commandLine[] = "";
        int accepted;
        {
            RunningEntry running(instance);
            accepted = entry(instance, instance, kLocalHeapSize, commandLine);
        }
        if (accepted == 0) {
            Unload(instance);
            return kLoadRefused;
        }
    }
    return instance;
}

// FreeLibrary: one use less; at the last, WEP(WEP_FREE_DLL) if the module has
// one, then the module is unloaded and its instance released.
WIN16_API void FreeLibrary(HINSTANCE instance)
{
    const auto module = g_modules.find(instance);
    if (module == g_modules.end() || --module->second.uses > 0)
        return;
    if (const auto exit = Symbol<WEPPROC>(module->second.handle, "WEP"); exit != nullptr) {
        RunningEntry running(instance);
        exit(WEP_FREE_DLL);
    }
    Unload(instance);
}

// GetProcAddress: the exported function `name` of the module; null for an
// unknown module or name. Ordinals do not exist for shared objects.
WIN16_API FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name)
{
    const auto module = g_modules.find(instance);
    if (module == g_modules.end() || name == nullptr || IS_INTRESOURCE(name))
        return nullptr;
    return Symbol<FARPROC>(module->second.handle, name);
}

// GetModuleFileName: the full path of a loaded module, of a child task's
// program, or, for instance 0, of the running program; cut to size - 1 and
// terminated. The number of characters stored; 0 for an unknown instance.
WIN16_API int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size)
{
    std::string path;
    if (instance == 0)
        path = ExecutablePath();
    else if (const auto module = g_modules.find(instance); module != g_modules.end())
        path = module->second.path;
    else if (const std::string* program = TaskModulePath(instance); program != nullptr)
        path = *program;
    return CopyCut(path, buffer, size);
}

// UnlockSegment: takes one lock off a module's data segment; -1 names the
// data segment of the module whose entry is running. TRUE when the segment is
// a module's; FALSE for any other selector, or -1 outside a module's entry.
WIN16_API BOOL UnlockSegment(WORD segment)
{
    const HINSTANCE owner = segment == kCurrentDataSegment ? (g_running.empty() ? 0 : g_running.back()) : segment;
    const auto module = g_modules.find(owner);
    if (module == g_modules.end())
        return FALSE;
    if (module->second.segmentLocks > 0)
        --module->second.segmentLocks;
    return TRUE;
}
