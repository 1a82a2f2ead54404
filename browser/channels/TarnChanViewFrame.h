// The network channel frame: a channel frame bound to a DMX area (all its channels) or to
// one of its blocks, chosen in a block selector ("All", "Block 1", ...). The levels are
// read and written through the area or the block whenever the view paints or refreshes;
// the bound block's sources are listed beside the channels. The frame's window closes
// when the area's owner chain reports changed sub-objects.
#pragma once

#include <cstdint>

#include "browser/channels/ChanViewFrame.h"
#include "browser/channels/ChannelView.h"

class TDmxArea;
class TDmxBlock;
class TSourceFrame;
class TToolButton;
class TkComboBox;
class TkSplitter;
class TkToolBar;

class TTarnChanFrame;

// The view that a network channel frame makes, knowing its frame by type.
class TTarnChanView : public TChannelview {
    TARN_CLASS(TTarnChanView, TChannelview)
public:
    // Without channels; the view makes and owns a collection of its own.
    TTarnChanView(TTarnChanFrame* AFrame, TScrollBar* AHScroll, TScrollBar* AVScroll, const TRect& ABounds);

    TTarnChanFrame* Frame() const;
};

class TTarnChanFrame : public TChanFrame {
    TARN_CLASS(TTarnChanFrame, TChanFrame)
public:
    explicit TTarnChanFrame(TComponent* AOwner);

    TkSplitter* kSplitter1;
    TkToolBar* Formatbar;
    TToolButton* ToolButton1;
    // "Monitor" (item 0) or "Edit" (item 1).
    TkComboBox* EditCombo;
    TkToolBar* ToolBar1;
    // The block selector.
    TkComboBox* ComboBox2;
    TkToolBar* Channelbar;
    TkToolBar* kToolBar1;
    TToolButton* ShowSourcesButton;
    TSourceFrame* SourceFrame1;
    TPopupMenu* Visibletoolsmenu;
    TMenuItem* ViewItem;
    TMenuItem* ChannelControlItem;

    TDmxArea* Area() const { return FArea; }
    TDmxBlock* Block() const { return FBlock; }
    // Fills the selector; without a bound block the whole area is shown.
    void SetArea(TDmxArea* Value);
    // Binds Value's levels (and its area); nil shows the whole area.
    void SetBlock(TDmxBlock* Value);
    void ShowWholeArea();
    bool SourcesAvailable() const { return FSourcesAvailable; }
    // Unavailable sources are hidden, and whether they were shown is kept for later.
    void SetSourcesAvailable(bool Value);
    void ShowSources(bool Value);
    bool SourcesShown() const;

    // The vertical scroll bar is framed, opaque and takes double clicks.
    void Loaded() override;
    void SetMonitorOnly(bool Value) override;
    // The selector's choice: item 0 the whole area, item k block k - 1.
    void ComboBox2Change(TObject* Sender);

protected:
    // A TTarnChanView of no channels with a collection of its own.
    TChannelview* CreateChannelView(TActiveColl* Coll) override;
    void Dispatch(TMessage& Message) override;

private:
    TkToolBar* MakeBar(const char* Name, TWinControl* Parent);
    void BuildChannelbar();
    void FrameResize();

    TDmxArea* FArea = nullptr;
    TDmxBlock* FBlock = nullptr;
    bool FSourcesWanted = false;
    bool FSourcesAvailable = false;
};
