// dkrui tabs: tabs added to a tab container of a layout, and where their buttons went.
#include "LayoutCommands.h"

#include "platform/Text.h"
#include "ui/UIRoot.h"
#include "ui/controls/TabButton.h"
#include "ui/controls/TabContainer.h"

#include <iostream>
#include <stdexcept>

namespace LayoutCommands {

// Adds the named tabs to the container at the path, runs one root update, then prints each
// button's x and width, the overflow flag and the selected index.
int Tabs(const std::string& file, const std::string& path, const std::vector<std::string>& names, int32_t alignment)
{
    return WithFocusedControl(file, path, [&](UI::UIRoot& root, UI::Control& control) {
        auto* tabs = dynamic_cast<UI::TabContainerItemPopup*>(&control);
        // The cast gives null for any other control type, so a wrong path stops here before the
        // control is changed.
        if (!tabs) throw std::runtime_error(path + " is not a tab container");
        tabs->tab_alignment = alignment;
        for (const std::string& name : names) tabs->AddTab(Platform::WideFromUtf8(name));
        root.Update(16);
        // Counts the container's own tabs, not the names, so tabs it already held are printed too.
        for (int32_t i = 0; i < tabs->GetTabCount(); ++i) {
            const UI::TabButton& button = *tabs->Tabs()[static_cast<size_t>(i)].button;
            std::cout << "tab " << i << " " << Number(button.GetX()) << " " << Number(button.GetWidth()) << "\n";
        }
        std::cout << "overflow " << (tabs->IsOverflowing() ? 1 : 0) << " selected " << tabs->GetSelectedTab() << "\n";
        return 0;
    });
}

}  // namespace LayoutCommands
