// Helpers of the stream and clipboard tests: node ids carried as user data through
// OnSaveNode and OnLoadNode, memory streams and their bytes, and children by id.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Components/DataTreeview/DataTreeClipboard.h"
#include "platform/core/Streams.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"
#include "tests/support/HexBytes.h"
#include "tests/support/StreamBytes.h"

// User data travels as the node's id, four bytes.
inline void StreamIds(TBaseDataTree* Tree)
{
    Tree->OnSaveNode = [](TBaseDataTree* Sender, PDataNode Node, TStream* Stream) {
        const int32_t Id = IdOf(Sender, Node);
        Stream->WriteBuffer(&Id, 4);
    };
    Tree->OnLoadNode = [](TBaseDataTree* Sender, PDataNode Node, TStream* Stream) {
        int32_t Id = 0;
        Stream->ReadBuffer(&Id, 4);
        void* Value = IdData(Id);
        std::memcpy(Sender->GetNodeData(Node), &Value, sizeof(Value));
    };
}

// A request for the tree's own data, on the medium Tymed names.
inline FORMATETC TreeData(DWORD Tymed = TYMED_HGLOBAL)
{
    return FORMATETC{dtv::TreeDataFormat(), nullptr, DVASPECT_CONTENT, -1, Tymed};
}

// The ids of Parent's children (nil: the top-level nodes).
inline std::vector<int> ChildIds(TBaseDataTree* Tree, PDataNode Parent)
{
    std::vector<int> Ids;
    for (PDataNode Run = (Parent ? Parent : Tree->RootNode())->FirstChild; Run; Run = Run->NextSibling)
        Ids.push_back(IdOf(Tree, Run));
    return Ids;
}
