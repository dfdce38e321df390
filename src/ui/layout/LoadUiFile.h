// Loading a layout a caller has read itself: a file a person names on a command line,
// opened as given rather than found in the content.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace UI {

class Control;

// Loads the layout's bytes into `target` as Control::LoadUiFile loads a content path:
// `fileName` names it in error lines; the files it includes and the art it names are
// content paths.
void LoadUiBytes(Control& target, const std::wstring& fileName, std::span<const uint8_t> bytes);

}  // namespace UI
