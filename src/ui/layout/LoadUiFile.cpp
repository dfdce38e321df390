// Loading a ".ui" layout file into a control: the scanner and the parser run over the
// file; any recorded error empties the control and fails the load with every error line.
#include "app/Strings.h"
#include "ui/Control.h"
#include "ui/ControlTypes.h"
#include "ui/layout/LoadUiFile.h"
#include "ui/layout/UiParser.h"

#include <stdexcept>

namespace UI {

namespace {

void LoadScanned(Control& target, UiScanner& scanner)
{
    if (!scanner.IsReady()) throw std::runtime_error("Failed to initialise scanner.");
    bool failed = false;
    std::wstring failure;
    {
        // The parser, and with it the load's templates, ends before the frame is emptied.
        UiParser parser(target, scanner, nullptr);
        parser.Parse();
        failed = parser.Errors().count > 0;
        for (const std::wstring& line : parser.Errors().lines) failure += line + L"\n";
    }
    if (failed) {
        // A failed load leaves the control without children, earlier ones included.
        target.Children().DeleteAllOfType(kAnyControlType, true);
        throw std::runtime_error(Utility::NarrowString(failure));
    }
}

}  // namespace

void Control::LoadUiFile(const std::wstring& path)
{
    UiScanner scanner(path, UiLoadMessageStream());
    LoadScanned(*this, scanner);
}

void LoadUiBytes(Control& target, const std::wstring& fileName, std::span<const uint8_t> bytes)
{
    UiScanner scanner(fileName, bytes, UiLoadMessageStream());
    LoadScanned(target, scanner);
}

}  // namespace UI
