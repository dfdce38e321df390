// The lookup of an item's visual identity by the server's number.
#include "data/ItemVisualTables.h"

namespace Data {

RowRef<ItemVisualIdentity_Row> VisualIdentityOf(const DataTable<ItemVisualIdentity_Row>& table, uint16_t number)
{
    return table.FindByKey32(number);
}

// The loaders of the tables declared in ItemVisualTables.h.
DKR_INSTANTIATE_TABLE(ItemVisualIdentity)
DKR_INSTANTIATE_TABLE(ItemVisualEffect)

}  // namespace Data
