/*
 * Builds the home toolbar's icons by painting vector shapes on a 32-unit square, which Render
 * scales into 16- and 32-pixel pixmaps of one QIcon. Draw picks each icon's shapes from its id,
 * using shared helpers for serif letters, lines of text, a dotted grid and a magnifier.
 * MakeColorIcon paints the same picture and adds a colour bar along the bottom, while
 * MakeSwatchIcon paints just a framed square of colour. Colours arrive as packed integers, and
 * kDefaultColor stands for an automatic colour chosen by the caller.
 */
#include "app/home_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "platform/color.h"

namespace numira {

namespace {

const QColor kInk(64, 64, 64);
const QColor kGreen(33, 115, 70);
const QColor kBlue(43, 87, 154);

// The packed colour holds red in the low byte, green in the next and blue in the third; the top
// byte is ignored. For example, 0x00FF8000 gives red 0, green 128, blue 255.
QColor ToQColor(uint32_t color, const QColor& automatic) {
  if (color == kDefaultColor) return automatic;
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The pixel size is in the 32-unit space, so it becomes 11 pixels in the 16-pixel icon. The
// default box ends at 26, leaving the bottom strip for lines or a colour bar.
void Letter(QPainter& p, const QString& text, bool bold, bool italic,
            const QRectF& box = QRectF(2, 0, 28, 26)) {
  QFont font(QStringLiteral("Serif"));
  font.setPixelSize(22);
  font.setBold(bold);
  font.setItalic(italic);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(box, Qt::AlignCenter, text);
}

// Horizontal lines of text, each given as (left, right).
void TextLines(QPainter& p, std::initializer_list<std::pair<int, int>> lines,
               int top, int step = 6) {
  // Flat caps make each line end exactly at its given left and right.
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::FlatCap));
  int y = top;
  for (auto [left, right] : lines) {
    p.drawLine(QPointF(left, y), QPointF(right, y));
    // Each line sits `step` below the previous one; a top of 7 with the default step gives lines
    // at 7, 13, 19 and 25.
    y += step;
  }
}

// A dotted two-by-two cell grid spanning 5 to 27 on both axes.
void Grid(QPainter& p) {
  p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(5, 5, 22, 22));
  p.drawLine(QPointF(16, 5), QPointF(16, 27));
  p.drawLine(QPointF(5, 16), QPointF(27, 16));
}

// The lens is filled white so the sign stays readable, and the handle runs to the bottom-right
// corner. An empty sign (Find) leaves a bare lens.
void Magnifier(QPainter& p, const QString& sign) {
  p.setPen(QPen(kBlue, 3));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(4, 4, 18, 18));
  p.drawLine(QPointF(19, 19), QPointF(28, 28));
  p.setPen(kInk);
  QFont font;
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(4, 3, 18, 18), Qt::AlignCenter, sign);
}

