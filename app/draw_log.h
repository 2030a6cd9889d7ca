// The draw log (--draw-log FRAME): each sprite and text a frame queues, printed with its layer,
// texture page, place on the screen and, where known, the layout part and message it shows. The
// screen checks read it to find a piece cut by the picture's edge and to name it.
#pragma once
#include "platform/types.h"

struct STRUC_LAYOUT;

// A layout file loaded: its rows name the parts drawn from them.
void drawLogLayout(const STRUC_LAYOUT* rows, u32 n, int flab);
// A message taken from table `table`: a text holding it is logged with its number.
void drawLogFetched(int table, int n, const char* text);

// While one lives, the sprites and texts queued are drawn for a layout part.
class DrawLogPart {
public:
    explicit DrawLogPart(const STRUC_LAYOUT* part);
    ~DrawLogPart();
    DrawLogPart(const DrawLogPart&) = delete;
    DrawLogPart& operator=(const DrawLogPart&) = delete;

private:
    const STRUC_LAYOUT* keep_;
    bool on_;
};

// While one lives, the texts queued show message `n` of table 1.
class DrawLogMessage {
public:
    explicit DrawLogMessage(int n);
    ~DrawLogMessage();
    DrawLogMessage(const DrawLogMessage&) = delete;
    DrawLogMessage& operator=(const DrawLogMessage&) = delete;

private:
    int keep_;
    bool on_;
};

// While one lives, the sprites queued are the glyphs of `text`: they are logged as one text line.
class DrawLogText {
public:
    DrawLogText(const char* text, int x);
    ~DrawLogText();
    DrawLogText(const DrawLogText&) = delete;
    DrawLogText& operator=(const DrawLogText&) = delete;

private:
    bool on_;
};
