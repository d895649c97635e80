// The title screen's picture, apart from its wait (showAboutScreen in
// session.h draws it, waits and clears it).
#pragma once

// Blue screen, the product name in block letters, the figure, the maker,
// version and full-name lines.
void drawTitleScreen();
