// The lookup of an item's visual identity by the server's number.
#include "data/ItemVisualTables.h"

namespace Data {

RowRef<ItemVisualIdentity_Row> VisualIdentityOf(const DataTable<ItemVisualIdentity_Row>& table, uint16_t number)
{
    return table.FindByKey32(number);
}

}  // namespace Data
