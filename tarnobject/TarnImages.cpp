/*
 * Builds the image data module's four icon lists from drawn icon pixels and maps objects to icon
 * indices. FillList renders each icon of a set into one reused 24-bit bitmap, turns pixels with
 * zero alpha into the magenta key, and adds the bitmap masked by that key. TypeImageIndex picks an
 * index by class id; three cases also look at the object's name, a field, or the Alt flag. 255
 * means no icon.
 */
#include "tarnobject/TarnImages.h"

#include "platform/Graphics.h"
#include "platform/ImageList.h"
#include "tarnobject/TarnObject.h"

TImagedata* Imagedata = nullptr;

namespace {
// Magenta, which the icons never use, stands for their transparent pixels.
constexpr TColor TransparentKey = 0x00FF00FF;
constexpr uint32_t TransparentPixel = 0x00FF00FF;

void FillList(TImageList* List, TIconList Icons)
{
    // One bitmap is reused for every icon of the set, refilled row by row, and freed after the
    // last icon.
    auto* Bitmap = New<TBitmap>();
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(IconSize, IconSize);
    for (int Index = 0; Index < IconCount(Icons); ++Index) {
        const TIconPixels Pixels = DrawIcon(Icons, Index);
        for (int Y = 0; Y < IconSize; ++Y) {
            auto* Row = static_cast<uint8_t*>(Bitmap->ScanLine(Y));
            for (int X = 0; X < IconSize; ++X) {
                // Pixels are row-major, IconSize to a row; for example, pixel (X 2, Y 1) is at
                // index IconSize + 2.
                const uint32_t P = Pixels[static_cast<size_t>(Y * IconSize + X)];
                // The top byte is alpha. Any nonzero alpha keeps the pixel's colour, and zero
                // alpha becomes the key, so partial transparency is not kept.
                const uint32_t Rgb = (P >> 24) ? P : TransparentPixel;
                // The low byte goes first; for example, 0x00112233 is written as the bytes 0x33,
                // 0x22, 0x11.
                Row[3 * X] = static_cast<uint8_t>(Rgb);
                Row[3 * X + 1] = static_cast<uint8_t>(Rgb >> 8);
                Row[3 * X + 2] = static_cast<uint8_t>(Rgb >> 16);
            }
        }
        // Pixels equal to TransparentKey become transparent in the list's mask.
        List->AddMasked(Bitmap, TransparentKey);
    }
    Bitmap->Free();
}

TImageList* NewIconList(TComponent* Owner, TIconList Icons)
{
    auto* List = New<TImageList>(Owner);
    // The list's size must match the bitmap's before any icon is added.
    List->SetSize(IconSize, IconSize);
    FillList(List, Icons);
    return List;
}

bool Contains(const std::string& Name, const char* Part)
{
    return Name.find(Part) != std::string::npos;
}

// Console objects show the icon of the console named in their name.
uint8_t ConsoleImageIndex(TTarnObject* Obj)
{
    // The substrings are tested in this order, so a name that holds several gets the first match;
    // a name with none answers 255.
    const std::string Name = Obj->GetName();
    if (Contains(Name, "Hog"))
        return 28;
    if (Contains(Name, "Horizon"))
        return 29;
    if (Contains(Name, "Wyg"))
        return 15;
    if (Contains(Name, "Avo"))
        return 14;
    return 255;
}
}

TImagedata::TImagedata(TComponent* AOwner) : TComponent(AOwner)
{
    DataModuleCreate(this);
    // The global is set only after every list exists.
    Imagedata = this;
}

TImagedata::~TImagedata()
{
    DataModuleDestroy(this);
}

void TImagedata::DataModuleCreate(TObject*)
{
    // Room for 64 listeners is reserved up front; more still fit, because the vector grows.
    Listeners.reserve(64);
    TarnNetImages = NewIconList(this, ilTarnNet);
    PelagoImages = NewIconList(this, ilPelago);
    StateImages = NewIconList(this, ilState);
    ImageList1 = NewIconList(this, ilImageList1);
}

void TImagedata::DataModuleDestroy(TObject*)
{
    // The global is cleared only when it names this module, so destroying another instance leaves
    // it alone.
    if (Imagedata == this)
        Imagedata = nullptr;
}

uint8_t TypeImageIndex(TTarnObject* Obj, bool Alt)
{
    // A null object answers 255, like an unknown class.
    if (!Obj)
        return 255;
    switch (Obj->ClassId()) {
    case 201: case 211: case 219: case 224: case 228: case 705:
        return 8;
    case 212: case 218: case 227: case 318:
        return 0;
    case 213: case 217: case 220: case 226: case 704: case 707:
        return 20;
    case 223: case 225:
        return 22;
    case 301:
        return 44;
    case 303:
        return 15;
    case 304: case 305:
        return 14;
    case 306:
        return 25;
    case 307:
        return 53;
    case 311:
        return 23;
    case 404:
        return 19;
    case 405:
        return 26;
    case 407:
        return 27;
    case 409:
        return 45;
    case 410:
        return 33;
    case 411:
        return 46;
    case 412: case 417:
        return 43;
    case 418:
        return 28;
    case 501: case 716:
        return 24;
    case 603: case 604:
        return 50;
    case 702:
        // This class takes its icon from its name rather than from the class id.
        return ConsoleImageIndex(Obj);
    case 706:
        return 32;
    case 713:
        return 40;
    case 714:
        return 47;
    case 717:
        // The field (FK_Bool, 1) chooses between two icons: value 1 gives 49, and any other value
        // gives 48.
        return Obj->GetFieldValue(FK_Bool, 1, 0, 0) == 1 ? 49 : 48;
    case 801:
        return 18;
    case 802:
        return 31;
    case 10101:
        return 39;
    case 10102:
        return 38;
    case 10103: case 10106:
        return 37;
    case 10104:
        return 36;
    case 10107:
        // Alt chooses the second icon of this class.
        return Alt ? 35 : 34;
    default:
        return 255;
    }
}
