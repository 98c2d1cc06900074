#pragma once

#include <QImage>
#include <QPixmap>

// The pictures of the main window, drawn in code. Each stands on the
// see-through colour magenta (255, 0, 255), which also fills its lower-left
// pixel, so buttons and images leave that colour out.
inline constexpr QRgb SeeThroughColor = 0xFFFF00FF;

QImage AddPicture();         // 16 x 16: a green plus
QImage DeletePicture();      // 16 x 16: a red cross
QImage SaveAttachPicture();  // 16 x 16: a disk
QImage SendPicture();        // 32 x 32: a letter with an arrow going out
QImage GetPicture();         // 32 x 32: a letter with an arrow coming in
QImage ShowLogPicture();     // 24 x 24: a page of lines
QImage FlagPicture();        // 48 x 48: white, blue and red stripes

// A picture ready to show: stretched to size when one is given (without
// blending, which would smear the see-through colour into the picture) and
// with the see-through colour masked out.
QPixmap SeeThroughPixmap(const QImage& picture, QSize size = {});
