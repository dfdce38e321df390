// The tutorial text panel.
#include "ingameui/TutorialTextPanel.h"

#include "objects/World.h"

namespace UI {

// Listens to the world's tutorial text event for the panel's whole lifetime; each text replaces
// the last and restarts the timer from zero, even when the same text arrives twice.
TutorialTextPanel::TutorialTextPanel(Game::World& world) : world_(world)
{
    world_.tutorialTextShown.Add(this, &TutorialTextPanel::OnTutorialText);
}

TutorialTextPanel::~TutorialTextPanel()
{
    world_.tutorialTextShown.Remove(this, &TutorialTextPanel::OnTutorialText);
}

void TutorialTextPanel::Update(float seconds)
{
    if (visible_) displayTime_ += seconds;
}

void TutorialTextPanel::OnTutorialText(const std::wstring& text)
{
    text_ = text;
    visible_ = true;
    displayTime_ = 0.0f;
}

}  // namespace UI
