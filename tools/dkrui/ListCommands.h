// The list commands of dkrui: a combo box or a list box of a layout filled with items
// and driven by keys, as the window's messages reach them.
#pragma once

#include <string>
#include <vector>

namespace ListCommands {

// Bad usage: a key that is not one of the command's.
struct BadKey {};

// Both load the layout at 1920 x 1080 (errors as check: a missing file exits 2, a
// failing layout exits 1), focus the control at the path (a missing one, or one of
// another type, fails with exit 1), update once and add the items.
// combo: opens the list with Down and prints "list TOP BOTTOM page P scrollbar 1|0"
// (the list rectangle relative to the box), then sends each key (Up, Down, Enter or one
// character typed), updating after each, and prints "highlight H selected S open 1|0".
int Combo(const std::string& file, const std::string& path, const std::vector<std::wstring>& items,
          const std::vector<std::string>& keys);
// list: sends each key (Up or Down) and prints "list page P position S current C".
int List(const std::string& file, const std::string& path, const std::vector<std::wstring>& items,
         const std::vector<std::string>& keys);

// The words of a comma-separated option ("" gives none; "a,,b" keeps the empty word).
std::vector<std::string> SplitCommas(const std::string& text);

}  // namespace ListCommands
