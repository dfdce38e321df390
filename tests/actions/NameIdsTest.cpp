// The name ids and association keys the client shares with the server.
#include "actions/NameIds.h"
#include "app/Hashes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The constants are made while compiling.
static_assert(Actions::ActionId::Melee == 0xB188);
static_assert(Actions::EventId::Contact == 0x9B8D);
static_assert(Actions::AssociationKey::Parent == 0x7700C879u);

TEST(NameIds, WorkedValues)
{
    struct Case {
        const char* name;
        uint16_t nameId;
        uint16_t eventId;
    };
    const Case cases[] = {
        {"Melee", 0xB188, 0xB188},
        {"Move", 0x2909, 0xA909},
        {"contact", 0x1B8D, 0x9B8D},
        {"", 0x0000, 0x8000},
        {"a", 0x0061, 0x8061},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Actions::NameId16(c.name), c.nameId) << c.name;
        EXPECT_EQ(Actions::EventNameId16(c.name), c.eventId) << c.name;
    }
    EXPECT_EQ(Actions::ActionId::Move, 0x2909);
    EXPECT_EQ(Actions::ActionId::Melee, 0xB188);
}

TEST(NameIds, FoldsFnv1FromZeroMultiplyingFirst)
{
    // h before folding for "Melee" is 0xF59C4414.
    uint32_t h = 0;
    for (const char c : std::string("Melee")) h = (h * 16777619u) ^ static_cast<uint8_t>(c);
    EXPECT_EQ(h, 0xF59C4414u);
    EXPECT_EQ(Actions::NameId16("Melee"), static_cast<uint16_t>((h ^ (h >> 16)) & 0xFFFF));
}

TEST(NameIds, CaseAndHighBytesCount)
{
    EXPECT_NE(Actions::NameId16("melee"), Actions::NameId16("Melee"));
    // A byte of 0xE9 enters as 233, not as a negative char: one byte gives itself.
    EXPECT_EQ(Actions::NameId16("\xE9"), 0x00E9);
    EXPECT_EQ(Actions::NameId16("\xFF"), 0x00FF);
    // Two bytes: h = b0 * prime ^ b1, so a sign-extended b0 would change the result.
    const uint32_t h = (0x80u * 16777619u) ^ 0x41u;
    EXPECT_EQ(Actions::NameId16("\x80" "A"), static_cast<uint16_t>(h ^ (h >> 16)));
}

TEST(NameIds, EventIdUpToTheZeroByteEqualsTheExactLength)
{
    const char text[] = "hit_ground\0ignored";
    EXPECT_EQ(Actions::EventNameId16(text, Actions::UpToZeroByte), Actions::EventNameId16(text, 10));
    EXPECT_EQ(Actions::EventNameId16(text, Actions::UpToZeroByte), Actions::EventId::HitGround);
    EXPECT_NE(Actions::EventNameId16(text, sizeof text - 1), Actions::EventId::HitGround);
    EXPECT_EQ(Actions::EventNameId16("", Actions::UpToZeroByte), 0x8000);
}

TEST(NameIds, DeclaredNamesAreDistinct)
{
    std::set<uint16_t> actions;
    for (const char* name : Actions::ActionNames) actions.insert(Actions::NameId16(name));
    EXPECT_EQ(Actions::ActionNames.size(), 142u);
    EXPECT_EQ(actions.size(), 142u);
    std::set<uint16_t> events;
    for (const char* name : Actions::EventNames) {
        const uint16_t id = Actions::EventNameId16(name);
        EXPECT_GE(id, 0x8000) << name;
        events.insert(id);
    }
    EXPECT_EQ(events.size(), 8u);
}

TEST(NameIds, AssociationKeysHashUtf16LeBytes)
{
    EXPECT_EQ(Actions::AssociationKey::Parent, 0x7700C879u);
    EXPECT_EQ(Actions::AssociationKey::Triggerer, 0x740A1E11u);
    // The same as the run-time hash over the 12 bytes; the 6 narrow bytes differ.
    const uint8_t wide[] = {'p', 0, 'a', 0, 'r', 0, 'e', 0, 'n', 0, 't', 0};
    EXPECT_EQ(Utility::MurmurHash2(wide, sizeof wide, 0), Actions::AssociationKey::Parent);
    EXPECT_NE(Utility::MurmurHash2("parent", 6, 0), Actions::AssociationKey::Parent);
    // Units above 0xFF contribute both bytes.
    const uint8_t high[] = {0x34, 0x12};
    EXPECT_EQ(Actions::AssociationKeyOf(L"\x1234"), Utility::MurmurHash2(high, 2, 0));
}

}  // namespace
