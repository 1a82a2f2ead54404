// The browser frame's private handlers as the tree and the menus call them. Tests call
// them through this one class, which the frame names as its friend:
//
//   TBrowserTestAccess::CollapseAll1Click(Browser, nullptr);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/Browser.h"

// Forwards each call, unchanged, to the same-named private member of the TTarnBrowser passed
// first, so a test drives exactly the handler that a tree or menu event would reach. Every method
// is static and the class keeps no state of its own, so calls can come in any order. It compiles
// only while the frame names it as a friend.
class TBrowserTestAccess {
public:
    // Editing cells.
    static void StartEdit(TTarnBrowser* B, char StartChar) { B->StartEdit(StartChar); }
    // Shift is passed through as given, so a test picks the modifier state that the double-click
    // handler sees.
    static void DoubleClickCell(TTarnBrowser* B, TShiftState Shift) { B->DoubleClickCell(Shift); }

    // The tree's events.
    static void STreeView1PaintText(TTarnBrowser* B, TBaseDataTree* Sender, TCanvas* TargetCanvas, PDataNode Node,
                                    TColumnIndex Column, TDSTTextType TextType)
    {
        B->STreeView1PaintText(Sender, TargetCanvas, Node, Column, TextType);
    }
    // CellText is an out parameter: the handler fills it, and the test reads the hint back from
    // the same string after the call.
    static void STreeView1GetHint(TTarnBrowser* B, TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                                  TDSTTextType TextType, std::wstring& CellText)
    {
        B->STreeView1GetHint(Sender, Node, Column, TextType, CellText);
    }
    // NodeDataSize comes back as the value the handler writes into it.
    static void STreeView1GetNodeDataSize(TTarnBrowser* B, TBaseDataTree* Sender, int& NodeDataSize)
    {
        B->STreeView1GetNodeDataSize(Sender, NodeDataSize);
    }
    static void STreeView1ColumnResize(TTarnBrowser* B, TDTHeader* Sender, TColumnIndex Column)
    {
        B->STreeView1ColumnResize(Sender, Column);
    }
    static void STreeView1HeaderClick(TTarnBrowser* B, TDTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                      TShiftState Shift, int X, int Y)
    {
        B->STreeView1HeaderClick(Sender, Column, Button, Shift, X, Y);
    }

    // Commands, menus and drop.
    static void STreeView1KeyDown(TTarnBrowser* B, TObject* Sender, uint16_t& Key, TShiftState Shift)
    {
        // Key is passed by reference, so the handler may change it; a test can read back what the
        // handler left there.
        B->STreeView1KeyDown(Sender, Key, Shift);
    }
    // Handled works like Key above: the test reads back whatever the handler set.
    static void STreeView1ContextPopup(TTarnBrowser* B, TObject* Sender, TPoint MousePos, bool& Handled)
    {
        B->STreeView1ContextPopup(Sender, MousePos, Handled);
    }
    // DragObject is a reference to a pointer, so the handler can hand a drag object back through
    // it.
    static void STreeView1StartDrag(TTarnBrowser* B, TObject* Sender, TDragObject*& DragObject)
    {
        B->STreeView1StartDrag(Sender, DragObject);
    }
    // Effect and Accept are outputs of the handler; a test reads them after the call to see
    // whether the drop over Pt was offered.
    static void STreeView1DragOver(TTarnBrowser* B, TBaseDataTree* Sender, TObject* Source, TShiftState Shift,
                                   TDragState State, const TPoint& Pt, TDropMode Mode, DWORD& Effect, bool& Accept)
    {
        B->STreeView1DragOver(Sender, Source, Shift, State, Pt, Mode, Effect, Accept);
    }
    static void STreeView1DragDrop(TTarnBrowser* B, TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject,
                                   const std::vector<uint16_t>& Formats, TShiftState Shift, const TPoint& Pt,
                                   DWORD& Effect, TDropMode Mode)
    {
        B->STreeView1DragDrop(Sender, Source, DataObject, Formats, Shift, Pt, Effect, Mode);
    }
    // Returns the handler's own answer, so a test can ask about a drop on Target apart from
    // carrying it out with DropOnRow.
    static bool CanDropOnRow(TTarnBrowser* B, TObject* Source, PDataNode Target, TShiftState Shift, TDropMode Mode)
    {
        return B->CanDropOnRow(Source, Target, Shift, Mode);
    }
    static void DropOnRow(TTarnBrowser* B, TObject* Source, PDataNode Target, TShiftState Shift, const TPoint& Pt,
                          TDropMode Mode)
    {
        B->DropOnRow(Source, Target, Shift, Pt, Mode);
    }
    static void CollapseAll1Click(TTarnBrowser* B, TObject* Sender) { B->CollapseAll1Click(Sender); }
    static void Expandallfromthis1Click(TTarnBrowser* B, TObject* Sender) { B->Expandallfromthis1Click(Sender); }
    // Each of the three drop accessors returns the frame's own pointer as it stands when called,
    // so tests read them after driving DragOver or DragDrop.
    static TTarnObject* DropTarget(TTarnBrowser* B) { return B->DropTarget(); }
    static TTarnObject* DropSource(TTarnBrowser* B) { return B->DropSource(); }
    static TTarnObject* DropNodeObject(TTarnBrowser* B) { return B->DropNodeObject(); }
};
