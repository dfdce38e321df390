/*
 * Feeds text blocks to the two settings readers and compares the parsed values, or the exact error
 * details they throw. Each test walks a table of cases in which an empty error means the block
 * must read and a filled one means it must throw Resource::Exception. No device or texture is
 * needed: the texture reader gets a callback that notes the names it is asked for and returns an
 * empty handle.
 */
#include "renderer/PostProcessingSettings.h"

#include "Resource/Exception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Renderer;

TEST(PostProcessingSettings, BlocksAndTheirErrors)
{
    struct Case {
        std::wstring text;
        PostProcessingSettings expected;
        std::wstring error;   // empty: reads
    } cases[] = {
        {L"{ 0.4 2.5 0.25 }", {0.4f, 2.5f, 0.25f}, L""},
        {L"{\n1\t2\n3}  rest", {1, 2, 3}, L""},
        {L"{ 0.4 2.5 }", {}, L"Failed to read PostProcessingSettings"},
        {L"{ 0.4 2.5 0.3", {}, L"Failed to read PostProcessingSettings"},
        {L"{ 0.4 2.5 0.3 0.1 }", {}, L"Failed to read PostProcessingSettings"},
        {L"( 0.4 2.5 0.3 )", {}, L"Expected { to open PostProcessingSettings"},
        {L"", {}, L"Expected { to open PostProcessingSettings"},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.text);
        // Both branches check the error, so a case that goes the wrong way fails either way: a
        // block that reads despite a filled error, or a throw where the expected text is empty.
        try {
            EXPECT_EQ(ReadPostProcessingSettings(in, L"Env/a.env"), c.expected);
            EXPECT_TRUE(c.error.empty()) << "read " << in.tellg();
        } catch (const Resource::Exception& e) {
            EXPECT_EQ(e.Details(), c.error);
            EXPECT_EQ(e.Name(), L"Env/a.env");
        }
    }
}

TEST(PostTransform, BlocksTheTextureAndTheirErrors)
{
    struct Case {
        std::wstring text;
        bool enable;
        std::vector<std::wstring> acquired;
        std::wstring error;
        std::wstring rest;   // what the stream holds after the block
    } cases[] = {
        {L"{ 1 \"Art/Grade.dds\" } x", true, {L"Art/Grade.dds"}, L"", L" x"},
        {L"{ 0 \"Art/Two words.dds\"}", false, {L"Art/Two words.dds"}, L"", L""},
        {L"{ 1 \"\" }", true, {}, L"", L""},   // enabled without a texture
        {L"PostTransform2 { 1 \"a\" }", false, {}, L"", L" { 1 \"a\" }"},   // not a block: consumed
        {L"", false, {}, L"", L""},                                         // the stream ended before it
        {L"{ 1 Art/Grade.dds }", false, {}, L"Failed to read PostTransform settings", L""},
        {L"{ 1 \"Art/Grade.dds }", false, {}, L"Failed to read PostTransform settings", L""},
        {L"{ 1 \"a\" ", false, {}, L"Failed to read PostTransform settings", L""},
        {L"{ 2 \"a\" }", false, {}, L"Failed to read PostTransform settings", L""},
    };
    for (const Case& c : cases) {
        std::wistringstream in(c.text);
        std::vector<std::wstring> acquired;
        auto acquire = [&](const std::wstring& file) {
            acquired.push_back(file);
            return Resource::Handle<Resource::TextureResource>();
        };
        try {
            const PostTransform t = ReadPostTransform(in, L"Env/a.env", acquire);
            EXPECT_TRUE(c.error.empty());
            EXPECT_EQ(t.enable, c.enable);
            in.clear();
            // Buffer iterators skip no whitespace, so the blank before x in the first case counts
            // as unread text.
            std::wstring rest(std::istreambuf_iterator<wchar_t>(in), {});
            EXPECT_EQ(rest, c.rest);
        } catch (const Resource::Exception& e) {
            EXPECT_EQ(e.Details(), c.error);
        }
        // Stands after the catch so that it covers failed reads too: a block that throws must not
        // have asked for its texture, even when the name itself was readable, as in the case
        // without a closing brace.
        EXPECT_EQ(acquired, c.acquired);
    }
}

}  // namespace
