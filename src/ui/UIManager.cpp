// The UI manager and the sprite batch's device objects.
#include "ui/UIManager.h"

#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "ui/Geometry.h"

namespace UI {

bool UIManager::LoadUISettings(const std::wstring& path)
{
    try {
        auto stream = File::OpenFileStream(path);
        if (stream->Bytes().empty()) return false;
    } catch (const std::runtime_error&) {
        return false;
    }
    ready_ = true;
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

void UIManager::UpdateScale()
{
    NoteGeometryChange();
    // A base resolution is never zero once set; the guard keeps a missing one from
    // turning every control's size into infinity.
    scaleX_ = baseWidth_ == 0 ? 0.0f : static_cast<float>(width_) / static_cast<float>(baseWidth_) * userScale_;
    scaleY_ = baseHeight_ == 0 ? 0.0f : static_cast<float>(height_) / static_cast<float>(baseHeight_) * userScale_;
}

void UIManager::Reset()
{
    NoteGeometryChange();
    *this = UIManager{};
}

UIManager& GetUIManager()
{
    static UIManager manager;
    return manager;
}

Platform::HRESULT SpriteBatch::OnCreateDevice(Platform::Device& device)
{
    device_ = &device;
    return Platform::S_OK;
}

Platform::HRESULT SpriteBatch::OnResetDevice(Platform::Device& device)
{
    device_ = &device;
    return Platform::S_OK;
}

void SpriteBatch::OnLostDevice() {}

void SpriteBatch::OnDestroyDevice()
{
    device_ = nullptr;
}

SpriteBatch& GetSpriteBatch()
{
    static SpriteBatch batch;
    return batch;
}

}  // namespace UI
