/*
 * Draws every application icon in code on a 32-unit square and turns it into pixmaps. MakeIcon
 * renders each icon at 16 and 32 pixels by scaling the painter, then has Draw paint the chosen
 * IconId. Draw's switch calls small shape helpers (paper, arrow, floppy, folder, tile, variables
 * card), several of them shared by more than one IconId. MakeLogo uses the same 32-unit scaling to
 * paint the about box's picture at any size.
 */
#include "app/icons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace numira {

namespace {

// The shared palette, used by several icons and by MakeLogo.
const QColor kGreen(33, 115, 70);
const QColor kBlue(43, 87, 154);
const QColor kGrey(96, 96, 96);
const QColor kAmber(214, 138, 0);

// A sheet of paper with a folded corner.
void Paper(QPainter& p, const QRectF& r) {
  QPainterPath path;
  // The fold is 30% of the width. For kNew's 18-unit-wide sheet the fold is 5.4, so the cut corner
  // runs from (19.6, 3) to (25, 8.4).
  qreal fold = r.width() * 0.3;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(Qt::white);
  p.setPen(QPen(kGrey, 1.2));
  p.drawPath(path);
  // These two lines draw the crease of the folded corner. They come after the path so they are
  // painted over its white fill.
  p.drawLine(QPointF(r.right() - fold, r.top()),
             QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold),
             QPointF(r.right(), r.top() + fold));
}

// The back arrow mirrors the forward one about x = 16: 26 pairs with 6, 14 with 18, and 8 with 24,
// both in the curve and in the head's corners.
void Arrow(QPainter& p, bool back, const QColor& color) {
  QPainterPath path;
  if (back) {
    path.moveTo(26, 22);
    path.cubicTo(26, 10, 14, 8, 8, 14);
  } else {
    path.moveTo(6, 22);
    path.cubicTo(6, 10, 18, 8, 24, 14);
  }
  // The brush is cleared so the open curve is stroked and not filled. The head then swaps to a
  // solid brush with no pen.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  QPolygonF head;
  if (back) {
    head << QPointF(4, 8) << QPointF(13, 9) << QPointF(6, 17);
  } else {
    head << QPointF(28, 8) << QPointF(19, 9) << QPointF(26, 17);
  }
  p.drawPolygon(head);
}

// A body in the given colour with a white block at its top and a light grey block at its bottom. A
// small rectangle in the body colour is painted last, on top of the white block.
void Floppy(QPainter& p, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 4, 14, 9));
  p.setBrush(QColor(220, 220, 220));
  p.drawRect(QRectF(8, 18, 16, 10));
  p.setBrush(color);
  p.drawRect(QRectF(18, 5, 3, 6));
}

// The back outline carries the tab. The lighter front face is drawn over it and slants out to x =
// 31, past the back's right edge at 28.
void Folder(QPainter& p) {
  p.setPen(QPen(QColor(170, 120, 20), 1.2));
  p.setBrush(QColor(240, 190, 70));
  QPainterPath back;
  back.moveTo(3, 8);
  back.lineTo(12, 8);
  back.lineTo(15, 11);
  back.lineTo(28, 11);
  back.lineTo(28, 26);
  back.lineTo(3, 26);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(250, 210, 100));
  QPolygonF front;
  front << QPointF(3, 26) << QPointF(7, 15) << QPointF(31, 15)
        << QPointF(28, 26);
  p.drawPolygon(front);
}

// A rounded tile with a glyph: the function-library menus.
void Tile(QPainter& p, const QColor& color, const QString& glyph,
          qreal font_size = 15) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
  // The pixel size is truncated to an int. Callers lower it to 12 for "31" and to 10 for "{x}" so
  // that several characters fit the 26-unit tile.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(static_cast<int>(font_size));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, glyph);
}

// A table of variables: a card with a coloured heading, lines of names and
// a round badge with a variable's letter.
void VariablesCard(QPainter& p, const QColor& color, const QString& letter) {
  p.setPen(QPen(kGrey, 1.2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 4, 22, 24));
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRect(QRectF(3, 4, 22, 6));
  p.setPen(QPen(QColor(150, 150, 150), 1.6));
  // Three grey lines stand for names, at y = 14, 18.5 and 23.
  for (qreal y : {14.0, 18.5, 23.0}) p.drawLine(QPointF(7, y), QPointF(17, y));
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(color);
  // The badge overlaps the card's lower right corner and reaches x = 30, past the card's edge at
  // 25. Its white outline sets it apart from the card.
  p.drawEllipse(QRectF(17, 17, 13, 13));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(10);
  font.setBold(true);
  font.setItalic(true);
  p.setFont(font);
  // The letter's box is the badge's box shifted up half a unit.
  p.drawText(QRectF(17, 16.5, 13, 13), Qt::AlignCenter, letter);
}

