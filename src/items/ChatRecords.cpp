// The chat body, generated from its field list.
#include "items/ChatRecords.h"

namespace Items {

DKR_DEFINE_FIELD_RECORD(ChatMessageWithItems)

}  // namespace Items
