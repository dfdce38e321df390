// Feeds arbitrary bytes, cut anywhere, to the patch server's message factory through the
// dispatcher (the checks are those of MessageRoundTrip.h); every listing's names go
// through the check that guards the install folder.
#include "patching/PatchMessages.h"

#include "MessageRoundTrip.h"

namespace {

// The factory, and the name check over every name it reads.
class CheckedFactory : public Patching::PatchMessageFactory {
public:
    using PatchMessageFactory::PatchMessageFactory;
    std::unique_ptr<Network::Message> Create(uint8_t id, Network::SocketStream& stream) override
    {
        auto message = PatchMessageFactory::Create(id, stream);
        if (auto* listing = dynamic_cast<Patching::PatchFolderListing*>(message.get()))
            for (const auto& entry : listing->entries) {
                const bool valid = Patching::IsValidPatchName(entry.name);
                if (valid && (entry.name.find(L'/') != std::wstring::npos || entry.name == L".." || entry.name.empty()))
                    std::abort();
            }
        return message;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzSupport::FuzzMessageFactory<CheckedFactory>(data, size);
}
