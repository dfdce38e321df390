// The character panel tests' stat names: a Stats table of s1 to s12 (id n is "s<n>",
// its text "Text <n>") in a manager of the test's own, and row files read from text.
#pragma once

#include "Resource/ResourceManager.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "ingameui/panels/CharacterStatFile.h"

#include <sstream>
#include <string>
#include <vector>

namespace PanelsTesting {

class StatNames {
public:
    StatNames()
    {
        Data::TableWriter w(28);
        for (uint32_t i = 0; i < 12; ++i) {
            const uint32_t row = w.AddRow();
            w.String(row, 0, L"s" + std::to_wstring(i + 1));
            w.String(row, 12, L"Text " + std::to_wstring(i + 1));
        }
        table_ = Data::GetTableFromBytes<Data::Stats_Row>(manager_, w.Bytes());
    }
    const Data::DataTable<Data::Stats_Row>& Table() const { return *table_; }

private:
    Resource::ResourceManager manager_;
    Data::TableHandle<Data::Stats_Row> table_;
};

// The records of a row file body after its list name.
inline std::vector<UI::CharacterStatRecord> ReadRecords(const StatNames& names, const std::wstring& body)
{
    std::wistringstream in(L"\"list\"\r\n" + body);
    std::vector<UI::CharacterStatRecord> records;
    UI::ReadCharacterStatRecords(in, L"rows.txt", names.Table(),
                                 [&](UI::CharacterStatRecord record) { records.push_back(std::move(record)); });
    return records;
}

}  // namespace PanelsTesting
