/*
 * Builds the two terrain error types with streamed text, throws them, and checks the message and
 * the type that a handler sees. The text is a quoted fixed name, a colon and the streamed details.
 */
#include "terrain/GenerationErrors.h"

#include <gtest/gtest.h>

using namespace Terrain::Generation;

TEST(GenerationErrors, FixedNamesAndDetailsGiveTheTextByEitherType)
{
    try {
        // Streaming has to keep the concrete type: if it gave back a base reference, the throw
        // would slice the object and the handler below would not match.
        throw TerrainGenerationFailure() << L"Mismatching ground types at " << Utility::Point{3, 7};
    } catch (const TerrainGenerationFailure& failure) {
        EXPECT_STREQ(failure.what(), "\"Terrain Generation Failure\": Mismatching ground types at (3, 7)");
    }
    try {
        CriticalTerrainGenerationError error;
        AppendErrorString(L"Sub-graph is larger", error) << L" than container graph";
        throw error;
    } catch (const Resource::Exception& error) {
        EXPECT_STREQ(error.what(), "\"Critical Terrain Generation Error\": Sub-graph is larger than container graph");
        // The handler takes the common base, so the cast shows that the thrown object is still the
        // derived type.
        EXPECT_NE(dynamic_cast<const CriticalTerrainGenerationError*>(&error), nullptr);
    }
}

TEST(GenerationErrors, TheTwoTypesAreCaughtApart)
{
    int failures = 0;
    int critical = 0;
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0) throw TerrainGenerationFailure() << L"x";
            // Were this type derived from the other, the first handler would take it too and the
            // counts would be 2 and 0.
            throw CriticalTerrainGenerationError() << L"y";
        } catch (const TerrainGenerationFailure&) {
            ++failures;
        } catch (const CriticalTerrainGenerationError&) {
            ++critical;
        }
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(critical, 1);
}
