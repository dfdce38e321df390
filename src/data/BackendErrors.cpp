// Backend error texts.
#include "data/BackendErrors.h"

#include "data/Tables.h"

namespace Data {

// Reduces the argument to a one-byte code and copies the matching row's text, so the result does
// not depend on the table handle released on return.
std::wstring GetBackendErrorText(uint32_t argument)
{
    // 0x0105 gives code 5, which reads row 4; 0x0100 counts as no error.
    const uint32_t code = argument & 0xFF;
    if (code == 0) return {};
    const TableHandle<BackendErrors_Row> table = GetBackendErrorsTable(Resource::GetDefaultResourceManager());
    const RowRef<BackendErrors_Row> row = table->RowAt(code - 1);
    if (!row) return L"Error code " + std::to_wstring(code);
    return std::wstring(row->Text);
}

}  // namespace Data