// Every case paints in 32 × 32 units and relies on the caller's scaling. There is no default case,
// so an IconId without a case paints nothing and gives a transparent icon.
void Draw(QPainter& p, IconId id) {
  switch (id) {
    case IconId::kNew:
      Paper(p, QRectF(7, 3, 18, 26));
      break;
    case IconId::kOpen:
    // Opening a file and the folder entry share one picture.
    case IconId::kFolder:
      Folder(p);
      break;
    case IconId::kSave:
      Floppy(p, kBlue);
      break;
    case IconId::kSaveAs:
      Floppy(p, kBlue);
      // Save as is the save picture with an amber stroke across its lower right corner.
      p.setPen(QPen(kAmber, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 29), QPointF(29, 17));
      break;
    case IconId::kUndo:
      Arrow(p, true, kBlue);
      break;
    case IconId::kRedo:
      Arrow(p, false, kBlue);
      break;
    case IconId::kExit:
      p.setPen(QPen(QColor(190, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 8), QPointF(24, 24));
      p.drawLine(QPointF(24, 8), QPointF(8, 24));
      break;
    case IconId::kAbout:
      Tile(p, kBlue, QStringLiteral("i"), 18);
      break;
    case IconId::kWeb: {
      p.setPen(QPen(kBlue, 2));
      p.setBrush(Qt::NoBrush);
      // A globe: the outer circle, a narrow ellipse as a meridian, and a horizontal line as the
      // equator.
      p.drawEllipse(QRectF(4, 4, 24, 24));
      p.drawEllipse(QRectF(10, 4, 12, 24));
      p.drawLine(QPointF(4, 16), QPointF(28, 16));
      break;
    }
    case IconId::kBack:
      // This icon is stroked in white, so it shows only on a dark background. The three lines meet
      // at (9, 16) to form the arrow.
      p.setPen(QPen(Qt::white, 2.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(3, 3, 26, 26));
      p.drawLine(QPointF(9, 16), QPointF(23, 16));
      p.drawLine(QPointF(9, 16), QPointF(15, 10));
      p.drawLine(QPointF(9, 16), QPointF(15, 22));
      break;
    case IconId::kRecent: {
      p.setPen(QPen(kGreen, 2.2));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(4, 4, 24, 24));
      // Both clock hands start at the centre (16, 16).
      p.drawLine(QPointF(16, 16), QPointF(16, 8));
      p.drawLine(QPointF(16, 16), QPointF(22, 19));
      break;
    }
    case IconId::kMostUsed:
      Tile(p, kAmber, QStringLiteral("★"), 17);
      break;
    case IconId::kFinance:
      Tile(p, kGreen, QStringLiteral("€"));
      break;
    case IconId::kLogical:
      Tile(p, QColor(120, 70, 160), QStringLiteral("?"));
      break;
    case IconId::kText:
      Tile(p, QColor(60, 60, 60), QStringLiteral("A"));
      break;
    case IconId::kDateTime:
      Tile(p, QColor(200, 60, 50), QStringLiteral("31"), 12);
      break;
    case IconId::kStatistical: {
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      // Three bars rising left to right, all ending at y = 28.
      p.drawRect(QRectF(5, 18, 5, 10));
      p.drawRect(QRectF(13, 10, 5, 18));
      p.drawRect(QRectF(21, 4, 5, 24));
      break;
    }
    case IconId::kInformation:
      Tile(p, QColor(0, 120, 180), QStringLiteral("i"), 18);
      break;
    case IconId::kMath:
      Tile(p, QColor(80, 110, 130), QStringLiteral("θ"));
      break;
    case IconId::kLookup: {
      p.setPen(QPen(kGrey, 3, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(QColor(220, 235, 250));
      // A magnifying glass: a filled lens and a handle running on to the corner.
      p.drawEllipse(QRectF(4, 4, 16, 16));
      p.drawLine(QPointF(18, 18), QPointF(28, 28));
      break;
    }
    case IconId::kMoreFunctions:
      Tile(p, kGrey, QStringLiteral("…"));
      break;
    case IconId::kVariables:
      Tile(p, kGreen, QStringLiteral("{x}"), 10);
      break;
    case IconId::kVariablesMenu97:
      VariablesCard(p, kGreen, QStringLiteral("x"));
      break;
    case IconId::kVariablesMenu98:
      VariablesCard(p, kBlue, QStringLiteral("y"));
      break;
    case IconId::kVariablesMenu99:
      VariablesCard(p, kAmber, QStringLiteral("z"));
      break;
    case IconId::kVariablesMenu100:
      VariablesCard(p, QColor(120, 70, 160), QStringLiteral("w"));
      break;
  }
}

}  // namespace

// One QIcon holding two pixmaps. The scale is 16 / 32 = 0.5 for the small one and 1.0 for the
// large one, so Draw's coordinates serve both.
QIcon MakeIcon(IconId id) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    // The transparent fill keeps every pixel outside the drawn shapes clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    Draw(p, id);
    // The painter is ended before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A green rounded square holding a 3 × 4 grid of white cells. Columns start at x = 6, 13 and 20
// and are 6 wide, so the last ends at 26. Rows start every 5.2 units from y = 6 and are 4.2 high,
// so the last ends at 25.8.
QPixmap MakeLogo(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  p.setBrush(Qt::white);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      p.drawRect(QRectF(6 + c * 7, 6 + r * 5.2, 6, 4.2));
    }
  }
  return pixmap;
}

}  // namespace numira
