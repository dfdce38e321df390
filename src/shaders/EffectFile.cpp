// Effect files and their include handler.
#include "shaders/EffectFile.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <stdexcept>

namespace Renderer {

using namespace Platform;

namespace {

// The file's stream, or null when the opener cannot read it.
std::unique_ptr<File::FileStream> TryOpen(const std::wstring& path)
{
    try {
        return File::OpenFileStream(path);
    } catch (const std::runtime_error&) {  // the file errors: missing, unmappable, a broken pack record
        return nullptr;
    }
}

}  // namespace

// Open and Close work as a pair: the address handed out here is also the key by which Close finds
// the stream again.
HRESULT ShaderIncludeHandler::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*, const void** data,
                                   uint32_t* bytes)
{
    if (fileName == nullptr || data == nullptr || bytes == nullptr) return E_FAIL;
    std::unique_ptr<File::FileStream> stream = TryOpen(Utility::WidenString(fileName));
    if (!stream) return E_FAIL;
    const std::span<const uint8_t> contents = stream->Bytes();
    *data = contents.data();
    *bytes = static_cast<uint32_t>(contents.size());
    // The list takes ownership of the stream so that the bytes outlive this call. Only the pointer
    // to the stream moves, so the address already written to `data` stays valid.
    open_.emplace_back(*data, std::move(stream));
    return S_OK;
}

HRESULT ShaderIncludeHandler::Close(const void* data)
{
    const auto found =
        std::find_if(open_.begin(), open_.end(), [data](const auto& entry) { return entry.first == data; });
    if (found == open_.end()) return E_FAIL;
    open_.erase(found);
    return S_OK;
}

HRESULT MissingFromEffect(const std::wstring& path, const std::string& what)
{
    // The path and reason are recorded and the fixed E_FAIL goes back, so a caller can return this
    // call's result directly.
    Resource::NoteContentFailure(path, "the effect has no " + what);
    return E_FAIL;
}

HRESULT LoadEffectFile(const std::wstring& path, Device& device, const D3DXMACRO* macros, ID3DXEffect** effect)
{
    const std::unique_ptr<File::FileStream> file = TryOpen(path);
    if (!file) {
        Resource::NoteContentFailure(path, "the file cannot be opened");
        ShowMessageBox(L"Error loading shader: " + path, L"Fatal Error");
        return E_FAIL;
    }
    // A view into `file`, which therefore has to stay open until the effect is created.
    const std::span<const uint8_t> bytes = file->Bytes();
    ShaderIncludeHandler includes;
    ID3DXBuffer* messages = nullptr;
    const HRESULT result =
        D3DXCreateEffect(&device, bytes.data(), static_cast<uint32_t>(bytes.size()), macros, &includes,
                         D3DXSHADER_DEBUG | D3DXSHADER_OPTIMIZATION_LEVEL3, nullptr, effect, &messages);
    if (result < 0) Resource::NoteContentFailure(path, "the effect does not compile");
    // The size check comes before the subtraction below: the text is passed on without its last
    // byte, the terminator, and a size of 0 minus 1 would wrap around.
    if (result < 0 && messages != nullptr && messages->GetBufferSize() > 0) {
        const auto* text = static_cast<const char*>(messages->GetBufferPointer());
        ShowMessageBox(Utility::WidenString(std::string_view(text, messages->GetBufferSize() - 1)), L"Error");
    }
    // A raw COM pointer, so it is released by hand, on success as well as on failure.
    if (messages != nullptr) messages->Release();
    return result;
}

}  // namespace Renderer
