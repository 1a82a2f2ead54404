/*
 * Loads the description of the PNG conformance images from index.txt in the set folder and hands
 * it out as one shared TConformanceSet. ReadIndex splits each index line into a kind, a name and
 * the rest. "valid" lines carry key=value words that ParseImage turns into a TSetImage, and
 * "invalid" lines carry an exception class and a hex-coded message. ConformanceSet reads the index
 * on its first call and keeps it in a function-local static. Image bytes are read only when File()
 * is called.
 */
#include "tests/Components/png/PngConformanceSet.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace pngtest {
namespace {
// The generator's output folder; a Windows program reaches the build tree through the
// drive that maps the machine's root.
std::string SetFolder()
{
    std::string Path = TARN_PNGSET_DIR;
#ifdef _WIN32
    if (!Path.empty() && Path[0] == '/')
        Path = "Z:" + Path;
#endif
    // Every returned folder ends with '/', so file names are simply appended to it.
    return Path + "/";
}

std::vector<uint8_t> ReadWhole(const std::string& Name)
{
    // A file that cannot be opened gives an empty vector, because both iterators then start at the
    // end.
    std::ifstream In(SetFolder() + Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::string FromHex(const std::string& Hex)
{
    std::string Bytes;
    // Reads two hex digits per byte. An odd last digit is ignored, and a non-hex pair throws from
    // std::stoi.
    for (size_t I = 0; I + 1 < Hex.size(); I += 2)
        Bytes.push_back(char(std::stoi(Hex.substr(I, 2), nullptr, 16)));
    return Bytes;
}

std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> Parts;
    std::stringstream In(Text);
    // getline gives no part for empty text and none after a trailing separator, so "a," splits
    // into a single part.
    for (std::string Part; std::getline(In, Part, Separator);)
        Parts.push_back(Part);
    return Parts;
}

// The size, format, chunks and samples fields must be present, or Fields.at throws
// std::out_of_range. Size is "width,height" and format is "colour type,depth,interlace".
TSetImage ParseImage(const std::string& Name, const std::map<std::string, std::string>& Fields)
{
    TSetImage E;
    E.Name = Name;
    const std::vector<std::string> Size = Split(Fields.at("size"), ',');
    E.Width = uint32_t(std::stoul(Size[0]));
    E.Height = uint32_t(std::stoul(Size[1]));
    const std::vector<std::string> Format = Split(Fields.at("format"), ',');
    E.ColorType = uint8_t(std::stoi(Format[0]));
    E.Depth = uint8_t(std::stoi(Format[1]));
    E.Interlace = uint8_t(std::stoi(Format[2]));
    E.Chunks = Split(Fields.at("chunks"), ',');
    const std::string& Samples = Fields.at("samples");
    // Samples form one hex run, with four digits per sample at depth 16 and two otherwise. So
    // "00ff" at depth 8 gives 0 and 255, and any leftover digits are dropped.
    const size_t Digits = E.Depth == 16 ? 4 : 2;
    for (size_t I = 0; I + Digits <= Samples.size(); I += Digits)
        E.Samples.push_back(uint16_t(std::stoul(Samples.substr(I, Digits), nullptr, 16)));
    auto Bytes = [&](const char* Key) {
        const std::string Text = FromHex(Fields.at(Key));
        return std::vector<uint8_t>(Text.begin(), Text.end());
    };
    if (Fields.count("palette"))
        E.Palette = Bytes("palette");
    // A "trns" field also requires "single", and a "keyword" field requires "text".
    if (Fields.count("trns")) {
        E.HasTransparency = true;
        E.Transparency = Bytes("trns");
        E.SingleTransparent = Fields.at("single") == "1";
    }
    if (Fields.count("gamma"))
        E.Gamma = uint32_t(std::stoul(Fields.at("gamma")));
    if (Fields.count("keyword")) {
        E.HasText = true;
        E.Keyword = FromHex(Fields.at("keyword"));
        E.Text = FromHex(Fields.at("text"));
    }
    // Any "strict" field, whatever its value, marks the image as not strict.
    E.Strict = !Fields.count("strict");
    return E;
}

TConformanceSet ReadIndex()
{
    TConformanceSet Set;
    std::ifstream In(SetFolder() + "index.txt");
    for (std::string Line; std::getline(In, Line);) {
        std::stringstream Words(Line);
        std::string Kind, Name;
        // Words are split on whitespace, so every field is a single word. Lines of any other kind
        // are skipped.
        Words >> Kind >> Name;
        if (Kind == "invalid") {
            TSetBroken B;
            B.Name = Name;
            std::string Hex;
            Words >> B.ExceptionClass >> Hex;
            B.Message = FromHex(Hex);
            Set.Broken.push_back(B);
        } else if (Kind == "valid") {
            std::map<std::string, std::string> Fields;
            for (std::string Field; Words >> Field;) {
                // A word without '=' yields npos, and npos + 1 wraps to 0, so the whole word
                // becomes both the key and the value.
                const size_t Equals = Field.find('=');
                Fields[Field.substr(0, Equals)] = Field.substr(Equals + 1);
            }
            Set.Valid.push_back(ParseImage(Name, Fields));
        }
    }
    return Set;
}
}  // namespace

// Colour types 2, 4 and 6 have 3, 2 and 4 samples per pixel. Every other type, palette included,
// has one.
int TSetImage::Channels() const
{
    switch (ColorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

std::string TSetImage::Path() const
{
    return SetFolder() + Name;
}

std::vector<uint8_t> TSetImage::File() const
{
    return ReadWhole(Name);
}

std::vector<uint8_t> TSetBroken::File() const
{
    return ReadWhole(Name);
}

const TConformanceSet& ConformanceSet()
{
    // The set is initialized once, on the first call, and C++ makes that initialization
    // thread-safe. Every later call returns the same object.
    static const TConformanceSet Set = ReadIndex();
    return Set;
}

}  // namespace pngtest
