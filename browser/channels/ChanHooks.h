// The start-up of the channel views: the subscription list, the framework's view-message
// hook pointed at it, and the keypad entry box as the collections read it.
#pragma once

// Runs after the browser has installed its service (InitBrowser); running it again does
// nothing more.
void InitChannelViews();
