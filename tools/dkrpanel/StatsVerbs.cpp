// dkrpanel stats-file: the character panel's row file as the panel files it.
#include "StatsVerbs.h"

#include "Resource/Exception.h"
#include "ingameui/panels/CharacterStatFile.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <iostream>
#include <span>
#include <sstream>
#include <string>

namespace PanelTool {

namespace {

// One line per record: line breaks and tabs of a title written as their escapes.
std::string OneLine(const std::wstring& text)
{
    std::wstring escaped;
    for (const wchar_t c : text) {
        if (c == L'\n') escaped += L"\\n";
        else if (c == L'\t') escaped += L"\\t";
        else escaped += c;
    }
    return Platform::Utf8FromWide(escaped);
}

}  // namespace

int StatsFileVerb(const std::vector<std::string>& args)
{
    if (args.size() != 1) return 2;
    const std::wstring path = Platform::WideFromUtf8(args[0]);
    UI::CharacterStatGroups groups;
    std::vector<std::string> rows;
    try {
        // FILE is any file of the disk, not only content below the current folder.
        const auto bytes = Platform::ReadWholeFile(path);
        if (!bytes) {
            Resource::Exception error(path);
            error << "Failed to open character panel stats descriptions file";
            throw error;
        }
        std::span<const uint8_t> text(*bytes);
        if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE) text = text.subspan(2);
        std::wistringstream in(Platform::WideFromUtf16Le(text.first(text.size() & ~size_t{1})));
        const auto statsTable = UI::CharacterStatsTable();
        groups.Load(in, path, *statsTable, nullptr, [&](const UI::CharacterStatRecord& record) {
            rows.push_back("row " + OneLine(record.context) + " " + OneLine(record.group) + " " +
                           OneLine(record.title) + " " + std::to_string(record.description->Stats().front()));
        });
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << "\n";
        return 1;
    }
    for (const std::wstring& name : groups.ContextNames()) std::cout << "context " << OneLine(name) << "\n";
    for (const auto& [context, group] : groups.Tabs())
        std::cout << "tab " << OneLine(context) << " " << OneLine(group) << "\n";
    for (const std::string& row : rows) std::cout << row << "\n";
    std::cout << "rows " << rows.size() << "\n";
    return 0;
}

}  // namespace PanelTool