// Every case sets its own pen and brush, because the painter keeps whatever state the previous
// helper left behind.
void Draw(QPainter& p, HomeIconId id) {
  switch (id) {
    case HomeIconId::kPaste:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(QColor(196, 150, 90));
      p.drawRoundedRect(QRectF(4, 5, 18, 24), 2, 2);
      p.setBrush(QColor(160, 160, 160));
      p.drawRect(QRectF(9, 3, 8, 5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(14, 13, 15, 17));
      // Three lines of text at y 18, 22 and 26 on the white sheet that overlaps the clipboard.
      TextLines(p, {{17, 26}, {17, 26}, {17, 23}}, 18, 4);
      break;
    case HomeIconId::kCut:
      p.setPen(QPen(kInk, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(5, 20, 8, 8));
      p.drawEllipse(QRectF(19, 20, 8, 8));
      p.drawLine(QPointF(11, 21), QPointF(22, 4));
      p.drawLine(QPointF(21, 21), QPointF(10, 4));
      break;
    case HomeIconId::kCopy:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4, 4, 15, 19));
      p.drawRect(QRectF(12, 10, 15, 19));
      TextLines(p, {{15, 24}, {15, 24}, {15, 21}}, 16, 4);
      break;
    case HomeIconId::kGrowFont:
    case HomeIconId::kShrinkFont: {
      bool grow = id == HomeIconId::kGrowFont;
      // A smaller box keeps the letter to the left of the triangle; the triangle points up for
      // grow and down for shrink.
      Letter(p, QStringLiteral("A"), false, false, QRectF(0, 4, 22, 26));
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      QPolygonF arrow;
      if (grow) {
        arrow << QPointF(22, 12) << QPointF(30, 12) << QPointF(26, 5);
      } else {
        arrow << QPointF(22, 6) << QPointF(30, 6) << QPointF(26, 13);
      }
      p.drawPolygon(arrow);
      break;
    }
    case HomeIconId::kBold:
      Letter(p, QStringLiteral("G"), true, false);
      break;
    case HomeIconId::kItalic:
      Letter(p, QStringLiteral("C"), false, true);
      break;
    case HomeIconId::kUnderline:
      Letter(p, QStringLiteral("S"), false, false);
      p.setPen(QPen(kInk, 2));
      p.drawLine(QPointF(8, 28), QPointF(24, 28));
      break;
    case HomeIconId::kStrikeOut:
      Letter(p, QStringLiteral("abc"), false, false, QRectF(0, 2, 32, 26));
      p.setPen(QPen(Qt::red, 2));
      p.drawLine(QPointF(3, 16), QPointF(29, 16));
      break;
    case HomeIconId::kBorders:
      Grid(p);
      p.setPen(QPen(kInk, 2.5));
      p.drawLine(QPointF(4, 27), QPointF(28, 27));
      break;
    case HomeIconId::kFillColor: {
      QPainterPath bucket;
      bucket.addRect(QRectF(7, 6, 14, 14));
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(Qt::white);
      // The rotation of -35 degrees is about the point (15, 13); restoring afterwards keeps the
      // colour bar that MakeColorIcon draws next unrotated.
      p.save();
      p.translate(15, 13);
      p.rotate(-35);
      p.translate(-15, -13);
      p.drawPath(bucket);
      p.restore();
      break;
    }
    case HomeIconId::kFontColor:
      // The raised box ends at 22, clear of the colour bar MakeColorIcon adds from 25 to 31.
      Letter(p, QStringLiteral("A"), false, false, QRectF(2, -2, 28, 24));
      break;
    case HomeIconId::kAlignTop:
      TextLines(p, {{8, 24}, {8, 24}}, 7);
      p.setPen(QPen(kBlue, 2));
      p.drawLine(QPointF(4, 3), QPointF(28, 3));
      break;
    case HomeIconId::kAlignMiddle:
      TextLines(p, {{8, 24}, {8, 24}}, 13);
      break;
    case HomeIconId::kAlignBottom:
      TextLines(p, {{8, 24}, {8, 24}}, 19);
      p.setPen(QPen(kBlue, 2));
      p.drawLine(QPointF(4, 29), QPointF(28, 29));
      break;
    case HomeIconId::kAlignLeft:
      TextLines(p, {{4, 28}, {4, 20}, {4, 28}, {4, 16}}, 7);
      break;
    case HomeIconId::kAlignCenter:
      TextLines(p, {{4, 28}, {8, 24}, {4, 28}, {10, 22}}, 7);
      break;
    case HomeIconId::kAlignRight:
      TextLines(p, {{4, 28}, {12, 28}, {4, 28}, {16, 28}}, 7);
      break;
    case HomeIconId::kDecreaseIndent:
    case HomeIconId::kIncreaseIndent: {
      TextLines(p, {{4, 28}, {14, 28}, {14, 28}, {4, 28}}, 7);
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      QPolygonF arrow;
      // The triangle fills the gap left of the two indented middle lines, pointing right for
      // increase and left for decrease.
      if (id == HomeIconId::kIncreaseIndent) {
        arrow << QPointF(4, 11) << QPointF(4, 21) << QPointF(10, 16);
      } else {
        arrow << QPointF(10, 11) << QPointF(10, 21) << QPointF(4, 16);
      }
      p.drawPolygon(arrow);
      break;
    }
    case HomeIconId::kWrapText: {
      TextLines(p, {{4, 28}}, 7);
      QPainterPath path;
      // The stroke runs right, curves down around x 30 and returns left to x 16; the short line at
      // y 23 completes the wrapped line.
      path.moveTo(4, 15);
      path.lineTo(24, 15);
      path.cubicTo(30, 15, 30, 23, 24, 23);
      path.lineTo(16, 23);
      p.setPen(QPen(kBlue, 2.5));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      TextLines(p, {{4, 10}}, 23);
      break;
    }
    case HomeIconId::kMerge:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, 8, 26, 16));
      p.setPen(QPen(kBlue, 2));
      p.drawLine(QPointF(8, 16), QPointF(24, 16));
      p.drawLine(QPointF(8, 16), QPointF(12, 12));
      p.drawLine(QPointF(8, 16), QPointF(12, 20));
      p.drawLine(QPointF(24, 16), QPointF(20, 12));
      p.drawLine(QPointF(24, 16), QPointF(20, 20));
      break;
    case HomeIconId::kFormat:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, 5, 26, 22));
      p.setBrush(kGreen);
      p.drawRect(QRectF(3, 5, 26, 7));
      p.drawLine(QPointF(12, 5), QPointF(12, 27));
      break;
    case HomeIconId::kClear:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(QColor(240, 160, 190));
      p.save();
      // Translating to the centre first makes the rotation turn the eraser about its own middle.
      p.translate(16, 16);
      p.rotate(-40);
      p.drawRoundedRect(QRectF(-12, -6, 24, 12), 2, 2);
      p.restore();
      break;
    case HomeIconId::kZoomOut:
      Magnifier(p, QStringLiteral("-"));
      break;
    case HomeIconId::kZoomIn:
      Magnifier(p, QStringLiteral("+"));
      break;
    case HomeIconId::kZoom100:
      Magnifier(p, QStringLiteral("1"));
      break;
    case HomeIconId::kFind:
      Magnifier(p, QString());
      break;
    case HomeIconId::kFreeze:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, 3, 26, 26));
      p.setBrush(QColor(190, 215, 240));
      p.drawRect(QRectF(3, 3, 26, 8));
      p.drawRect(QRectF(3, 3, 8, 26));
      break;
  }
}

// Coordinates are scaled by size/32 (0.5 for 16 pixels). The fill leaves undrawn pixels
// transparent, and end() finishes painting before the pixmap is added.
QIcon Render(const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon MakeHomeIcon(HomeIconId id) {
  return Render([id](QPainter& p) { Draw(p, id); });
}

QIcon MakeColorIcon(HomeIconId id, uint32_t color) {
  // An automatic colour shows as black for the font colour and as yellow for any other id.
  QColor automatic = id == HomeIconId::kFontColor ? Qt::black : Qt::yellow;
  QColor bar = ToQColor(color, automatic);
  return Render([id, bar](QPainter& p) {
    Draw(p, id);
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    // Drawn after Draw, so the bar covers whatever the icon painted in the bottom strip.
    p.drawRect(QRectF(2, 25, 28, 6));
  });
}

QIcon MakeSwatchIcon(uint32_t color) {
  // The default colour shows as white inside the grey frame.
  QColor fill = ToQColor(color, Qt::white);
  return Render([fill](QPainter& p) {
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(fill);
    p.drawRect(QRectF(2, 2, 28, 28));
  });
}

}  // namespace numira
