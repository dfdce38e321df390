// Device failures of loaders.
#include "Resource/D3DError.h"

#include "platform/Text.h"
#include "platform/gfx/DxErr.h"

#include <stdexcept>

namespace Resource {

// Turns device result codes into text and into exceptions. MakeD3DError only builds a D3DError,
// which the caller must throw, while ThrowIfFailed throws by itself and only for a failing code.
// What it throws is a plain std::runtime_error, so a handler for Resource::Exception does not
// catch it.
std::string DescribeD3DResult(Platform::HRESULT result)
{
    return Platform::DXGetErrorString(result) + " " + Platform::DXGetErrorDescription(result);
}

std::string D3DErrorText(Platform::HRESULT result)
{
    return DescribeD3DResult(result);
}

D3DError MakeD3DError(Platform::HRESULT result, const std::wstring& unit, int line, const std::wstring& name,
                      const std::string& detail)
{
    D3DError error(name);
    error << L"In source code file: " << unit << L" at line " << line << L",\n"
          << L"Processing file: " << name << L"\n"
          << L"Error: " << Platform::WideFromUtf8(Platform::DXGetErrorString(result)) << L"\n"
          << L"Description: " << Platform::WideFromUtf8(Platform::DXGetErrorDescription(result)) << L"\n";
    // The detail is taken as UTF-8 and widened like the two result texts above; an empty one adds
    // no line.
    if (!detail.empty()) error << L"Detail: " << Platform::WideFromUtf8(detail) << L"\n";
    return error;
}

}  // namespace Resource

namespace Resource {

void ThrowIfFailed(Platform::HRESULT result, const char* prefix)
{
    if (Platform::Failed(result)) throw std::runtime_error(prefix + DescribeD3DResult(result));
}

}  // namespace Resource
