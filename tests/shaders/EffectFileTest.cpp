// Effect files: reading through the file opener, includes from the same place, and
// the message boxes of files that are missing or do not build.
#include <gtest/gtest.h>

#include "app/Strings.h"
#include "platform/Device.h"
#include "platform/MessageBox.h"
#include "shaders/EffectFile.h"
#include "ShaderFixtures.h"

namespace Renderer {
namespace {

using namespace Platform;

// Runs a test inside a folder of content files.
struct EffectFiles : ::testing::Test {
    // The two shader files fail or succeed at different stages: Fade.fx can be built once its
    // include and macro are supplied, while Broken.fx can be opened but not built.
    void SetUp() override
    {
        std::filesystem::create_directories(folder.Path() / "Shaders");
        TestSupport::WriteFileText(folder.Path() / "Shaders/Common.fxh", "float fade_amount;\n");
        // Fade.fx takes fade_amount from the included file and NUM_SAMPLES from the caller's
        // macros, so it builds only when both reach the compiler.
        TestSupport::WriteFileText(folder.Path() / "Shaders/Fade.fx",
                                   "#include \"Shaders/Common.fxh\"\n"
                                   "float4 Fade() : COLOR0 { return fade_amount * NUM_SAMPLES; }\n"
                                   "technique PostProcessWithFade { pass { PixelShader = compile ps_3_0 Fade(); } }\n");
        TestSupport::WriteFileText(folder.Path() / "Shaders/Broken.fx",
                                   "technique T { pass { PixelShader = compile ps_3_0 Missing(); } }\n");
        // The recorded boxes are not part of the fixture, so boxes left by an earlier test would
        // spoil the check for an empty record.
        ClearRecordedMessageBoxes();
    }

    ShaderFixtures::WorkFolder folder;
    Device device;
};

TEST_F(EffectFiles, LoadsWithIncludesAndReportsWhatFails)
{
    // The list carries no count; the pair of null pointers marks its end.
    const D3DXMACRO macros[] = {{"NUM_SAMPLES", "9"}, {nullptr, nullptr}};
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(LoadEffectFile(L"Shaders/Fade.fx", device, macros, &effect), S_OK);
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->GetParameterByName(nullptr, "fade_amount"), nullptr);
    EXPECT_NE(effect->GetTechniqueByName("PostProcessWithFade"), nullptr);
    // A successful load hands its reference to the caller, who must release it.
    effect->Release();
    EXPECT_TRUE(RecordedMessageBoxes().empty());

    // A file that cannot be opened gives the caption "Fatal Error" and its path; one that opens
    // but does not build gives "Error" and a part of the build message.
    const struct {
        const wchar_t* path;
        const D3DXMACRO* macros;
        std::wstring text;
        std::wstring caption;
    } failures[] = {
        {L"Shaders/Missing.fx", nullptr, L"Error loading shader: Shaders/Missing.fx", L"Fatal Error"},
        {L"../outside.fx", nullptr, L"Error loading shader: ../outside.fx", L"Fatal Error"},
        {L"Shaders/Broken.fx", nullptr, L"technique T pass : ", L"Error"},
        {L"Shaders/Fade.fx", nullptr, L"NUM_SAMPLES", L"Error"},  // the macro it needs is not given
    };
    for (const auto& f : failures) {
        ClearRecordedMessageBoxes();
        // The pointer still holds the effect released above, so it must be cleared before the null
        // check can say anything about this load.
        effect = nullptr;
        EXPECT_EQ(LoadEffectFile(f.path, device, f.macros, &effect), E_FAIL);
        EXPECT_EQ(effect, nullptr);
        const auto boxes = RecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(f.text), std::wstring::npos) << Utility::NarrowString(boxes[0].text);
        EXPECT_EQ(boxes[0].caption, f.caption);
    }
}

// Close recognises a file by the data pointer that Open returned and accepts that pointer once.
// The failed Open leaves nothing to close, which is why the count is 1 after two calls.
TEST_F(EffectFiles, IncludeHandlerHandsOutFilesUntilClosed)
{
    ShaderIncludeHandler handler;
    const void* data = nullptr;
    uint32_t bytes = 0;
    EXPECT_EQ(handler.Open(D3DXINC_LOCAL, "Shaders/Absent.fxh", nullptr, &data, &bytes), E_FAIL);
    ASSERT_EQ(handler.Open(D3DXINC_LOCAL, "Shaders/Common.fxh", nullptr, &data, &bytes), S_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "float fade_amount;\n");
    EXPECT_EQ(handler.OpenFiles(), 1u);
    EXPECT_EQ(handler.Close(&bytes), E_FAIL);  // not handed out
    EXPECT_EQ(handler.Close(data), S_OK);
    EXPECT_EQ(handler.Close(data), E_FAIL);  // already closed
    EXPECT_EQ(handler.OpenFiles(), 0u);
}

}  // namespace
}  // namespace Renderer
