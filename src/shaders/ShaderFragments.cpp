// Shader fragment files: the grammar of DECLARATIONS, AUTOINCREMENT and FRAGMENT blocks.
#include "shaders/ShaderFragments.h"

#include "Resource/Exception.h"

#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Text.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderSystem.h"

#include <optional>

namespace Renderer {

// Reads UTF-16 fragment files into the tables from which shader programs are written. Each file is
// first recorded with its digest, then split by a reader into blocks: anonymous declarations
// extend the prologue, named ones and fragments go into maps under their names, and a counter tag
// applies to the fragments after it. Blocks are stored one at a time, so an error keeps the
// earlier ones. Loading runs through the file names in order and opens the prebuilt cache table
// last.
FragmentFileParseError::FragmentFileParseError(std::wstring path, std::wstring message)
    : path_(std::move(path)), message_(std::move(message)), text_(Utility::NarrowString(path_ + L": " + message_))
{
    // Noting happens at construction, so a parse error is recorded even when whoever catches it
    // drops it.
    Resource::NoteContentFailure(path_, text_);
}

void FragmentTables::Clear()
{
    // The helper gives macro arguments a round of expansion before ## pastes them: with N defined
    // as 3, CONCAT( light, N ) yields light3, while pasting directly would yield lightN.
    prologue = "#define CONCAT_HELPER( x, y ) x##y\n#define CONCAT( x, y ) CONCAT_HELPER( x, y )\n";
    declarations.clear();
    fragments.clear();
    // Fragments hold indexes into this list, so both must be emptied together.
    files.clear();
}

std::wstring FragmentFilePath(std::wstring_view name)
{
    return L"Shaders/Renderer/" + std::wstring(name) + L".ffx";
}

namespace {

// The wide text of one file, read token by token and body by body.
class FragmentReader {
public:
    FragmentReader(std::wstring_view text, const std::wstring& path) : text_(text), path_(path) {}

    // The next whitespace-separated token; none at the end of the text.
    std::optional<std::wstring_view> Token()
    {
        while (pos_ < text_.size() && Utility::IsWhitespace(text_[pos_])) ++pos_;
        if (pos_ == text_.size()) return std::nullopt;
        const size_t start = pos_;
        while (pos_ < text_.size() && !Utility::IsWhitespace(text_[pos_])) ++pos_;
        // A view into the text, ended only by whitespace: "{{float4" is one token and does not
        // open a body.
        return text_.substr(start, pos_ - start);
    }

    // The next token, or the parse error `atEnd`.
    std::wstring_view Need(std::wstring_view atEnd)
    {
        const std::optional<std::wstring_view> token = Token();
        if (!token) Fail(atEnd);
        return *token;
    }

    // The body after a "{{" token: everything up to the first "}}", which is consumed.
    // A single '}' is kept with the unit after it, so "}}}" ends at the first two.
    std::string Body(std::wstring_view atEnd)
    {
        std::wstring body;
        for (;;) {
            if (pos_ >= text_.size()) Fail(atEnd);
            const wchar_t c = text_[pos_++];
            if (c != L'}') {
                body.push_back(c);
                continue;
            }
            if (pos_ >= text_.size()) Fail(atEnd);
            const wchar_t next = text_[pos_++];
            // Bodies do not nest, so code braces that close side by side end the block early; they
            // need a space or line break between them.
            if (next == L'}') return Utility::NarrowString(body);
            body.push_back(c);
            body.push_back(next);
        }
    }

