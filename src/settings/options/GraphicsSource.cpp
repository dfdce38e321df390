// The Graphics page's view of the renderer.
#include "settings/options/GraphicsSource.h"

#include "platform/DxutAdapters.h"
#include "renderer/Renderer.h"

namespace Settings {

// Connects the page to the live renderer. Each function asks the renderer or the adapter list
// again when called, so Refresh sees the present state and not a copy from when the source was
// made.
GraphicsSource GraphicsSource::FromRenderer()
{
    GraphicsSource source;
    source.applied = [] { return Renderer::GetRenderer().GetDisplaySettings(); };
    source.capabilities = [] { return Renderer::GetRenderer().Capabilities(); };
    source.adapters = [] {
        std::vector<AdapterChoice> choices;
        for (const Platform::Dxut::AdapterInfo& adapter : Platform::Dxut::Adapters())
            choices.push_back({static_cast<int32_t>(adapter.ordinal), adapter.description, adapter.description});
        return choices;
    };
    return source;
}

}  // namespace Settings
