// The life and mana orbs: circular gauges that fill from the bottom with a pool's current
// value, show the reserved share as a layer from the top with a curved trim at its lower
// edge, and carry a popup with the exact numbers.
#pragma once

#include "ingameui/hud/HudMath.h"
#include "objects/Life.h"
#include "ui/Frame.h"
#include "ui/Geometry.h"
#include "ui/ImageReference.h"

#include <functional>
#include <string>

namespace UI {

class Popup;

// The art names of an orb's five images.
struct OrbArt {
    const wchar_t* background;
    const wchar_t* content;
    const wchar_t* foreground;
    const wchar_t* reserved;
    const wchar_t* trim;
};

class Orb : public Frame, public Game::LifeListener {
public:
    ~Orb() override;

    // Moves the listener from the old entity's life to the new one's and refreshes at
    // once; null unbinds. An entity without a life is bound but shows nothing.
    void SetEntity(Game::ObjectInstance* entity);
    Game::ObjectInstance* GetEntity() const { return entity_; }

    void DrawBorder(const DrawContext& context) override;
    void OnResized() override;
    void OnMouseEnter(MouseEvent& event) override;
    void OnMouseLeave(MouseEvent& event) override;

    Popup& GetPopup() const { return *popup_; }
    const OrbGeometry& Geometry() const { return geometry_; }
    uint32_t DisplayedCurrent() const { return displayedCurrent_; }

    // While set, leaving the orb with the mouse does not hide the popup.
    bool alwaysShowLevels = false;

    // A pool's numbers into the popup's text and the layers' cuts (the pool listeners
    // come here).
    void ShowPool(const OrbReservation& reservation, int32_t maximum, int32_t current, const std::wstring& text);

protected:
    // Loads the five images by name (throws Resource::Exception for a missing one) and
    // takes the foreground's size.
    explicit Orb(const OrbArt& art);

    // The pool's reservation, then its numbers with the text the subclass makes of them.
    void ShowPool(const Game::LifePool& pool, const std::function<std::wstring(const OrbReservation&)>& text);

private:
    // The popup's lower edge 15 pixels above the orb.
    void PlacePopup(Control* = nullptr);

    Popup* popup_ = nullptr;
    Game::ObjectInstance* entity_ = nullptr;
    uint32_t displayedCurrent_ = 0;
    ImageReference background_, content_, foreground_, reserved_, trim_;
    OrbGeometry geometry_;
};

class LifeOrb final : public Orb {
public:
    LifeOrb();
    // One of each lives in the HUD: an orb is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void OnPoolsChanged(Game::Life& life) override;
};

class ManaOrb final : public Orb {
public:
    ManaOrb();
    // One of each lives in the HUD: an orb is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void OnPoolsChanged(Game::Life& life) override;
};

}  // namespace UI
