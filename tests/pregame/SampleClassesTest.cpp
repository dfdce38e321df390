// The sample content's character classes as the character screens read them: every class
// the screens offer has a name, and each of the six classes the screens and the login
// scene's hold show is found by its class path, naming a portrait that the pre-game art
// defines and a hold model that the content holds.
#include "data/CharacterTables.h"
#include "items/CharacterTables.h"

#include "Resource/ResourceManager.h"
#include "platform/Text.h"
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
        for (uint32_t i = 1; i < 7; ++i) {
            const std::wstring portrait = Items::CharacterClassText(*table, i);
            const std::wstring suffix(Items::ClassAttributeSuffix(i));
            ASSERT_GE(portrait.size(), suffix.size()) << i;
            EXPECT_EQ(portrait.substr(portrait.size() - suffix.size()), suffix) << i;
            EXPECT_NE(UI::FindImageDefinition(portrait), nullptr) << i;
            // The row found by the path is the class of that index.
            const auto row = table->FindById(Items::CharacterClassPath(i));
            ASSERT_TRUE(row) << i;
            EXPECT_EQ(row->ClassIndex, static_cast<int32_t>(i));
            const std::wstring model(row->AnimatedObject);
            EXPECT_FALSE(model.empty()) << i;
            EXPECT_TRUE(std::filesystem::is_regular_file(Platform::Utf8FromWide(model))) << i;
        }
    }
    std::filesystem::current_path(previous);
}
