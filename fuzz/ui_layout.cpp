// Fuzz target: layout files. The first byte picks how the rest becomes the file:
// 0 its bytes as they are (UTF-16LE units, any byte-order mark), 1 each byte one unit
// (ASCII layouts such as the gallery, mutated), 2 each byte one token of a table that
// holds every keyword, the punctuation and a few names, numbers and strings. The file
// is loaded into a frame. Findings: a crash, a hang, or an exception other than a
// failed load (std::runtime_error, an image lookup's Resource::Exception, a control
// type that cannot be made).
#include "Resource/Exception.h"
#include "OwnFolder.h"
#include "platform/Text.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/layout/UiConstants.h"
#include "ui/layout/UiParser.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path& path = Fuzzing::OwnFolder();
        std::filesystem::current_path(path);
        UI::UIManager& manager = UI::GetUIManager();
        manager.SetBaseResolution(1920, 1080);
        manager.SetScreenSize(1920, 1080);
        manager.UpdateScale();
        UI::SetUiLoadMessageStream(nullptr);
        return path;
    }();
    return folder;
}

const std::vector<std::wstring>& TokenTable()
{
    static const std::vector<std::wstring> table = [] {
        std::vector<std::wstring> tokens;
        for (const std::wstring_view keyword : UI::UiKeywordTexts()) tokens.emplace_back(keyword);
        for (const wchar_t* extra : {L"<DEFINITIONS>", L"=", L"(", L",", L")", L";", L"+", L"-", L"*", L"/", L":",
                                     L"%", L"$", L".", L"Frame", L"Label", L"Button", L"ContextMenu", L"a", L"b",
                                     L"a.b", L"0", L"1", L"2.5", L"1920", L"\"t.ui\"", L"\"x\"", L"\"\\\"\"",
                                     L"\"Art/2DArt/UIImages/Background1\"", L"/*", L"*/", L"//", L"\n"})
            tokens.emplace_back(extra);
        return tokens;
    }();
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ScratchFolder();
    TokenTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& folder = ScratchFolder();
    if (size < 1) return 0;
    std::vector<uint8_t> bytes;
    const uint8_t mode = data[0] % 3;
    if (mode == 0) {
        bytes.assign(data + 1, data + size);
    } else {
        std::wstring text;
        for (size_t i = 1; i < size; ++i) {
            if (mode == 1) {
                text.push_back(wchar_t(data[i]));
            } else {
                text += TokenTable()[data[i] % TokenTable().size()];
                text.push_back(L' ');
            }
        }
        Platform::AppendUtf16Le(bytes, text);
    }
    {
        std::ofstream out(folder / "t.ui", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    UI::Frame frame;
    try {
        frame.LoadUiFile(L"t.ui");
    } catch (const std::runtime_error&) {
        // a failed load
    } catch (const Resource::Exception&) {
        // an image name without a definition
    } catch (const std::logic_error&) {
        // a control type that NewControl cannot make
    }
    UI::ClearUiConstants();
    UI::ClearImageDefinitions();
    return 0;
}
