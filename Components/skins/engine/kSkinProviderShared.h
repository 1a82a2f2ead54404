// What the skin provider's sources share (kSkinProvider.cpp: construction, skin and system
// menu; kSkinProviderPaint.cpp: the window image and the client; kSkinProviderMessages.cpp:
// the window procedure). Not for other units.
#pragma once

class TCustomForm;
class TkSkinProvider;

namespace skprovider {
// The system metric Index, or the injected metric procedure's answer.
int ProviderMetric(int Index);
// Form holds a skin provider other than Provider.
bool HoldsOtherProvider(const TCustomForm* Form, const TkSkinProvider* Provider);
// The provider whose window image the menu-loop cover shows; nil while there is no cover.
extern TkSkinProvider* MenuCoverOwner;
// A caption button is pressed; its release acts only while this is set.
extern bool PressedFlag;
// Asked of the form by another of its components that would keep the window region for
// itself: it answers RegionOwnerCode then. The skinned form itself answers 0.
constexpr unsigned RegionOwnerQuery = 0xBC4D;
constexpr int RegionOwnerCode = 0x41A2;
}  // namespace skprovider
