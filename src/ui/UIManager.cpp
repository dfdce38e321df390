// The UI manager and the UI settings file.
#include "ui/UIManager.h"

#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/text/Shaping.h"
#include "ui/Geometry.h"

#include <pugixml.hpp>

#include <cstring>

namespace UI {

namespace {

// An unsigned decimal attribute; 0 when it does not parse.
uint32_t ReadUnsigned(const pugi::xml_attribute& attribute)
{
    const char* text = attribute.value();
    uint64_t value = 0;
    if (*text == '\0') return 0;
    for (; *text; ++text) {
        // A sign, a space or a unit such as "1024px" turns the whole attribute into 0, which
        // ReadSettings then rejects as a missing base resolution.
        if (*text < '0' || *text > '9') return 0;
        value = value * 10 + uint64_t(*text - '0');
        // Checked after each digit, so value is at most UINT32_MAX before the next multiplication
        // and the 64-bit arithmetic cannot overflow; "4294967296" gives 0 instead of wrapping.
        if (value > UINT32_MAX) return 0;
    }
    return uint32_t(value);
}

}  // namespace

int UIManager::LoadUISettings(const std::wstring& path)
{
    try {
        return ReadSettings(path);
    } catch (const File::FileNotFound&) {
        return kSettingsMissing;
    } catch (...) {
        return kSettingsOtherError;
    }
}

int UIManager::ReadSettings(const std::wstring& path)
{
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    // The span does not own its bytes, so the stream has to stay alive until load_buffer has
    // parsed its own copy of them.
    const std::span<const uint8_t> bytes = stream->StoredBytes();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size())) return kSettingsNotXml;
    const pugi::xml_node settings = document.child("Settings");
    if (!settings) return kSettingsNoRoot;
    for (const pugi::xml_node& child : settings.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::strcmp(child.name(), "BaseResolution") == 0) {
            // This also fires when the size was set by an earlier load or by SetBaseResolution, so
            // loading such a file again needs a Reset first.
            if (baseWidth_ != 0 || baseHeight_ != 0) return kSettingsTwoBaseResolutions;
            const pugi::xml_attribute width = child.attribute("width"), height = child.attribute("height");
            if (!width || !height) return kSettingsNoBaseResolution;
            baseWidth_ = ReadUnsigned(width);
            baseHeight_ = ReadUnsigned(height);
            if (baseWidth_ == 0 || baseHeight_ == 0) return kSettingsNoBaseResolution;
        } else if (std::strcmp(child.name(), "ImageDefinitionList") == 0) {
            const pugi::xml_attribute listPath = child.attribute("path");
            if (!listPath) return kSettingsImageListWithoutPath;
            const std::wstring file = pugi::as_wide(listPath.value());
            try {
                // Opened only to prove that the file can be read; the stream is closed at the end
                // of the statement and the path is kept for later.
                File::OpenFileStream(file);
            } catch (const std::exception&) {
                return kSettingsImageListUnreadable;
            }
            imageFiles_.push_back(file);
        }
    }
    if (!RefreshDigitSubstitution()) return kSettingsNoDigitSubstitution;
    // Set before the base resolution is judged: a file without one returns
    // kSettingsNoBaseResolution, yet the device events work from here on.
    ready_ = true;
    return baseWidth_ != 0 && baseHeight_ != 0 ? kSettingsLoaded : kSettingsNoBaseResolution;
}

bool UIManager::RefreshDigitSubstitution()
{
    ++digitRefreshes_;
    Platform::Text::DigitSubstitution user;
    // Recorded into a local first, so a failure returns before anything is applied.
    if (Platform::Failed(Platform::Text::RecordDigitSubstitution(nullptr, &user))) return false;
    Platform::Text::ApplyDigitSubstitution(user);
    return true;
}

void UIManager::SetBaseResolution(uint32_t width, uint32_t height)
{
    baseWidth_ = width;
    baseHeight_ = height;
}

void UIManager::SetScreenSize(uint32_t width, uint32_t height)
{
    width_ = width;
    height_ = height;
}

// The setters only store their values; the factors change when this runs. A 1920 by 1080 screen
// over a 1024 by 768 base with a user scale of 1 gives 1.875 and 1.40625.
void UIManager::UpdateScale()
{
    NoteGeometryChange();
    // A base resolution is never zero once set; the guard keeps a missing one from
    // turning every control's size into infinity.
    scaleX_ = baseWidth_ == 0 ? 0.0f : static_cast<float>(width_) / static_cast<float>(baseWidth_) * userScale_;
    scaleY_ = baseHeight_ == 0 ? 0.0f : static_cast<float>(height_) / static_cast<float>(baseHeight_) * userScale_;
}

Platform::HRESULT UIManager::OnDeviceCreated(Platform::Device& device)
{
    if (!ready_) return Platform::E_FAIL;
    return batch_.OnDeviceCreated(device);
}

Platform::HRESULT UIManager::OnDeviceReset(Platform::Device& device, const Platform::SurfaceDescription& backBuffer)
{
    if (!ready_) return Platform::E_FAIL;
    // The size must be stored before UpdateScale divides it by the base. The scales are updated
    // even when the batch fails, and the batch's result is what the caller gets.
    SetScreenSize(backBuffer.width, backBuffer.height);
    const Platform::HRESULT result = batch_.OnDeviceReset(device, backBuffer);
    UpdateScale();
    return result;
}

void UIManager::OnDeviceLost()
{
    if (ready_) batch_.OnDeviceLost();
}

void UIManager::OnDeviceDestroyed()
{
    if (ready_) batch_.OnDeviceDestroyed();
}

void UIManager::Reset()
{
    // The assignment also clears ready_, so device creation and reset fail until the settings are
    // loaded again.
    NoteGeometryChange();
    *this = UIManager{};
}

UIManager& GetUIManager()
{
    static UIManager manager;
    return manager;
}

}  // namespace UI
