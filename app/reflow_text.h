// Text wrapped at a fixed column (a licence written for an 80-column terminal) made
// into paragraphs again, so that a control wraps it at its own width in its own font.
#pragma once

// Joins, in place, each line break that the wrapping made: where the next line's
// first word would not have fitted on the line within seven eighths of the text's
// longest line (texts wrapped by hand leave some room at the line ends). Blank
// lines, headings, a paragraph's last line and indented lines keep their breaks; so
// does every break of a text whose longest line is shorter than REFLOW_LEAST_COLUMN,
// which was not wrapped for a terminal. A joined break becomes one space.
void reflowWrappedText(char* text);

enum { REFLOW_LEAST_COLUMN = 60 };
