/*
 * Draws a gauge for one pool of an entity's life component and keeps a popup with its numbers
 * above it. SetEntity registers the orb as a listener, and a pool change reaches the subclass's
 * OnPoolsChanged, which picks the pool and supplies the text. The protected ShowPool works out the
 * reservation from it; the public one stores the value, text and geometry that DrawBorder reads
 * later. SetEntity reaches through the old entity to unregister, so a bound entity must stay alive
 * until the orb is rebound, unbound or destroyed.
 */
#include "ingameui/hud/Orb.h"

#include "ui/DrawHelpers.h"
#include "ui/controls/Popup.h"

#include <cmath>
#include <memory>

namespace UI {

Orb::Orb(const OrbArt& art)
{
    SetKeyboardEnabled(false);
    auto popup = std::make_unique<Popup>();
    popup_ = popup.get();
    Children().Append(popup.release());
    popup_->SetVisible(false);
    popup_->ApplyHorizontalAnchor(5, popup_->GetAnchorOffset());
    popup_->SetBackgroundColour(0);
    // The popup's position depends on its height, so each change of its size has to place it
    // again.
    popup_->Resized.Add(this, &Orb::PlacePopup);

    background_ = GetImageReference(art.background);
    content_ = GetImageReference(art.content);
    foreground_ = GetImageReference(art.foreground);
    reserved_ = GetImageReference(art.reserved);
    trim_ = GetImageReference(art.trim);
    // The foreground must be loaded by now, and the popup must exist, since OnResized works on it.
    SetSize(foreground_.Width(), foreground_.Height());
}

// Takes the orb off the life's listener list, which would otherwise keep a pointer to a destroyed
// orb.
Orb::~Orb()
{
    SetEntity(nullptr);
}

void Orb::SetEntity(Game::ObjectInstance* entity)
{
    // The old registration goes first, so binding the same entity again does not register the orb
    // twice.
    if (entity_ != nullptr)
        if (Game::Life* life = Game::GetLifeComponent(*entity_)) life->RemoveListener(this);
    entity_ = entity;
    if (entity_ == nullptr) return;
    if (Game::Life* life = Game::GetLifeComponent(*entity_)) {
        life->AddListener(this);
        OnPoolsChanged(*life);
    }
}

void Orb::ShowPool(const OrbReservation& reservation, int32_t maximum, int32_t current, const std::wstring& text)
{
    displayedCurrent_ = static_cast<uint32_t>(current);
    popup_->SetText(text);
    geometry_ = ComputeOrbGeometry(reservation, maximum, current, static_cast<float>(content_.Height()),
                                   static_cast<float>(trim_.Width()));
    // With this flag set the popup appears without the mouse. Otherwise only its text is updated
    // here, and OnMouseEnter shows it.
    if (alwaysShowLevels) {
        PlacePopup();
        popup_->SetVisible(true);
    }
}

void Orb::DrawBorder(const DrawContext& context)
{
    DrawImageAt(context, background_, 0.0f, 0.0f);
    if (displayedCurrent_ != 0) {
        // The same offset cuts the source's top and moves the drawing down, so the content keeps
        // its place in the orb. With an image 200 high and an offset of 50, rows 50 to 200 are
        // drawn from y 50.
        const RectF source{static_cast<float>(content_.X()), static_cast<float>(content_.Y()) + geometry_.contentOffset,
                           static_cast<float>(content_.X() + content_.Width()),
                           static_cast<float>(content_.Y() + content_.Height())};
        if (source.bottom > source.top) DrawImageTexels(source, content_, 0.0f, geometry_.contentOffset, context);
    }
    if (geometry_.drawsReserved) {
        // The reserved layer lies over the content and ends 3 rows short of the reserved height:
        // 60 gives 57 rows. The trim is drawn after it and the foreground last, over everything.
        const RectF source{static_cast<float>(reserved_.X()), static_cast<float>(reserved_.Y()),
                           static_cast<float>(reserved_.X() + reserved_.Width()),
                           static_cast<float>(reserved_.Y()) + geometry_.reservedHeight - 3.0f};
        DrawImageTexels(source, reserved_, 0.0f, 0.0f, context);
        DrawImageSized(trim_, context, geometry_.trimX, geometry_.trimY, geometry_.trimWidth,
                       static_cast<float>(trim_.Height()));
    }
    DrawImageAt(context, foreground_, 0.0f, 0.0f);
}

void Orb::OnResized()
{
    Frame::OnResized();
    PlacePopup();
}

void Orb::OnMouseEnter(MouseEvent& event)
{
    // The events go on: the in-game state points at the world through the orbs too.
    Frame::OnMouseEnter(event);
    PlacePopup();
    popup_->SetVisible(true);
}

void Orb::OnMouseLeave(MouseEvent& event)
{
    Frame::OnMouseLeave(event);
    if (!alwaysShowLevels) popup_->SetVisible(false);
}

void Orb::PlacePopup(Control*)
{
    // A popup measured before the screen has a size has no height yet: keep its place.
    const float height = popup_->GetHeight();
    if (!std::isfinite(height)) return;
    // A popup 40 high goes to y -55, which puts its lower edge at -15.
    const float y = -height - 15.0f;
    if (popup_->GetY() != y) popup_->SetY(y);
}

void Orb::ShowPool(const Game::LifePool& pool, const std::function<std::wstring(const OrbReservation&)>& text)
{
    // The reservation comes first because the text is made from it. The text maker runs within
    // this call, so the subclasses' lambdas may capture their locals by reference.
    const OrbReservation r = ComputeOrbReservation(pool.Maximum(), pool.ReservedFlat(), pool.ReservedPercent());
    ShowPool(r, pool.Maximum(), pool.Current(), text(r));
}

namespace {

constexpr OrbArt LifeArt{L"Art/2DArt/UIImages/HUD/OrbLifeBackground", L"Art/2DArt/UIImages/HUD/OrbLifeContent",
                         L"Art/2DArt/UIImages/HUD/OrbLifeForeground", L"Art/2DArt/UIImages/HUD/OrbReservedLife",
                         L"Art/2DArt/UIImages/HUD/OrbReservedTrim"};
constexpr OrbArt ManaArt{L"Art/2DArt/UIImages/HUD/OrbManaBackground", L"Art/2DArt/UIImages/HUD/OrbManaContent",
                         L"Art/2DArt/UIImages/HUD/OrbManaForeground", L"Art/2DArt/UIImages/HUD/OrbReserved",
                         L"Art/2DArt/UIImages/HUD/OrbReservedTrim"};

}  // namespace

LifeOrb::LifeOrb() : Orb(LifeArt) {}

// The life pool alone sets the fill and the reserved layer; the energy shield enters only the
// text.
void LifeOrb::OnPoolsChanged(Game::Life& life)
{
    const Game::LifePool& pool = life.LifeOf();
    const Game::LifePool& shield = life.EnergyShield();
    ShowPool(pool, [&](const OrbReservation& r) {
        return OrbLifeText(r, pool.Maximum(), pool.Current(), shield.Current(), shield.Maximum());
    });
}

ManaOrb::ManaOrb() : Orb(ManaArt) {}

void ManaOrb::OnPoolsChanged(Game::Life& life)
{
    const Game::LifePool& pool = life.Mana();
    ShowPool(pool, [&](const OrbReservation& r) { return OrbManaText(r, pool.Maximum(), pool.Current()); });
}

}  // namespace UI
