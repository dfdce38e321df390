// The shared records, generated from their field lists.
#include "network/SharedRecords.h"

namespace Network {

// Generates the record functions from their field lists and reads the two actor-effect lists
// through a FieldReader, keeping a list only if the stream did not run short.
DKR_DEFINE_FIELD_RECORD(KnownPlayerRecord)
DKR_DEFINE_FIELD_RECORD(VoteState)
DKR_DEFINE_FIELD_RECORD(PublicPartyRecord)
DKR_DEFINE_FIELD_RECORD(PvpMatchRecord)
DKR_DEFINE_FIELD_RECORD(TradeRequestRecord)
DKR_DEFINE_FIELD_RECORD(ActorEffectRecord)
DKR_DEFINE_FIELD_RECORD(ActorEffectEndRecord)

void ReadActorEffects(SocketStream& stream, std::vector<ActorEffectRecord>& effects)
{
    FieldReader reader(stream);
    reader(List<2>(effects));
    // Tested once after the whole list, so records read before the shortfall go too.
    if (stream.Underflow()) effects.clear();
}

void ReadActorEffectEnds(SocketStream& stream, std::vector<ActorEffectEndRecord>& ends)
{
    FieldReader reader(stream);
    reader(List<2>(ends));
    if (stream.Underflow()) ends.clear();
}

}  // namespace Network
