// The image details reader.
#include "Resource/ImageDetails.h"

#include "file/Exceptions.h"
#include "file/FileAccess.h"

namespace Resource {

// Reads an image details text file: a version, a quoted image path, a count, and then that many
// named point lists. The constructor runs Load at once, and malformed text ends it with FailFile's
// exception. ImageLocationTypeFromName turns a list's name into its index in the name table, which
// is also its slot in lists_. The image is fetched last, after the text has been accepted.
int ImageLocationTypeFromName(std::wstring_view name)
{
    for (size_t i = 0; i < kImageLocationTypeNames.size(); ++i)
        if (kImageLocationTypeNames[i] == name) return static_cast<int>(i);
    return -1;
}

ImageDetails::ImageDetails(std::wstring path, ResourceManager* manager, const ImageGetter& getImage)
    : LoadedResource(std::move(path), manager)
{
    Load(getImage);
}

void ImageDetails::Load(const ImageGetter& getImage)
{
    const std::wstring& path = Name();
    // Does not return, because FailFile throws; the code after each check relies on that, as with
    // the stream dereferenced below.
    auto fail = [&](const std::wstring& text) { FailFile(path, text); };
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path);
    } catch (const File::FileNotFound&) {
    }
    if (!stream || !*stream) fail(L"Error: Could not open image details file " + path);
    std::wistream& in = *stream;

    std::wstring token;
    in >> token;
    if (token != L"version") fail(L"Error: Expected version, found \"" + token + L"\"");
    int version = 0;
    if (!(in >> version) || version != 1) fail(L"Error: Incorrect version number.");
    // A read at the end of the file leaves the string untouched, so without this the old word
    // would be taken for the new one.
    token.clear();
    in >> token;
    if (token != L"image") fail(L"Error: Expected image but got " + token);

    // The name may hold blanks: tokens are joined (with one blank) until one ends the quote.
    std::wstring name;
    if (!(in >> name) || name.front() != L'"') fail(L"Error: Could not read the image file name");
    // A lone quote is both first and last character; the length test keeps it from closing itself.
    while (name.size() < 2 || name.back() != L'"') {
        std::wstring more;
        if (!(in >> more)) fail(L"Error: Could not read the image file name");
        name += L" " + more;
    }
    imagePath_ = name.substr(1, name.size() - 2);

    // Every list costs at least a few bytes of the file, so no count can ask for more
    // lists or points than the file could hold.
    const uint64_t fileUnits = stream->Bytes().size() / 2 + 1;
    int64_t count = 0;
    if (!(in >> count) || count < 0) fail(L"Error: Unexpected end of file");
    if (uint64_t(count) > fileUnits) fail(L"Error: Unexpected end of file");
    for (int64_t i = 0; i < count; ++i) {
        token.clear();
        in >> token;
        const int type = ImageLocationTypeFromName(token);
        if (type < 0) fail(L"Error: Not not a location type. " + token);
        int64_t points = 0;
        if (!(in >> points) || points < 0) fail(L"Error: Couldn't read number of line points.");
        if (uint64_t(points) * 4 > fileUnits) fail(L"Error: Couldn't read all of the line points");
        std::vector<ImagePoint> list(static_cast<size_t>(points));
        for (ImagePoint& point : list)
            if (!(in >> point.x >> point.y)) fail(L"Error: Couldn't read all of the line points");
        // A type that appears twice keeps only its later list.
        lists_[static_cast<size_t>(type)] = std::move(list);
    }
    image_ = getImage(imagePath_);
}

}  // namespace Resource
