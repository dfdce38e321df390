// The result code table.
#include "platform/gfx/DxErr.h"

#include <cstdio>

namespace Platform {

namespace {

// Turns result codes into text for error messages and logs by looking them up in one constant
// table. Both public functions go through Find, which hands back a row or null, and each supplies
// its own fallback when there is no row. The rows hold pointers to string literals, so a returned
// row stays valid for the whole run.
struct ResultRow {
    HRESULT code;
    const char* name;
    const char* description;
};

// code, name, description
constexpr ResultRow kResults[] = {
    {S_OK, "S_OK", "The operation succeeded."},
    {E_FAIL, "E_FAIL", "An unspecified failure occurred."},
    {E_NOTIMPL, "E_NOTIMPL", "The operation is not implemented."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Memory could not be allocated."},
    {E_INVALIDARG, "E_INVALIDARG", "An argument is not valid."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The texture format cannot be used here."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "The driver reported an internal error."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA", "More data is available than the buffer can hold."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device is lost and cannot be reset yet."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device is lost and can be reset now."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "The requested format or feature is not available."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "The call is not valid: a parameter or the object's state is wrong."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "The device has too little memory for the request."},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING", "The device is still busy with the object."},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is not valid."},
};

// A linear scan that stops at the first row with the code, so a second row for the same code would
// never be reached.
const ResultRow* Find(HRESULT result)
{
    for (const ResultRow& row : kResults)
        if (row.code == result) return &row;
    return nullptr;
}

}  // namespace

std::string DXGetErrorString(HRESULT result)
{
    if (const ResultRow* row = Find(result)) return row->name;
    char text[16];
    // The cast gives %X the unsigned value it expects, so a negative result prints as its bit
    // pattern; a code of 1 without a row gives "0x00000001". The text needs 11 bytes with its
    // terminator, which fits the 16.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
    return text;
}

std::string DXGetErrorDescription(HRESULT result)
{
    const ResultRow* row = Find(result);
    return row ? row->description : "Unknown error.";
}

}  // namespace Platform
