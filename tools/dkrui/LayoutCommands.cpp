// The layout commands of dkrui.
#include "LayoutCommands.h"

#include "Scenes.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "file/NamedFile.h"
#include "platform/Device.h"
#include "platform/Text.h"
#include "platform/gfx/gl/GlExecutor.h"
#include "renderer/Screenshot.h"
#include "ui/ControlInterfaces.h"
#include "ui/Frame.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/layout/LoadUiFile.h"
#include "platform/Window.h"
#include "ui/ControlTypes.h"
#include "ui/controls/CheckBox.h"

#include <charconv>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace LayoutCommands {

// Needs no check of the to_chars result, because the shortest form of a float, sign and exponent
// included, is well under 32 characters. For example 0.1f prints as "0.1" and 100.0f as "100".
std::string Number(float value)
{
    if (value == 0.0f) value = 0.0f;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

constexpr const wchar_t* kSettings = L"Metadata/UI/UISettings.xml";
constexpr const wchar_t* kConstants = L"Metadata/UI/Common/Constants.ui";

// A file that is not there: bad usage.
struct Missing {};

// Opens the content file and drops the stream at once, as a test that it exists. Just the
// not-found error becomes Missing (exit 2); other errors keep their type and end as exit 1 in
// WithLayout.
void RequireFile(const std::wstring& path)
{
    try {
        File::OpenFileStream(path);
    } catch (const File::FileNotFound&) {
        throw Missing{};
    }
}

// The UI settings at the screen size, a root, the constants, then the layout: the file
// as named (absolute or relative to the working folder) when there is one, else the
// content path; what it includes and the art it names are content either way.
std::unique_ptr<UI::UIRoot> Load(const std::string& file, uint32_t width, uint32_t height)
{
    const std::wstring path = Platform::WideFromUtf8(file);
    // Stays null when no file has that name on disk, which later selects the content path.
    std::unique_ptr<File::FileStream> named;
    try {
        named = File::OpenNamedFileStream(path);
    } catch (const File::FileNotFound&) {
        // Not found as named, so the same path must exist in the content. Testing it here reports
        // a missing layout before any settings are loaded.
        RequireFile(path);
    }
    UI::UIManager& manager = UI::GetUIManager();
    const int result = manager.LoadUISettings(kSettings);
    if (result != 0) throw std::runtime_error("settings result " + std::to_string(result));
    // The scale is updated after the new screen size is in place, and before the root and its
    // controls are made.
    manager.SetScreenSize(width, height);
    manager.UpdateScale();
    auto root = std::make_unique<UI::UIRoot>();
    {
        // A throwaway frame carries the constants file. It is gone before the layout loads, so the
        // layout relies on what the load leaves outside the frame. Loading the constants after the
        // layout would be too late for the names it uses.
        UI::Frame constants;
        constants.LoadUiFile(kConstants);
    }
    // The bytes come from the named file, but the path goes along with them.
    if (named) UI::LoadUiBytes(*root->GetRootFrame(), path, named->Bytes());
    else root->LoadLayout(path);
    return root;
}

// The error lines as thrown, each ending its line.
int Failed(const std::exception& error)
{
    // Adds a line end only where the message has none, so a text of several lines that already
    // ends in one is printed unchanged. It goes to standard output, next to the command's normal
    // results.
    std::string text = error.what();
    if (text.empty() || text.back() != '\n') text += '\n';
    std::cout.flush();
    std::cout << text;
    return 1;
}

// Prints the descendants depth first, each parent before its children; the control passed in gets
// no line itself. A "-" stands for an empty type name or for a control without a text interface,
// while a control whose text is empty prints nothing after the last bar. The five flags are
// written without gaps, so 11001 means visible, enabled, no focus, no clip, mouse enabled.
void DumpTree(const UI::Control& control)
{
    for (UI::Control* child : control.Children().List()) {
        UI::TextInterface* text = child->GetTextInterface();
        const std::string type = Platform::Utf8FromWide(child->GetTypeName());
        std::cout << Platform::Utf8FromWide(child->GetFullName()) << " | " << (type.empty() ? "-" : type) << " | "
                  << Number(child->GetX()) << " " << Number(child->GetY()) << " " << Number(child->GetWidth()) << " "
                  << Number(child->GetHeight()) << " | " << child->IsVisible() << child->IsEnabled()
                  << child->AcceptsFocus() << child->GetClip() << child->IsMouseEnabled() << " | "
                  << (text ? Platform::Utf8FromWide(text->GetText()) : std::string("-")) << "\n";
        DumpTree(*child);
    }
}

// Turns a failed result into an exception that names the step. The argument types tell it apart
// from the public Check, which takes a file name.
void Check(Platform::HRESULT result, const char* what)
{
    if (Platform::Failed(result)) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

// Takes the caller's pointer by reference because it destroys the root itself; after a successful
// call the pointer is null and the tree must not be used.
int Draw(std::unique_ptr<UI::UIRoot>& root, const std::string& png, uint32_t width, uint32_t height,
         const std::function<void()>& before)
{
    // The platform is chosen before the device is constructed. As its name says, this call can end
    // the process.
    Platform::Gl::UsePlatformFromEnvironmentOrExit();
    Platform::Device device;
    Check(device.Reset(Platform::SurfaceDescription{width, height, Platform::D3DFMT_A8R8G8B8, 0}), "device reset");
    {
        const UiScenes::DeviceScope scope(device);
        // The layout loaded before the device was there: its controls measure again now
        // that their fonts are loaded, as after a device reset.
        Check(root->OnScreenResized(&device), "screen resize");
        // Runs between the font measuring and the update, so whatever the callback changes is laid
        // out before the frame is drawn.
        if (before) before();
        root->Update(0);
        Check(device.BeginScene(), "BeginScene");
        Check(device.Clear(Platform::D3DCLEAR_TARGET | Platform::D3DCLEAR_ZBUFFER, 0xFF101010u, 1.0f, 0), "Clear");
        // Screens draw with sRGB writes on, as the game's states do.
        device.SetRenderState(Platform::D3DRS_SRGBWRITEENABLE, 1);
        root->Render();
        Check(device.EndScene(), "EndScene");
        Check(device.Present(), "Present");
        // The controls go while the scope still keeps the device attached to the UI and resource
        // managers; the scope's destructor at the closing brace detaches it.
        root.reset();
    }
    // The device was declared outside the block, so its back buffer can still be read after the
    // tree and the scope are gone.
    if (Platform::Failed(Renderer::SaveBackBuffer(device, Platform::WideFromUtf8(png))))
        throw std::runtime_error("cannot save " + png);
    return 0;
}

// Just the loading sits inside the try block. An exception thrown by `then` passes through to the
// caller, so commands report their own failures by throwing. The root lives in this function's
// frame and outlasts the call to `then`, which may reset it early.
int WithLayout(const std::string& file, uint32_t width, uint32_t height,
               const std::function<int(std::unique_ptr<UI::UIRoot>&)>& then)
{
    std::unique_ptr<UI::UIRoot> root;
    try {
        // Missing does not derive from std::exception and needs its own handler: it goes to
        // standard error with status 2, while a layout that fails to load goes through Failed with
        // status 1.
        root = Load(file, width, height);
    } catch (const Missing&) {
        std::cerr << "error: no file " << file << "\n";
        return 2;
    } catch (const std::exception& error) {
        return Failed(error);
    }
    return then(root);
}

// Loading is the whole test: an error in the settings, the constants or the layout has already
// returned from WithLayout before "ok" can be printed.
int Check(const std::string& file)
{
    return WithLayout(file, 1920, 1080, [](std::unique_ptr<UI::UIRoot>&) {
        std::cout << "ok\n";
        return 0;
    });
}

int Dump(const std::string& file, uint32_t width, uint32_t height)
{
    return WithLayout(file, width, height, [](std::unique_ptr<UI::UIRoot>& root) {
        // Positions and sizes are read after an update, so the dump shows the laid-out values; the
        // zero lets no time pass.
        root->Update(0);
        DumpTree(*root->GetRootFrame());
        return 0;
    });
}

int Render(const std::string& file, const std::string& png, uint32_t width, uint32_t height)
{
    return WithLayout(file, width, height, [&](std::unique_ptr<UI::UIRoot>& root) { return Draw(root, png, width, height); });
}

namespace {

// Descends into each child whatever its type, so a check box nested in a panel is found too. The
// type test must come before the static_cast, which checks nothing itself.
void PrintChecked(const UI::Control& control)
{
    for (UI::Control* child : control.Children().List()) {
        if (child->IsOfType(UI::kCheckBoxTypeId))
            std::cout << "checked " << Platform::Utf8FromWide(child->GetFullName()) << " "
                      << static_cast<const UI::CheckBox*>(child)->checked << "\n";
        PrintChecked(*child);
    }
}

// Moves onto the control's centre, then presses and releases the left button there.
void ClickOn(UI::UIRoot& root, const std::string& path)
{
    UI::Control* control = root.GetRootFrame()->FindChildByPath(Platform::WideFromUtf8(path));
    if (!control) throw std::runtime_error("no control " + path);
    // The centre is cut down to whole pixels: a control from 100 to 205 across has its centre at
    // 152.5 and is clicked at 152.
    const UI::RectF rect = control->GetScreenRect();
    const Platform::LPARAM at =
        Platform::PackPoint(int((rect.left + rect.right) * 0.5f), int((rect.top + rect.bottom) * 0.5f));
    // The move comes first so that the root works out which control lies under the point. The
    // buttons are not pressed until that answer has been checked.
    root.HandleMessage(nullptr, Platform::WM_MOUSEMOVE, 0, at);
    const UI::Control* hover = root.GetHover();
    // A hover on a descendant counts as a hit, such as a label inside a button. A control that
    // covers the target fails the test and is named in the error.
    if (!hover || (hover != control && !hover->IsDescendantOf(control)))
        throw std::runtime_error("the click on " + path + " reaches " +
                                 (hover ? Platform::Utf8FromWide(hover->GetFullName()) : std::string("nothing")));
    // The message's first parameter says which buttons are down: the left one during the press,
    // none at the release.
    root.HandleMessage(nullptr, Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON, at);
    root.HandleMessage(nullptr, Platform::WM_LBUTTONUP, 0, at);
    // Each click is followed by an update, so the next path meets the layout this click produced.
    root.Update(16);
}

}  // namespace

int Click(const std::string& file, const std::vector<std::string>& paths, uint32_t width, uint32_t height)
{
    return WithLayout(file, width, height, [&](std::unique_ptr<UI::UIRoot>& root) {
        root->Update(0);
        // A path is looked up when its turn comes, so an earlier click may bring up the control
        // that a later path names. The first failure throws, and then neither the dump nor the
        // checked lines are printed.
        for (const std::string& path : paths) ClickOn(*root, path);
        DumpTree(*root->GetRootFrame());
        PrintChecked(*root->GetRootFrame());
        return 0;
    });
}

}  // namespace LayoutCommands

namespace LayoutCommands {

// The device is declared outside the lambda and so outlives both the layout and the scope attached
// to it. The result is kept in a variable so that the root can be released inside the scope before
// it is returned.
int WithFocusedControl(const std::string& file, const std::string& path,
                       const std::function<int(UI::UIRoot&, UI::Control&)>& then)
{
    Platform::Device device;
    Check(device.Reset(Platform::SurfaceDescription{1920, 1080, Platform::D3DFMT_A8R8G8B8, 0}), "device reset");
    return WithLayout(file, 1920, 1080, [&](std::unique_ptr<UI::UIRoot>& root) {
        int result = 0;
        {
            const UiScenes::DeviceScope scope(device);
            // Text measures now that the fonts are there, as after a device reset.
            Check(root->OnScreenResized(&device), "screen resize");
            try {
                UI::Control* control = root->GetRootFrame()->FindChildByPath(Platform::WideFromUtf8(path));
                if (!control) throw std::runtime_error("no control " + path);
                // Focus is set before the update, so the callback receives a tree that has already
                // been updated with the control focused.
                root->SetFocus(control);
                root->Update(0);
                result = then(*root, *control);
            } catch (...) {
                // The root belongs to WithLayout, so unwinding alone would end the device scope
                // first and destroy the controls afterwards. Resetting here keeps the order, and
                // the bare throw passes on the original exception.
                root.reset();
                throw;
            }
            root.reset();
        }
        return result;
    });
}

}  // namespace LayoutCommands
