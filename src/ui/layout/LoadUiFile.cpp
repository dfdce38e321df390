// Loading a ".ui" layout file into a control.
//
// Not built yet: the layout language. The file is opened as the scanner opens it (a
// file that cannot be opened fails the load), but nothing in it is read yet, so no
// control is created.
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "ui/Control.h"

#include <stdexcept>

namespace UI {

void Control::LoadUiFile(const std::wstring& path)
{
    try {
        const auto stream = File::OpenFileStream(path);
        if (!stream) throw std::runtime_error("Failed to initialise scanner.");
    } catch (const File::FileNotFound&) {
        throw std::runtime_error("Failed to initialise scanner.");
    }
}

}  // namespace UI
