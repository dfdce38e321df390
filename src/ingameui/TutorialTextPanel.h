// The heads-up display's tutorial text panel, as far as the world's tutorial texts reach
// it: the text shown, whether it shows and how long it has been showing. It draws nothing
// and never hides itself yet: its control and layout come with the heads-up display.
#pragma once

#include <string>

namespace Game {
class World;
}

namespace UI {

class TutorialTextPanel {
public:
    // Listens to the world's tutorial texts until it is destroyed; the world outlives it.
    explicit TutorialTextPanel(Game::World& world);
    ~TutorialTextPanel();
    TutorialTextPanel(const TutorialTextPanel&) = delete;
    TutorialTextPanel& operator=(const TutorialTextPanel&) = delete;

    // Advances the display timer while the panel shows.
    void Update(float seconds);

    const std::wstring& Text() const { return text_; }
    bool Visible() const { return visible_; }
    float DisplayTime() const { return displayTime_; }

private:
    // Sets the text, shows the panel and restarts its timer.
    void OnTutorialText(const std::wstring& text);

    Game::World& world_;
    std::wstring text_;
    bool visible_ = false;
    float displayTime_ = 0.0f;
};

}  // namespace UI
