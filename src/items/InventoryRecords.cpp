// The inventory records, generated from their field lists.
#include "items/InventoryRecords.h"

namespace Items {

DKR_DEFINE_FIELD_RECORD(PlacedItem)
DKR_DEFINE_FIELD_RECORD(InventoryContents)
DKR_DEFINE_FIELD_RECORD(InventoryDescription)

}  // namespace Items
