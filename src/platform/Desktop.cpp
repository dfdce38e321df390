// The desktop in use.
#include "platform/Desktop.h"

#include <atomic>

namespace Platform {

namespace {
std::atomic<Desktop*> g_desktop{nullptr};
}  // namespace

void SetDesktop(Desktop* desktop)
{
    g_desktop.store(desktop);
}

Desktop* GetDesktop()
{
    return g_desktop.load();
}

}  // namespace Platform
