// Loads arbitrary bytes as a tree stream through the chunk reader the tree uses, into a
// plain model of nodes with their base chunk, caption and user data. A hostile stream may
// raise the tree's stream errors or a stream error; it must never crash, read outside its
// data, or make an allocation out of proportion to its size. What loads is written back;
// the written stream loads again and writes back the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Components/DataTreeview/core/DataTreeChunks.h"
#include "Components/DataTreeview/core/DataTreeCore.h"
#include "fuzz/FuzzChecks.h"

namespace {

struct TModelNode {
    treestream::TBaseChunkData Base;
    std::wstring Caption;
    std::vector<uint8_t> UserData;
    std::vector<TModelNode> Children;
};

void LoadNode(treestream::TChunkReader& Reader, TModelNode& Node)
{
    Reader.ReadNodeRecord([&](const treestream::TChunkHeader& Chunk) {
        switch (Chunk.ChunkType) {
        case treestream::BaseChunk:
            Node.Base = Reader.ReadBaseChunk(Chunk.ChunkSize);
            for (uint32_t I = 0; I < Node.Base.ChildCount; ++I) {
                Reader.ExpectNodeRecord();
                Node.Children.emplace_back();
                LoadNode(Reader, Node.Children.back());
            }
            break;
        case treestream::CaptionChunk:
            Node.Caption = Reader.ReadCaption(Chunk.ChunkSize);
            break;
        case treestream::UserDataChunk:
            // A handler may read any amount; the reader puts the position right again.
            Node.UserData.resize(Chunk.ChunkSize % 64);
            Node.UserData.resize(static_cast<size_t>(
                Reader.Stream()->Read(Node.UserData.data(), static_cast<int32_t>(Node.UserData.size()))));
            break;
        }
    });
}

std::vector<TModelNode> Load(TStream* Stream)
{
    const treestream::TStreamStart Start = treestream::ReadStreamStart(Stream);
    treestream::TChunkReader Reader(Stream, Start.Version);
    std::vector<TModelNode> Nodes;
    for (uint64_t I = 0; I < Start.RecordCount && Reader.Remaining() > 0; ++I) {
        Reader.ExpectNodeRecord();
        Nodes.emplace_back();
        LoadNode(Reader, Nodes.back());
    }
    return Nodes;
}

void WriteNode(TStream* Stream, const TModelNode& Node)
{
    const int64_t Anchor = treestream::BeginChunk(Stream, treestream::AnchorChunk);
    const int64_t Base = treestream::BeginChunk(Stream, treestream::BaseChunk);
    treestream::TBaseChunkData Data = Node.Base;
    Data.ChildCount = static_cast<uint32_t>(Node.Children.size());
    treestream::WriteBaseChunkBody(Stream, Data);
    for (const TModelNode& Child : Node.Children)
        WriteNode(Stream, Child);
    treestream::FinishChunkHeader(Stream, Base, Stream->Position());
    if (!Node.Caption.empty())
        treestream::WriteCaptionChunk(Stream, Node.Caption);
    const int64_t User = treestream::BeginChunk(Stream, treestream::UserDataChunk);
    if (!Node.UserData.empty())
        Stream->WriteBuffer(Node.UserData.data(), static_cast<int32_t>(Node.UserData.size()));
    treestream::FinishOrDropChunk(Stream, User);
    treestream::FinishChunkHeader(Stream, Anchor, Stream->Position());
}

std::vector<uint8_t> Write(const std::vector<TModelNode>& Nodes)
{
    TMemoryStream Stream;
    treestream::WriteIdentifier(&Stream, treestream::CurrentVersion);
    treestream::WriteUInt32(&Stream, static_cast<uint32_t>(Nodes.size()));
    for (const TModelNode& Node : Nodes)
        WriteNode(&Stream, Node);
    return std::vector<uint8_t>(Stream.Memory(), Stream.Memory() + Stream.Size());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    std::vector<TModelNode> Nodes;
    {
        const TAllocationBound Bound(Size);
        TReadOnlyMemoryStream Stream(std::span<const uint8_t>(Data, Size));
        try {
            Nodes = Load(&Stream);
        } catch (const Exception&) {
            return 0;
        }
    }

    const std::vector<uint8_t> Written = Write(Nodes);
    TReadOnlyMemoryStream Again(Written);
    const std::vector<uint8_t> Rewritten = Write(Load(&Again));
    Check(Rewritten == Written);
    return 0;
}
