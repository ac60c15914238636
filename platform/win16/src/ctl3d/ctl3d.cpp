// CTL3D, the 3-D look for dialogs: which application instances have
// registered with it and asked for every dialog to be subclassed.
//
// The look itself is the UI backends' business; what the kit keeps, and
// what the test library reads, is who registered, who asked for automatic
// subclassing, and how often registering and unregistering were asked for.
#include "test_hooks.h"

#include <map>

namespace win16::detail {
namespace {

struct Client {
    bool autoSubclass = false;
};

std::map<HINSTANCE, Client> g_clients;
unsigned g_registerCalls = 0;
unsigned g_unregisterCalls = 0;

}  // namespace

Ctl3dClientState Ctl3dClient(HINSTANCE instance)
{
    const auto client = g_clients.find(instance);
    if (client == g_clients.end())
        return {};
    return {.registered = true, .autoSubclass = client->second.autoSubclass};
}

unsigned Ctl3dRegisterRequests()
{
    return g_registerCalls;
}

unsigned Ctl3dUnregisterRequests()
{
    return g_unregisterCalls;
}

void ResetCtl3d()
{
    g_clients.clear();
    g_registerCalls = 0;
    g_unregisterCalls = 0;
}

}  // namespace win16::detail

using namespace win16::detail;

// Ctl3dRegister: TRUE when the instance is now registered; FALSE for no
// instance, or one that is registered already.
WIN16_API BOOL Ctl3dRegister(HINSTANCE instance)
{
    ++g_registerCalls;
    return instance != 0 && g_clients.try_emplace(instance).second;
}

// Ctl3dAutoSubclass: every dialog of a registered instance gets the 3-D look;
// FALSE when the instance has not registered.
WIN16_API BOOL Ctl3dAutoSubclass(HINSTANCE instance)
{
    const auto client = g_clients.find(instance);
    if (client == g_clients.end())
        return FALSE;
    client->second.autoSubclass = true;
    return TRUE;
}

// Ctl3dUnregister: forgets the instance; FALSE when it had not registered.
WIN16_API BOOL Ctl3dUnregister(HINSTANCE instance)
{
    ++g_unregisterCalls;
    return g_clients.erase(instance) == 1;
}
