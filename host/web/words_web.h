// The screen's words for the page's live region (a screen reader reads it): what the editor
// drew since it last waited, a line for each row of text, and the text of the lit item. web.cpp
// calls these; ui/text draws through the WordsSeen seam they set.
#pragma once
#include <string>

// web.cpp's main, before the run: the seam set, nothing seen yet.
void words_web_start();
// present_if_changed, after a picture: the words to tell since the last call, in Shift-JIS
// (the page decodes them; empty when there is nothing new to tell).
std::string words_web_news();
