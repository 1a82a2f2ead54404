// The start-up of the channel views: the subscription list, the framework's view-message
// hook pointed at it, and the output windows that the DMX objects find, create and show
// through the browser's service.
#pragma once

// Runs after the browser has installed its service (InitBrowser); running it again does
// nothing more.
void InitChannelViews();
