/*
 * Draws an energy shield as a partly filled image over a round orb, with a trim strip at the fill
 * line. The constructor gathers image rectangles and layout numbers into art_, which
 * ComputeShieldGeometry combines with pool values to give source and screen positions. BindSession
 * registers the overlay as a listener on the local player's life, and each pool change refreshes
 * current_ and geometry_. DrawBorder then draws from those cached results without reading the
 * pools itself.
 */
#include "ingameui/hud/ShieldOrbOverlay.h"

#include "ingame/ClientWorld.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "ui/DrawHelpers.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

// 157.5 squared, paired with 1 / 157.5 below; the two must change together or the chord is no
// longer scaled to 0..1.
constexpr float kRadiusSquared = 24806.25f;
constexpr float kInverseRadius = 0.0063492064f;

float Number(const wchar_t* name)
{
    const float* value = FindNumberConstant(name);
    return value != nullptr ? *value : 0.0f;
}

}  // namespace

bool ComputeShieldGeometry(uint32_t current, uint32_t maximum, int32_t maximumLife, const ShieldArt& art,
                           ShieldGeometry& geometry)
{
    if (maximum == 0) return false;
    const float ratio = maximumLife > 0 ? static_cast<float>(maximum) / static_cast<float>(maximumLife) : 1.0f;
    // The shield's size relative to life picks the image, with strict limits: 400 shield on 1000
    // life gives 0.4 and image 2, while exactly 0.25 stays at image 0. Without positive life the
    // ratio is 1, hence image 3.
    const int32_t image = ratio > 0.49f ? 3 : ratio > 0.375f ? 2 : ratio > 0.25f ? 1 : 0;
    const ShieldArt::Rect& rect = art.images[size_t(image)];
    const float trimWidth = art.trimWidth * art.trimPercents[size_t(image)];
    const float fill = std::min(static_cast<float>(current) / static_cast<float>(maximum), 1.0f);
    // The image drains from the top: at 300 of 400 and a height of 200, the upper 50 texels are
    // cut from the source and the rest is drawn 50 lower, so the bottom stays put.
    const float empty = rect.height - rect.height * fill;

    geometry.image = image;
    geometry.source = {rect.x, rect.y + empty, rect.x + rect.width, rect.y + rect.height};
    geometry.shieldX = ShieldOrbOverlay::kOrbDiameter - rect.width + art.edgeOverlap;
    geometry.shieldY = empty;
    // Offset of the fill line from the orb's centre. Its sign is lost in the squaring below: an
    // offset of 94.5 gives sqrt(24806.25 - 8930.25) = 126, so c = 0.8 of the radius.
    const float d = fill < 0.5f ? ShieldOrbOverlay::kOrbRadius - empty : empty - ShieldOrbOverlay::kOrbRadius;
    // Past the orb's rim the chord is empty rather than the root of a negative number.
    const float c = std::sqrt(std::max(0.0f, kRadiusSquared - d * d)) * kInverseRadius;
    geometry.trimWidth = trimWidth;
    geometry.trimHeight = art.trimHeight * c;
    const float trimScale = art.trimWidth != 0.0f ? trimWidth / art.trimWidth : 0.0f;
    // Puts the trim's right edge where the fill line meets the rim, then shifts it by the overlap,
    // scaled as the trim's width is.
    geometry.trimX = c * ShieldOrbOverlay::kOrbRadius + ShieldOrbOverlay::kOrbRadius - trimWidth +
                     trimScale * art.trimEdgeOverlap;
    geometry.trimY = empty - art.trimHeight + art.trimTopOverlap;
    return true;
}

ShieldOrbOverlay::ShieldOrbOverlay()
{
    const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
    for (size_t i = 0; i < shields_.size(); ++i) {
        shields_[i] = GetImageReference(hud + L"Shield" + std::to_wstring(i));
        art_.images[i] = {float(shields_[i].X()), float(shields_[i].Y()), float(shields_[i].Width()),
                          float(shields_[i].Height())};
    }
    trim_ = GetImageReference(hud + L"ShieldTrim");
    art_.trimWidth = trim_.Width();
    art_.trimHeight = trim_.Height();
    art_.edgeOverlap = Number(L"$shieldOrbEdgeOverlap");
    art_.trimEdgeOverlap = Number(L"$shieldTrimOrbEdgeOverlap");
    art_.trimTopOverlap = Number(L"$shieldTrimOrbTopOverlap");
    // These names count from 1 but the images from 0, so $shield1TrimWidthPercent belongs to
    // Shield0.
    const std::array<const wchar_t*, 4> percents{L"$shield1TrimWidthPercent", L"$shield2TrimWidthPercent",
                                                 L"$shield3TrimWidthPercent", L"$shield4TrimWidthPercent"};
    for (size_t i = 0; i < percents.size(); ++i) art_.trimPercents[i] = Number(percents[i]);
}

ShieldOrbOverlay::~ShieldOrbOverlay()
{
    // Unregisters this listener, so the life component isn't left with a pointer to a destroyed
    // overlay.
    BindSession(nullptr);
}

Game::Life* ShieldOrbOverlay::BoundLife() const
{
    if (session_ == nullptr) return nullptr;
    Game::GameObject* player = session_->World().LocalPlayer();
    return player != nullptr ? Game::GetLifeComponent(*player) : nullptr;
}

void ShieldOrbOverlay::BindSession(Network::InstanceSession* session)
{
    // The old life must still exist here, and has to be released before life_ is overwritten.
    if (life_ != nullptr) life_->RemoveListener(this);
    life_ = nullptr;
    session_ = session;
    // BoundLife reads session_, so the new session must be stored first.
    life_ = BoundLife();
    if (life_ == nullptr) return;
    life_->AddListener(this);
    // Fills the cache at once instead of waiting for the next pool change.
    OnPoolsChanged(*life_);
}

void ShieldOrbOverlay::OnPoolsChanged(Game::Life& life)
{
    const Game::LifePool& shield = life.EnergyShield();
    // Clamped before the cast, as -1 would otherwise become 4294967295.
    const uint32_t current = static_cast<uint32_t>(std::max(shield.Current(), 0));
    const uint32_t maximum = static_cast<uint32_t>(std::max(shield.Maximum(), 0));
    current_ = current;
    maximum_ = maximum;
    ComputeShieldGeometry(current, maximum, life.LifeOf().Maximum(), art_, geometry_);
}

void ShieldOrbOverlay::DrawBorder(const DrawContext& context)
{
    if (geometry_.image < 0 || current_ == 0) return;
    if (context.batch != nullptr) {
        // Flushing before each blend change keeps quads already queued in the mode they were meant
        // for.
        context.batch->Flush();
        context.batch->SetBlendMode(kBlendAdditive);
    }
    if (geometry_.source.bottom > geometry_.source.top)
        DrawImageTexels(geometry_.source, shields_[size_t(geometry_.image)], geometry_.shieldX, geometry_.shieldY,
                        context);
    DrawImageSized(trim_, context, geometry_.trimX, geometry_.trimY, geometry_.trimWidth, geometry_.trimHeight);
    if (context.batch != nullptr) {
        context.batch->Flush();
        context.batch->SetBlendMode(kBlendNormal);
    }
}

}  // namespace UI
