// dkrdata: looks inside game data files with the loader the game uses.
//   dkrdata tables                 every declared table: file, row type, row size
//   dkrdata dump FILE.dat          each row on one line, name=value pairs in column order; FILE
//                                  as named, the tables its rows refer to from its content
//                                  folder (the folder holding its "Data" folder), else from
//                                  the build's pack
//   dkrdata dump PACK PATH         the same for a file inside a pack
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolPack.h"
#include "support/ToolUsage.h"
#include "Resource/ResourceManager.h"
#include "app/Strings.h"
#include "data/AllTables.h"
#include "file/FileAccess.h"
#include "file/PackFile.h"
#include "platform/Text.h"

namespace {

const Tools::ToolUsage kUsage("dkrdata", {
    {"tables", "every declared table: file, row type, row size"},
    {"dump [PACK] PATH", "a table's rows, name=value pairs; PATH a file, or inside PACK when given"},
});

struct UsageError {};

std::string Utf8(std::wstring_view text)
{
    return Platform::Utf8FromWide(text);
}

// One value as the dump shows it: numbers in decimal, text as text, a reference or a
// row pointer as the row's index or "none", a list as [a,b,...].
template <class T> std::string Format(const T& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_same_v<T, std::wstring_view>) {
        return Utf8(value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        if constexpr (sizeof(T) == 1) out << static_cast<unsigned>(value);
        else out << value;
        return out.str();
    } else if constexpr (requires { value.Index(); }) {
        return value ? std::to_string(value.Index()) : "none";
    } else {
        std::string out = "[";
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ",";
            first = false;
            out += Format(element);
        }
        return out + "]";
    }
}

template <class Row> void DumpRows(const Data::DataTable<Row>& table)
{
    for (const Row& row : table.Rows()) {
        std::string line;
        row.VisitColumns([&]<class K>(K, uint32_t, std::string_view name, const auto& value) {
            if (!line.empty()) line += '\t';
            line += name;
            line += '=';
            if constexpr (K::Kind == Data::ColumnKind::Ptr) {
                line += value ? std::to_string(table.IndexOf(value)) : "none";
            } else if constexpr (K::Kind == Data::ColumnKind::List &&
                                 Data::Col::ElementOf<K>() == Data::ColumnKind::Ptr) {
                line += '[';
                for (size_t i = 0; i < value.size(); ++i) {
                    if (i) line += ',';
                    line += value[i] ? std::to_string(table.IndexOf(value[i])) : "none";
                }
                line += ']';
            } else {
                line += Format(value);
            }
        });
        std::cout << line << '\n';
    }
}

struct Declared {
    std::wstring_view path;
    std::wstring_view rowType;
    uint32_t rowBytes;
    void (*dump)(std::span<const uint8_t> file);
};

template <class... Rows> std::vector<Declared> MakeRegistry(Data::RowList<Rows...>)
{
    return {Declared{Rows::FilePath, Rows::RowTypeName, Rows::RowBytes, [](std::span<const uint8_t> file) {
        // A manager of the tool's own: the table is built from these bytes whatever
        // the default manager holds; its references come from the default manager.
        Resource::ResourceManager manager;
        Data::TableHandle<Rows> table = Data::GetTableFromBytes<Rows>(manager, file);
        DumpRows(*table);
    }}...};
}

const std::vector<Declared>& Registry()
{
    static const std::vector<Declared> registry = MakeRegistry(Data::AllDeclaredTables{});
    return registry;
}

// The declared table of a file name: its last path component less ".dat".
const Declared& FindDeclared(std::wstring_view path)
{
    const size_t slash = path.find_last_of(L"/\\");
    const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    for (const Declared& d : Registry()) {
        const std::wstring_view file = d.path.substr(d.path.find(L'/') + 1);
        if (Utility::ToLower(file) == Utility::ToLower(name)) return d;
    }
    throw std::runtime_error("no declared table is stored in a file named " + Utf8(name));
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Run(const std::vector<std::string>& args)
{
    if (args.empty()) throw UsageError{};
    if (args[0] == "tables" && args.size() == 1) {
        for (const Declared& d : Registry())
            std::cout << Utf8(d.path) << '\t' << Utf8(d.rowType) << '\t' << d.rowBytes << '\n';
        return 0;
    }
    if (args[0] == "dump" && args.size() == 2) {
        const std::vector<uint8_t> bytes = ReadWholeFile(args[1]);
        // A leading 0xFEFF unit is skipped, as the file layer does for the game.
        const size_t skip = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
        const Declared& declared = FindDeclared(Platform::WideFromUtf8(args[1]));
        // The tables it refers to are content paths ("Data/NAME.dat"): read beside it when
        // it lies in a content folder's "Data", else from the build's pack.
        const std::filesystem::path folder = std::filesystem::absolute(args[1]).parent_path();
        std::unique_ptr<Tools::ProcessPackScope> content;
        if (Utility::ToLower(folder.filename().wstring()) == L"data") {
            std::filesystem::current_path(folder.parent_path());
            content = std::make_unique<Tools::ProcessPackScope>(Tools::ProcessPackScope::WorkingFolder{});
        } else {
            content = std::make_unique<Tools::ProcessPackScope>(Tools::BuildPackPath());
        }
        declared.dump(std::span<const uint8_t>(bytes).subspan(skip));
        return 0;
    }
    if (args[0] == "dump" && args.size() == 3) {
        // Referenced tables come from the same pack.
        const Tools::ProcessPackScope pack(Platform::WideFromUtf8(args[1]));
        const std::wstring path = Platform::WideFromUtf8(args[2]);
        const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path, pack.Pack());
        FindDeclared(path).dump(stream->Bytes());
        return 0;
    }
    throw UsageError{};
}

// Loader errors are shown by main; the default report would print them twice.
void Quiet(const std::exception&)
{
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    ErrorCallback = &Quiet;
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError&) {
        return kUsage.Bad();
    } catch (const std::exception& error) {
        std::cerr << "dkrdata: " << error.what() << '\n';
        return 1;
    }
}
