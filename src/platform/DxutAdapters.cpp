// The enumeration's adapters.
#include "platform/DxutAdapters.h"

namespace Platform::Dxut {

namespace {

std::vector<AdapterInfo>& List()
{
    static std::vector<AdapterInfo> adapters{{0, L"Headless Display Adapter"}};
    return adapters;
}

}  // namespace

const std::vector<AdapterInfo>& Adapters()
{
    return List();
}

void SetAdapters(std::vector<AdapterInfo> adapters)
{
    List() = std::move(adapters);
}

}  // namespace Platform::Dxut
