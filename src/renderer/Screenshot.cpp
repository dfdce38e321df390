// Screenshots.
#include "renderer/Screenshot.h"

#include "file/FileAccess.h"
#include "platform/Dxut.h"
#include "platform/System.h"
#include "platform/gfx/D3DXBuffer.h"
#include "platform/gfx/D3DXTexture.h"

#include <cstdio>
#include <vector>

namespace Renderer {

using namespace Platform;

namespace {

// The number of a screenshot's file name; -1 for a name whose part is no number.
int64_t ScreenshotNumber(std::wstring_view name)
{
    const size_t dash = name.rfind(L'-');
    const size_t dot = name.rfind(L'.');
    if (dash == std::wstring_view::npos || dot == std::wstring_view::npos || dot <= dash + 1) return -1;
    int64_t value = 0;
    for (wchar_t c : name.substr(dash + 1, dot - dash - 1)) {
        if (c < L'0' || c > L'9') return -1;
        value = value * 10 + (c - L'0');
        if (value > 99999999) return -1;  // further numbers could not be counted past
    }
    return value;
}

}  // namespace

std::wstring NextScreenshotName(std::wstring_view folder)
{
    std::vector<std::wstring> files;
    File::ListFiles(folder, L"screenshot-*.png", 0, false, files);
    int64_t next = 0;
    for (const std::wstring& file : files) {
        const size_t slash = file.find_last_of(L"/\\");
        const int64_t number = ScreenshotNumber(slash == std::wstring::npos ? file : file.substr(slash + 1));
        if (number >= next) next = number + 1;
    }
    wchar_t digits[24];
    std::swprintf(digits, sizeof digits / sizeof digits[0], L"%04lld", static_cast<long long>(next));
    return std::wstring(L"screenshot-") + digits + L".png";
}

std::wstring ScreenshotFolder()
{
    return GameDocumentsFolder() + L"/Screenshots";
}

std::wstring NextScreenshotPath()
{
    const std::wstring folder = ScreenshotFolder();
    return folder + L"/" + NextScreenshotName(folder);
}

namespace {

// The device's back buffer (resolved when multisampled) copied into an opaque 8-bit
// system-memory surface.
HRESULT OpaqueBackBuffer(Device& device, ComPtr<IDirect3DSurface9>& opaque)
{
    const SurfaceDescription back = device.BackBuffer();
    const auto format = static_cast<D3DFORMAT>(back.format == 0 ? D3DFMT_A8R8G8B8 : back.format);
    const uint32_t width = std::max(back.width, 1u), height = std::max(back.height, 1u);
    ComPtr<IDirect3DSurface9> copy;
    HRESULT result = device.CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, copy.Receive());
    if (Failed(result)) return result;
    ComPtr<IDirect3DSurface9> target;
    result = device.GetRenderTarget(0, target.Receive());
    if (Failed(result)) return result;
    if (back.multiSampleType > 1) {
        ComPtr<IDirect3DSurface9> resolved;
        result = device.CreateRenderTarget(width, height, format, resolved.Receive());
        if (!Failed(result)) result = device.StretchRect(target.Get(), nullptr, resolved.Get(), nullptr, D3DTEXF_NONE);
        if (!Failed(result)) result = device.GetRenderTargetData(resolved.Get(), copy.Get());
    } else {
        result = device.GetRenderTargetData(target.Get(), copy.Get());
    }
    target.Reset();
    if (Failed(result)) return result;
    result = device.CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, opaque.Receive());
    if (!Failed(result))
        result = D3DXLoadSurfaceFromSurface(opaque.Get(), nullptr, nullptr, copy.Get(), nullptr, nullptr,
                                            D3DX_FILTER_NONE, 0);
    return result;
}

}  // namespace

HRESULT SaveBackBuffer(Device& device, const std::wstring& path)
{
    ComPtr<IDirect3DSurface9> opaque;
    HRESULT result = OpaqueBackBuffer(device, opaque);
    if (!Failed(result)) result = D3DXSaveSurfaceToFileW(path, D3DXIFF_PNG, opaque.Get(), nullptr, nullptr);
    return result;
}

std::vector<uint8_t> EncodeBackBuffer(Device& device)
{
    ComPtr<IDirect3DSurface9> opaque;
    ComPtr<ID3DXBuffer> png;
    if (Failed(OpaqueBackBuffer(device, opaque)) ||
        Failed(D3DXSaveSurfaceToFileInMemory(png.Receive(), D3DXIFF_PNG, opaque.Get(), nullptr, nullptr)))
        return {};
    const auto* bytes = static_cast<const uint8_t*>(png->GetBufferPointer());
    return std::vector<uint8_t>(bytes, bytes + png->GetBufferSize());
}

void TakeScreenshot()
{
    if (Device* device = Dxut::GetDevice()) TakeScreenshot(*device);
}

void TakeScreenshot(Device& device)
{
    const std::wstring path = NextScreenshotPath();
    File::CreateDirectories(ScreenshotFolder());
    SaveBackBuffer(device, path);
}

}  // namespace Renderer
