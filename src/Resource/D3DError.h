// Device failures of loaders: the error named by the resource being processed, and
// the texts of result codes used inside other messages.
#pragma once

#include "Resource/Exception.h"
#include "platform/D3D9Types.h"

#include <string>

namespace Resource {

class D3DError : public Exception {
public:
    using Exception::Exception;
};

// "<name> <description>": the result code's symbolic name, a blank and its description.
std::string DescribeD3DResult(Platform::HRESULT result);
std::string D3DErrorText(Platform::HRESULT result);

// Named by `name`, with the details "In source code file: <unit> at line <line>,\n"
// "Processing file: <name>\n" "Error: <symbolic name>\n" "Description: <description>\n",
// then, when given, "Detail: <detail>\n" saying what in the file was wrong.
D3DError MakeD3DError(Platform::HRESULT result, const std::wstring& unit, int line, const std::wstring& name,
                      const std::string& detail = {});

}  // namespace Resource

namespace Resource {

// The creation wrappers' failure: a std::runtime_error whose text is the prefix
// followed at once by DescribeD3DResult. Nothing for a result that did not fail.
void ThrowIfFailed(Platform::HRESULT result, const char* prefix);

}  // namespace Resource
