// The shared message shapes, generated from their field lists.
#include "network/MessageShapes.h"

namespace Network {

DKR_DEFINE_FIELD_MESSAGE(IdOnlyMessage)
DKR_DEFINE_FIELD_MESSAGE(U8Message)
DKR_DEFINE_FIELD_MESSAGE(U16Message)
DKR_DEFINE_FIELD_MESSAGE(U32Message)
DKR_DEFINE_FIELD_MESSAGE(TwoU32Message)
DKR_DEFINE_FIELD_MESSAGE(TripleU32Message)
DKR_DEFINE_FIELD_MESSAGE(IdByteMessage)
DKR_DEFINE_FIELD_MESSAGE(ByteIdMessage)
DKR_DEFINE_FIELD_MESSAGE(WideStringMessage)
DKR_DEFINE_FIELD_MESSAGE(U16U32Message)
DKR_DEFINE_FIELD_MESSAGE(FourU32ByteMessage)

}  // namespace Network
