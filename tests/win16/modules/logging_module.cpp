// A module for the loader tests. It appends what happens to it to the file
// named by WIN16_TEST_MODULE_LOG, one line per event, so that a test can see
// its entry and exit procedure even after it has been unloaded. Built twice:
// MODULE_ACCEPTS 1 lets the load go on, 0 refuses it.
#include "win16/windows.h"

#include <cstdio>
#include <cstdlib>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Log(const char* format, auto... values)
{
    const char* path = std::getenv("WIN16_TEST_MODULE_LOG");
    if (path == nullptr)
        return;
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, format, values...);
        std::fputc('\n', log);
        std::fclose(log);
    }
}

const DLGITEMTEMPLATE16 kItems[] = {
    {IDOK, "button", "OK", 10, 40, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const DLGTEMPLATE16 kDialog = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 120, 60, "Module Dialog", nullptr, 0, kItems, 1,
};
constexpr WORD kStringType = 6;

}  // namespace

// Dialog 103, and a resource of another type under the number 104.
MODULE_EXPORT const RESOURCEENTRY16 Win16Resources[] = {
    {RT_DIALOG, 103, &kDialog},
    {kStringType, 104, "not a dialog"},
    {0, 0, nullptr},
};

MODULE_EXPORT int InitLibrary(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine)
{
    char name[260];
    GetModuleFileName(instance, name, sizeof name);
    const BOOL unlocked = heapSize != 0 ? UnlockSegment(static_cast<WORD>(-1)) : FALSE;
    Log("init instance=%u segment=%u heap=%u command=[%s] unlocked=%d name=%s", instance, dataSegment, heapSize,
        commandLine, unlocked, name);
    return MODULE_ACCEPTS;
}

MODULE_EXPORT int WEP(int exitType)
{
    Log("wep %d", exitType);
    return 1;
}

MODULE_EXPORT int ModuleAnswer()
{
    return 42;
}
