// The sample content's character classes as the character screens read them: every class
// the screens offer has a name, and the classes found by their class paths name a
// portrait that the pre-game art defines.
#include "data/CharacterTables.h"
#include "items/CharacterTables.h"

#include "Resource/ResourceManager.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "ui/ImageReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

TEST(SampleClasses, EveryClassHasANameAndTheClassPathsNameDefinedPortraits)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
    {
        // The harness reads the UI settings that list the image definition files.
        Tools::PreGameHarness harness;
        UI::LoadImageDefinitions();
        const auto table = Data::GetCharactersTable(Resource::GetDefaultResourceManager());
        const Data::PerClassTables classes = Data::BuildPerClassTables(*table);
        ASSERT_GE(classes.names.size(), 7u);
        std::set<std::wstring> names;
        for (uint32_t i = 0; i < 7; ++i) {
            EXPECT_FALSE(classes.names[i].empty()) << i;
            names.insert(std::wstring(classes.names[i]));
        }
        EXPECT_EQ(names.size(), 7u);
        for (uint32_t i = 2; i < 7; ++i) {
            const std::wstring portrait = Items::CharacterClassText(*table, i);
            const std::wstring suffix(Items::ClassAttributeSuffix(i));
            ASSERT_GE(portrait.size(), suffix.size()) << i;
            EXPECT_EQ(portrait.substr(portrait.size() - suffix.size()), suffix) << i;
            EXPECT_NE(UI::FindImageDefinition(portrait), nullptr) << i;
            // The row found by the path is the class of that index.
            EXPECT_EQ(table->FindById(Items::CharacterClassPath(i))->ClassIndex, static_cast<int32_t>(i));
        }
    }
    std::filesystem::current_path(previous);
}
