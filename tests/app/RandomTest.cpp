#include "app/Random.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Every test sets the global state it starts from and puts back what it found.
class RandomTest : public testing::Test {
protected:
    void SetUp() override { saved_ = Utility::GetRandomState(); }
    void TearDown() override { Utility::SetRandomState(saved_); }

private:
    uint32_t saved_ = 0;
};

std::vector<uint32_t> Draw(uint32_t (*draw)(uint32_t), uint32_t argument, int count)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(draw(argument));
    return values;
}

}  // namespace

TEST_F(RandomTest, StepSequenceFromTheInitialState)
{
    Utility::SetRandomState(1);
    EXPECT_EQ(Draw(Utility::RandomBits, 15, 10),
              (std::vector<uint32_t>{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086}));
    EXPECT_EQ(Utility::GetRandomState(), 267834847u);

    uint32_t own = 1;
    EXPECT_EQ(Utility::RandomStep(own), 16838u);
    EXPECT_EQ(own, 1103527590u);
}

TEST_F(RandomTest, RandomBitsTakesFifteenBitsPerStepHighestFirst)
{
    struct Case {
        uint32_t bits;
        uint32_t value;
        uint32_t stateAfter;
    };
    const Case cases[] = {
        {0, 0, 1},                     // no step at all
        {1, 0, 1103527590u},           // low bit of 16838
        {15, 16838, 1103527590u},
        {20, 538846, 2524885223u},     // 16838 << 5 | (5758 & 31)
        {31, 1103506685, 662824084u},  // three steps: 15, 15, 1
        {32, 2207013369u, 662824084u}, // three steps: 15, 15, 2
    };
    for (const Case& c : cases) {
        Utility::SetRandomState(1);
        EXPECT_EQ(Utility::RandomBits(c.bits), c.value) << c.bits << " bits";
        EXPECT_EQ(Utility::GetRandomState(), c.stateAfter) << c.bits << " bits";
    }
}

TEST_F(RandomTest, RandomBelowRejectsValuesOfNOrMore)
{
    // From this state the raw 3-bit draws are 4 4 5 2 7 5 5 2 2 5 4 3 6 7 3 0.
    Utility::SetRandomState(12345);
    EXPECT_EQ(Draw(Utility::RandomBits, 3, 16),
              (std::vector<uint32_t>{4, 4, 5, 2, 7, 5, 5, 2, 2, 5, 4, 3, 6, 7, 3, 0}));

    // RandomBelow(6) draws 3 bits per try and throws away the 7 and the 6, 7: twelve
    // values from fifteen steps.
    Utility::SetRandomState(12345);
    EXPECT_EQ(Draw(Utility::RandomBelow, 6, 12), (std::vector<uint32_t>{4, 4, 5, 2, 5, 5, 2, 2, 5, 4, 3, 3}));
    EXPECT_EQ(Utility::GetRandomState(), 0x65136930u);

    Utility::SetRandomState(1);
    EXPECT_EQ(Draw(Utility::RandomBelow, 1000, 5), (std::vector<uint32_t>{454, 638, 897, 107, 331}));
    EXPECT_EQ(Utility::GetRandomState(), 4182499122u);

    // Past 2^31 a draw needs 32 bits.
    Utility::SetRandomState(1);
    EXPECT_EQ(Draw(Utility::RandomBelow, 0x80000001u, 3), (std::vector<uint32_t>{535571191, 1190706289, 652558399}));
    EXPECT_EQ(Utility::GetRandomState(), 675780521u);
}

TEST_F(RandomTest, RandomBelowOfZeroOrOneMakesNoStep)
{
    for (uint32_t n : {0u, 1u}) {
        Utility::SetRandomState(99);
        EXPECT_EQ(Utility::RandomBelow(n), 0u);
        EXPECT_EQ(Utility::GetRandomState(), 99u);
    }
    Utility::SetRandomState(99);
    EXPECT_LT(Utility::RandomBelow(2), 2u);
    EXPECT_NE(Utility::GetRandomState(), 99u);
}

TEST_F(RandomTest, ScopedStateRunsWorkOnAPrivateState)
{
    uint32_t privateState = 1;
    Utility::SetRandomState(777);
    {
        Utility::ScopedRandomState scope(privateState);
        EXPECT_EQ(Utility::RandomBits(15), 16838u);
    }
    EXPECT_EQ(Utility::GetRandomState(), 777u);
    EXPECT_EQ(privateState, 1103527590u);
    // The next run continues the private sequence.
    {
        Utility::ScopedRandomState scope(privateState);
        EXPECT_EQ(Utility::RandomBits(15), 5758u);
    }

    // Work that throws still hands its advanced state back and restores the global one.
    privateState = 1;
    EXPECT_THROW(
        {
            Utility::ScopedRandomState scope(privateState);
            Utility::RandomBits(30);
            throw std::runtime_error("generation failed");
        },
        std::runtime_error);
    EXPECT_EQ(Utility::GetRandomState(), 777u);
    EXPECT_EQ(privateState, 2524885223u);
}