    [[noreturn]] void Fail(std::wstring_view message) const
    {
        throw FragmentFileParseError(path_, std::wstring(message));
    }

private:
    std::wstring_view text_;
    const std::wstring& path_;
    size_t pos_ = 0;
};

std::string Narrow(std::wstring_view text)
{
    return Utility::NarrowString(text);
}

// Inserts `text` in front of the first `word` of the body; a block without the word
// cannot be patched and is a content error.
void InsertBefore(std::string& body, std::string_view word, std::string_view text, FragmentReader& reader)
{
    // A plain substring search, so the word also matches inside a longer identifier.
    const size_t at = body.find(word);
    if (at == std::string::npos) {
        reader.Fail(L"DECLARATIONS block ground_materials lacks \"" + Utility::WidenString(word) + L"\"");
    }
    body.insert(at, text);
}

void ReadDeclarations(FragmentTables& tables, FragmentReader& reader)
{
    constexpr std::wstring_view kListEnd = L"Unexpected end of file reading DECLARATIONS block inclusion list.";
    constexpr std::wstring_view kBodyEnd = L"Unexpected end of file reading DECLARATIONS block";
    const std::wstring_view first = reader.Need(kListEnd);
    if (first == L"{{") {
        tables.prologue += reader.Body(kBodyEnd);
        return;
    }
    const std::string name = Narrow(first);
    // Checked before the body is read, so the emplace at the end always inserts.
    if (tables.declarations.contains(name)) {
        reader.Fail(L"DECLARATIONS block with name \"" + std::wstring(first) + L"\" was already declared.");
    }
    NamedDeclaration block;
    for (;;) {
        // Each included name follows one separator token whose text is not checked.
        if (reader.Need(kListEnd) == L"{{") break;
        // For "DECLARATIONS lights : common , fog {{" the loop skips ":" and "," and keeps common
        // and fog. The opening braces count only where a separator is due; directly after a
        // separator they would be taken for a name.
        block.includes.push_back(Narrow(reader.Need(kListEnd)));
    }
    block.body = reader.Body(kBodyEnd);
    if (name == "ground_materials") {
        // The ground's block samples its tile texture at half the coordinates and takes
        // the first branch only.
        InsertBefore(block.body, "SampleTileTexture", "iTextureUV /= 2.0f; //", reader);
        // The slashes disable just the rest of that line: "else return b;" goes entirely, while a
        // branch placed on the next line would still be compiled.
        InsertBefore(block.body, "else", "//", reader);
    }
    tables.declarations.emplace(name, std::move(block));
}

void ReadFragment(FragmentTables& tables, FragmentReader& reader, const std::string& counterTag, int32_t fileIndex)
{
    constexpr std::wstring_view kListEnd = L"Unexpected end of file reading parameter list.";
    const std::wstring name(reader.Need(L"Unexpected end of file reading fragment name."));
    ShaderFragment fragment;
    for (;;) {
        const std::wstring_view item = reader.Need(kListEnd);
        if (item == L"{{") break;
        // Takes one name and no separator, unlike the list of a DECLARATIONS block.
        if (item == L"include") {
            fragment.includes.push_back(Narrow(reader.Need(L"Unexpected end of file inclusion.")));
            continue;
        }
        const std::wstring_view type = reader.Need(kListEnd);
        const std::wstring_view parameter = reader.Need(kListEnd);
        const std::wstring_view separator = reader.Need(kListEnd);
        const std::wstring_view semantic = reader.Need(kListEnd);
        // A parameter is five tokens with no comma token after it: "in float4 colour : COLOR0"
        // gives type float4, name colour and semantic COLOR0. All five are read before the check,
        // so a list cut short reports the end of the file instead.
        if (separator != L":" || (item != L"in" && item != L"out")) {
            reader.Fail(L"Unable to parse parameter list of " + std::wstring(parameter));
        }
        (item == L"in" ? fragment.inputs : fragment.outputs)
            .push_back(FragmentParameter{Narrow(type), Narrow(parameter), Narrow(semantic)});
    }
    const std::string body = reader.Body(L"Unexpected end of file reading FRAGMENT block.");
    fragment.body.reserve(body.size());
    for (char c : body) {
        fragment.body.push_back(c);
        if (c == '\n') fragment.body.push_back('\t');
    }
    fragment.counterTag = counterTag;
    fragment.fileIndex = fileIndex;
    // A repeated name surfaces only after the whole block has been read; emplace leaves the
    // earlier fragment in place.
    if (!tables.fragments.emplace(Narrow(name), std::move(fragment)).second) {
        reader.Fail(L"There is already a fragment called " + name);
    }
}

}  // namespace

void ParseFragmentFileBytes(FragmentTables& tables, const std::wstring& path, std::span<const uint8_t> stored)
{
    // Recorded before parsing, so that fragments can carry the index; the record stays even if
    // parsing then fails.
    tables.files.push_back(FragmentFileRecord{path, Utility::Sha256(stored)});
    const auto fileIndex = static_cast<int32_t>(tables.files.size() - 1);

    std::span<const uint8_t> data = stored;
    // The byte-order mark is dropped only after hashing. Left in, it would stand in the text ahead
    // of the first keyword.
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) data = data.subspan(2);
    const std::wstring text = Platform::WideFromUtf16Le(data);

    // The reader keeps only a view of the text and a reference to the path, so both must outlive
    // it.
    FragmentReader reader(text, path);
    // Local to the file: a tag never carries over into the next one, and fragments ahead of the
    // first AUTOINCREMENT get an empty tag.
    std::string counterTag;
    while (const std::optional<std::wstring_view> token = reader.Token()) {
        if (*token == L"DECLARATIONS") {
            ReadDeclarations(tables, reader);
        } else if (*token == L"AUTOINCREMENT") {
            counterTag = Narrow(reader.Need(L"Unexpected end of file reading autoincrement tag name"));
        } else if (*token == L"FRAGMENT") {
            ReadFragment(tables, reader, counterTag, fileIndex);
        } else {
            reader.Fail(L"Expected DECLARATIONS or FRAGMENT block.");
        }
    }
}

void ParseFragmentFile(FragmentTables& tables, const std::wstring& path)
{
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    ParseFragmentFileBytes(tables, path, stream->StoredBytes());
}

void LoadFragmentFiles(FragmentTables& tables)
{
    // Nothing is cleared first, so loading into filled tables fails at the first name already
    // present.
    for (std::wstring_view name : kFragmentFileNames) ParseFragmentFile(tables, FragmentFilePath(name));
}

void LoadShaderFragmentFiles(ShaderSystem& system)
{
    // A parse error or a missing file throws here, before the cache table is opened.
    LoadFragmentFiles(system);
    OpenShaderCacheFile(system, L"ShaderCache.dat");
}

}  // namespace Renderer
