// The toolkit's status bar (the platform's status window) as far as code that paints it
// anew needs it: a row of panels, each with a width and a text, or in simple mode one
// simple text across the bar. It sits at the bottom of its parent.
//
//   auto* Bar = New<TStatusBar>(Form);
//   Bar->SetParent(Form);
//   Bar->AddPanel("Ready", 120);
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Controls.h"

struct TStatusPanel {
    std::string Text;
    int Width = 50;
};

class TStatusBar : public TWinControl {
    TARN_CLASS(TStatusBar, TWinControl)
public:
    explicit TStatusBar(TComponent* AOwner);

    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    const TStatusPanel& Panel(int Index) const { return FPanels.at(static_cast<size_t>(Index)); }
    void AddPanel(const std::string& Text, int Width);
    void SetPanelText(int Index, const std::string& Text);
    // One text across the whole bar instead of the panels.
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;

private:
    // The window's parts and texts follow the panels.
    void ShowPanels();

    std::vector<TStatusPanel> FPanels;
    bool FSimplePanel = false;
    std::string FSimpleText;
};
