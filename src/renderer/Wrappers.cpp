// The creation wrappers.
#include "renderer/Wrappers.h"

#include "Resource/D3DError.h"
#include "file/FileAccess.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/ShaderCompiler.h"

#include <algorithm>
#include <stdexcept>

namespace Renderer {

using namespace Platform;
using Resource::ThrowIfFailed;

// Turns creation and fetch calls that report an HRESULT into functions that return an owning
// pointer or throw. The usual path hands the call an empty ComPtr through Receive, gives the
// result to ThrowIfFailed and returns the pointer, so a caller that gets a value back knows the
// call succeeded. The functions share no state. Texture loading first reads the file, and shader
// compilation runs in two steps, the second working on the bytecode made by the first.
ComPtr<IDirect3DTexture9> LoadTextureFromPack(const std::wstring& path, Device& device, D3DPOOL pool, bool srgb)
{
    // The stream stays in a local until the function returns, so the storage behind bytes is still
    // there while D3DX decodes it.
    const auto stream = File::OpenFileStream(path);
    const auto bytes = stream->Bytes();
    // With this bit a filter takes its pixels as gamma-encoded and averages them as linear values,
    // which keeps the brightness of colour images in the smaller levels.
    const uint32_t srgbFlags = srgb ? D3DX_FILTER_SRGB : 0;
    ComPtr<IDirect3DTexture9> texture;
    // The NONPOW2 sizes keep an image of, say, 300 by 200 at that size instead of rounding it up
    // to powers of two. The zero after the filters turns colour keying off.
    ThrowIfFailed(D3DXCreateTextureFromFileInMemoryEx(
                      &device, bytes.data(), static_cast<uint32_t>(bytes.size()), D3DX_DEFAULT_NONPOW2,
                      D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, pool,
                      D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER | srgbFlags, D3DX_FILTER_BOX | srgbFlags, 0, nullptr,
                      nullptr, texture.Receive()),
                  "Unable to create texture. ");
    return texture;
}

ComPtr<IDirect3DTexture9> MakeTexture(Device& device, uint32_t width, uint32_t height, D3DFORMAT format,
                                      uint32_t usage, D3DPOOL pool)
{
    ComPtr<IDirect3DTexture9> texture;
    // A level count of 0 would ask for the full mip chain, so the 1 is not a mere default.
    ThrowIfFailed(device.CreateTexture(width, height, 1, usage, format, pool, texture.Receive()),
                  "Unable to create texture. ");
    return texture;
}

ComPtr<IDirect3DVertexBuffer9> MakeVertexBuffer(Device& device, uint32_t length, uint32_t usage, D3DPOOL pool)
{
    ComPtr<IDirect3DVertexBuffer9> buffer;
    // The 0 is the vertex format code: the buffer names no fixed layout, so a vertex declaration
    // has to supply it.
    ThrowIfFailed(device.CreateVertexBuffer(length, usage, 0, pool, buffer.Receive()),
                  "Unable to create vertex buffer. ");
    return buffer;
}

ComPtr<IDirect3DIndexBuffer9> MakeIndexBuffer(Device& device, uint32_t count, D3DFORMAT format, D3DPOOL pool)
{
    // Six indices take 12 bytes as D3DFMT_INDEX16 and 24 otherwise. The product is 32-bit, so with
    // four-byte indices the count must stay below 2^30.
    const uint32_t length = count * (format == D3DFMT_INDEX16 ? 2u : 4u);
    ComPtr<IDirect3DIndexBuffer9> buffer;
    ThrowIfFailed(device.CreateIndexBuffer(length, D3DUSAGE_WRITEONLY, format, pool, buffer.Receive()),
                  "Unable to create index buffer. ");
    return buffer;
}

ComPtr<IDirect3DVertexDeclaration9> MakeVertexDeclaration(Device& device, const D3DVERTEXELEMENT9* elements)
{
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    // No length is passed: the device reads elements up to the D3DDECL_END entry, so the array
    // must end with one.
    ThrowIfFailed(device.CreateVertexDeclaration(elements, declaration.Receive()),
                  "Unable to create vertex declaration. ");
    return declaration;
}

ComPtr<IDirect3DPixelShader9> MakePixelShader(Device& device, ID3DXBuffer& code)
{
    ComPtr<IDirect3DPixelShader9> shader;
    ThrowIfFailed(device.CreatePixelShader(code.Bytes(), shader.Receive()), "Unable to create pixel shader. ");
    return shader;
}

ComPtr<IDirect3DVertexShader9> MakeVertexShader(Device& device, ID3DXBuffer& code)
{
    ComPtr<IDirect3DVertexShader9> shader;
    ThrowIfFailed(device.CreateVertexShader(code.Bytes(), shader.Receive()), "Unable to create Vertex shader. ");
    return shader;
}

ComPtr<ID3DXLine> MakeLine(Device& device)
{
    ComPtr<ID3DXLine> line;
    ThrowIfFailed(D3DXCreateLine(&device, line.Receive()), "Unable to create line");
    return line;
}

ComPtr<ID3DXFont> MakeDebugFont(Device& device, const std::wstring& face)
{
    ComPtr<ID3DXFont> font;
    ThrowIfFailed(D3DXCreateFontW(&device, 14, 0, FW_NORMAL, 1, false, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face, font.Receive()),
                  "Unable to create font");
    return font;
}

ComPtr<IDirect3DSurface9> FetchRenderTarget(Device& device)
{
    ComPtr<IDirect3DSurface9> surface;
    // The device adds a reference to the surface it returns, and the ComPtr gives it back.
    ThrowIfFailed(device.GetRenderTarget(0, surface.Receive()), "Failed to get render target. ");
    return surface;
}

ComPtr<IDirect3DSurface9> FetchSurfaceLevel(IDirect3DTexture9& texture)
{
    ComPtr<IDirect3DSurface9> surface;
    ThrowIfFailed(texture.GetSurfaceLevel(0, surface.Receive()), "Failed to get surface level ");
    return surface;
}

CompiledShader CompileShader(std::string_view source, const char* entry, const char* profile)
{
    CompiledShader compiled;
    ComPtr<ID3DXBuffer> errors;
    // A successful compile can fill errors too, with warnings; they are dropped, as the text is
    // read only after a failure.
    const HRESULT result = D3DXCompileShader(source.data(), static_cast<uint32_t>(source.size()), nullptr, nullptr,
                                             entry, profile, 0, compiled.code.Receive(), errors.Receive(), nullptr);
    if (Failed(result)) {
        std::string message = "Unable to compile shader. " + Resource::DescribeD3DResult(result);
        if (errors) {
            const auto text = errors->Bytes();
            // The compiler's text ends in a zero byte, which must not get into the message, so the
            // copy stops there.
            message += " " + std::string(text.begin(), std::find(text.begin(), text.end(), uint8_t(0)));
        }
        throw std::runtime_error(message);
    }
    ThrowIfFailed(D3DXGetShaderConstantTableEx(compiled.code->Bytes(), D3DXCONSTTABLE_LARGEADDRESSAWARE,
                                               compiled.table.Receive()),
                  "Unable to get constant table for shader. ");
    return compiled;
}

}  // namespace Renderer
