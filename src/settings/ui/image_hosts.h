#pragma once

#include <QString>

// The hosts whose picture links the chat previews (build settings), for the settings page's text.
namespace imagehosts {

// Host of the program's own file host; empty when the build has none.
QString fileHost();
// Host of the image service's base address; empty when the build has none.
QString imageServiceHost();

}  // namespace imagehosts
