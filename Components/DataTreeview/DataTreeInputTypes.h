// The events and settings of the tree's keyboard and mouse input and of drag and drop.
// Sender is the tree. Drop effects are the platform's OLE values (copy 1, move 2, link 4,
// scroll $80000000).
#pragma once

#include <ole2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeTypes.h"
#include "Components/DataTreeview/DataTreeViewTypes.h"
#include "platform/ui/Controls.h"

class TPopupMenu;
class IDTDragManager;

enum TDTSearchDirection : uint8_t { sdForward, sdBackward };

// The clipboard format ids of a dropped data object, in the order it enumerates them.
using TFormatArray = std::vector<uint16_t>;

// DoDefault starts true; false leaves the key to the handler alone.
using TDTKeyActionEvent =
    std::function<void(TBaseDataTree* Sender, uint16_t& CharCode, TShiftState& Shift, bool& DoDefault)>;
// Asked for a node and then its ancestors while AskParent stays true and no menu is given.
using TDTPopupEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column,
                                         const TPoint& P, bool& AskParent, TPopupMenu*& PopupMenu)>;
// HelpContext starts as 0; a handler that leaves it 0 gives none for the node.
using TDTHelpContextEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, int& HelpContext)>;
// Result 0 means the node matches the search text.
using TDTIncrementalSearchEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, const std::wstring& SearchText, int& Result)>;
using TDTHotNodeChangeEvent = std::function<void(TBaseDataTree* Sender, PDataNode OldNode, PDataNode NewNode)>;
using TDTGetCursorEvent = std::function<void(TBaseDataTree* Sender, TCursor& Cursor)>;
using TDTColumnClickEvent = std::function<void(TBaseDataTree* Sender, TColumnIndex Column, TShiftState Shift)>;
using TDTColumnDblClickEvent =
    std::function<void(TBaseDataTree* Sender, TColumnIndex Column, TShiftState Shift, const THitInfo& HitInfo)>;
// Called on a mouse release over a node that started no drag.
using TDTNodeClickEvent = std::function<void(TBaseDataTree* Sender, PDataNode Node)>;

// Allowed starts false.
using TDTDragAllowedEvent =
    std::function<void(TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, bool& Allowed)>;
// Source is the tree or control that started the drag in this process (or the toolkit's
// drag object), nil for a drag from elsewhere; Pt is in client coordinates. Accept starts
// false.
using TDTDragOverEvent = std::function<void(TBaseDataTree* Sender, TObject* Source, TShiftState Shift,
                                            TDragState State, const TPoint& Pt, TDropMode Mode, DWORD& Effect,
                                            bool& Accept)>;
// DataObject is nil and Formats empty for a drop of the toolkit's own drag.
using TDTDragDropEvent =
    std::function<void(TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                       TShiftState Shift, const TPoint& Pt, DWORD& Effect, TDropMode Mode)>;
// A handler that gives an object hands its reference over to the tree.
using TDTCreateDataObjectEvent = std::function<void(TBaseDataTree* Sender, IDataObject*& DataObject)>;
using TDTCreateDragManagerEvent = std::function<void(TBaseDataTree* Sender, IDTDragManager*& DragManager)>;
