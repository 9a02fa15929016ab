/*
 * Tests of sheet features beyond plain values: merged areas and how merging moves values and
 * borders, defined names in workbook and sheet scope, hyperlinks of each kind, print options with
 * their clamping and assigned flags, and drawing objects such as pictures, rotated shapes and cell
 * comments. Each test creates cells through CellAt on the fixture's first sheet and reads them
 * back with sheet->cell. CellArea::Of takes column, row, column, row, while cell() takes row then
 * column.
 */
#include <gtest/gtest.h>

#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model_fixture.h"
#include "platform/errors.h"

namespace numira {
namespace {

using FeaturesTest = WorkbookTest;

TEST_F(FeaturesTest, MergingMovesTheFirstValueToTheTopLeftCell) {
  // B2 holds the first value in reading order, so it, not the number in C3, ends up in A1 after
  // the merge, and both original cells are left blank.
  CellAt(1, 1)->SetString(u"B2");
  CellAt(2, 2)->SetFloat(5);
  MergedArea* m = sheet->merged_areas().Add(CellArea::Of(0, 0, 2, 2));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(sheet->cell(0, 0)->GetText(), u"B2");
  EXPECT_TRUE(sheet->cell(1, 1)->IsBlank());
  EXPECT_TRUE(sheet->cell(2, 2)->IsBlank());
  // FindCell takes row and column; (2,1) lies inside A1:C3 and returns the same area object.
  EXPECT_EQ(sheet->merged_areas().FindCell(2, 1), m);
  EXPECT_EQ(sheet->cell(2, 2)->MergeOwner(), sheet->cell(0, 0));
  EXPECT_EQ(sheet->cell(0, 0)->MergeOwner(), nullptr);
  // A cell outside every merge yields a one-cell area of itself.
  EXPECT_EQ(sheet->merged_areas().GetMergedArea(5, 5), CellArea::Cell(5, 5));
  // New cells inside the area get the owner too.
  EXPECT_EQ(CellAt(1, 2)->MergeOwner(), sheet->cell(0, 0));
  // The used area spans the whole merge even though only A1 still holds a value.
  EXPECT_EQ(sheet->UsedArea(), CellArea::Of(0, 0, 2, 2));
}

TEST_F(FeaturesTest, MergedAreasDoNotOverlap) {
  sheet->merged_areas().Add(CellArea::Of(0, 0, 1, 1));
  sheet->merged_areas().Add(CellArea::Of(5, 5, 6, 6));
  // This overlaps the first area A1:B2, which is dropped in its favour, so two areas remain: F6:G7
  // and B2:C3.
  sheet->merged_areas().Add(CellArea::Of(1, 1, 2, 2));
  EXPECT_EQ(sheet->merged_areas().Count(), 2);
  EXPECT_EQ(sheet->merged_areas().FindCell(0, 0), nullptr);
  EXPECT_EQ(sheet->merged_areas().Add(CellArea::Of(3, 3, 3, 3)),
            nullptr);  // single cell
  // ExpandArea grows A2:B2 until it covers every merge it touches: it meets B2:C3, so the result
  // is A2:C3.
  EXPECT_EQ(sheet->merged_areas().ExpandArea(CellArea::Of(0, 1, 1, 1)),
            CellArea::Of(0, 1, 2, 2));
  sheet->merged_areas().Add(CellArea::Of(3, 0, 4, kMaxRow));  // a tall area
  // The area spans columns D:E over every row, so a row as far down as 900000 still finds it.
  EXPECT_NE(sheet->merged_areas().FindCell(900000, 4), nullptr);
}

TEST_F(FeaturesTest, MergingKeepsAnEdgeBorderOnlyWhenAllCellsAgree) {
  // All three top-edge cells get a thick top border, so the merge keeps it.
  for (int c = 0; c < 3; ++c)
    CellAt(0, c)
        ->Style()
        .Borders(BorderSide::kTop)
        .SetStyle(BorderStyle::kThick);
  CellAt(2, 0)
      ->Style()
      .Borders(BorderSide::kBottom)
      .SetStyle(BorderStyle::kThin);
  // The bottom edge disagrees (thin, double, thin), so the merged cells no longer show thin there.
  CellAt(2, 1)
      ->Style()
      .Borders(BorderSide::kBottom)
      .SetStyle(BorderStyle::kDouble);
  CellAt(2, 2)
      ->Style()
      .Borders(BorderSide::kBottom)
      .SetStyle(BorderStyle::kThin);
  sheet->merged_areas().Add(CellArea::Of(0, 0, 2, 2));
  EXPECT_EQ(sheet->cell(0, 1)->Style().Borders(BorderSide::kTop).Style(),
            BorderStyle::kThick);
  EXPECT_NE(sheet->cell(2, 1)->Style().Borders(BorderSide::kBottom).Style(),
            BorderStyle::kThin);
  EXPECT_EQ(sheet->cell(1, 1)->Style().Borders(BorderSide::kTop).Style(),
            BorderStyle::kDefault);  // inside: none
}

TEST_F(FeaturesTest, DefinedNamesInTwoScopes) {
  // The same name may exist once in the workbook and once per sheet, and lookups ignore case.
  DefinedNames* names = book->defined_names();
  names->Add(u"Totale", u"=Foglio1!$A$1");
  names->Add(u"Totale", u"=Foglio1!$B$1", sheet);
  try {
    // A second workbook-level name differing only in case counts as a duplicate and is refused
    // with an Error.
    names->Add(u"TOTALE", u"=1");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), u"Duplicate name \"TOTALE\" is found");
  }
  EXPECT_EQ(names->Count(), 2);
  // The sheet-scoped entry prints with its sheet's caption in front.
  EXPECT_EQ(names->Find(u"totale", sheet)->ToString(), u"Foglio1!Totale");
  EXPECT_EQ(names->Find(u"totale", nullptr)->Reference(), u"=Foglio1!$A$1");
}

TEST_F(FeaturesTest, HyperlinkValuesByKind) {
  // A mailto value is recognised as an email link, its subject part is split out, and the cell
  // gets the text and an underlined font.
  Hyperlink* mail = sheet->hyperlinks().Add(0, 0);
  mail->SetValue(u"mailto:info@esempio.it?subject=Preventivo");
  EXPECT_EQ(mail->Kind(), HyperlinkKind::kEmail);
  EXPECT_EQ(mail->Value(), u"mailto:info@esempio.it?subject=Preventivo");
  EXPECT_EQ(mail->data().subject, u"Preventivo");
  EXPECT_EQ(sheet->cell(0, 0)->GetText(),
            u"mailto:info@esempio.it?subject=Preventivo");
  EXPECT_TRUE(sheet->cell(0, 0)->Style().Font().Style() & kFontUnderline);

  Sheet* other = book->AppendSheet(u"Dati Extra");
  Hyperlink* doc = sheet->hyperlinks().Add(1, 0);
  // A reference to another sheet makes a document link; Execute switches to that sheet and selects
  // the target, so the focused row is 1 for B2.
  doc->SetValue(u"='Dati Extra'!B2:C3");
  EXPECT_EQ(doc->Kind(), HyperlinkKind::kDocument);
  EXPECT_TRUE(doc->IsTargetValid());
  EXPECT_EQ(doc->Value(), u"='Dati Extra'!B2:C3");
  doc->Execute(nullptr);
  EXPECT_EQ(book->current_sheet(), other);
  EXPECT_EQ(other->selection().focused_row, 1);
  // A deleted target sheet makes the link do nothing.
  book->SetCurrentSheetIndex(0);
  book->DeleteSheet(other);
  EXPECT_FALSE(doc->IsTargetValid());
  doc->Execute(nullptr);
  EXPECT_EQ(book->current_sheet(), sheet);

  // A link over A6:B6 with display text writes that text into A6 and is found from any cell of its
  // area.
  Hyperlink* web = sheet->hyperlinks().Add(CellArea::Of(0, 5, 1, 5));
  web->SetValue(u"https://www.esempio.it");
  web->SetDisplayText(u"Sito");
  EXPECT_EQ(sheet->cell(5, 0)->GetText(), u"Sito");
  EXPECT_EQ(sheet->hyperlinks().FindAt(5, 1), web);
  // Execute on a web link with a null argument is expected to throw Error, unlike the document
  // link above.
  EXPECT_THROW(web->Execute(nullptr), Error);
  sheet->hyperlinks().Delete(web);
  // Deleting the link also takes the underline off the cells it covered.
  EXPECT_FALSE(sheet->cell(5, 1)->Style().Font().Style() & kFontUnderline);
}

TEST_F(FeaturesTest, PrintOptionsClampAndRememberAssignment) {
  PrintOptions& p = sheet->print_options();
  // Scale starts at 100 in the default mode; SetScale clamps to 10 to 400 and switches to
  // adjust-to-scale, so 5 gives 10 and 1000 gives 400.
  EXPECT_EQ(p.page.scale(), 100);
  EXPECT_EQ(p.page.scale_mode(), PrintScaleMode::kDefault);
  p.page.SetScale(5);
  EXPECT_EQ(p.page.scale(), 10);
  EXPECT_EQ(p.page.scale_mode(), PrintScaleMode::kAdjustToScale);
  p.page.SetScale(1000);
  EXPECT_EQ(p.page.scale(), 400);
  // Setting a fit-to-width count switches the mode to fit-to-page.
  p.page.SetFitToWidth(1);
  EXPECT_EQ(p.page.scale_mode(), PrintScaleMode::kFitToPage);
  // Paper size ids are clamped into 0 to 118: 200 gives 118, -3 gives 0, and either store marks
  // the paper as assigned.
  p.page.paper.SetSizeId(200);
  EXPECT_EQ(p.page.paper.size_id(), 118);
  p.page.paper.SetSizeId(-3);
  EXPECT_EQ(p.page.paper.size_id(), 0);
  EXPECT_TRUE(p.page.paper.assigned());
  // A custom size keeps the id at 0.
  p.page.paper.SetCustomSize(8.5, 11);
  EXPECT_EQ(p.page.paper.size_id(), 0);
  EXPECT_FALSE(p.page.margins.assigned());
  // Setting one margin marks the margins as assigned, but only that side as stored.
  p.page.margins.Set(PrintMargins::kLeft, 0.5);
  EXPECT_TRUE(p.page.margins.assigned());
  EXPECT_FALSE(p.page.margins.IsStored(PrintMargins::kTop));
  // Even an empty section marks the header as assigned.
  p.header_footer.common_header.SetSection(1, u"");
  EXPECT_TRUE(p.header_footer.common_header.assigned);
  // Reset returns the scale, its mode and the header's assigned flag to their starting state.
  p.Reset();
  EXPECT_EQ(p.page.scale(), 100);
  EXPECT_EQ(p.page.scale_mode(), PrintScaleMode::kDefault);
  EXPECT_FALSE(p.header_footer.common_header.assigned);
}

TEST_F(FeaturesTest, OneCellPicturesFollowTheirCell) {
  SharedImage* image = book->Images().Add("\x89PNG fake", "png");
  DrawingObject* pic =
      sheet->drawing_objects().AddPicture(image, 1, 1, 100, 50);
  // The fixture's default sizes put B2's top-left corner at pixel (85, 20), so this rectangle sits
  // 5 right and 3 down inside B2.
  pic->SetBounds(
      {85 + 5, 20 + 3, 85 + 5 + 100, 20 + 3 + 50});  // offset (5, 3) in B2
  EXPECT_EQ(pic->anchor1().cell, sheet->cell(1, 1));
  EXPECT_EQ(pic->anchor1().offset_x, 5);
  // Widening column A from 85 to 200 moves the picture with its cell to 200 + 5 = 205, while its
  // size stays 100 by 50.
  sheet->columns().GetOrCreateItem(0)->SetSize(200);
  PixelRect r = pic->GetBounds();
  EXPECT_EQ(r.left, 205);
  EXPECT_EQ(r.width(), 100);
  EXPECT_EQ(r.height(), 50);
  // Identical images are stored once.
  SharedImage* again = book->Images().Add("\x89PNG fake", "png");
  EXPECT_EQ(again, image);
  sheet->drawing_objects().AddPicture(again, 4, 4, 10, 10);
  EXPECT_EQ(book->Images().size(), 1u);
  // A picture may be resized, but it keeps its aspect ratio by default.
  EXPECT_FALSE(pic->restrictions & kNoResize);
  EXPECT_TRUE(pic->restrictions & kNoChangeAspectRatio);
  // Beyond the last row the anchor turns absolute.
  int64_t bottom = sheet->rows().GetPosition(kMaxRow) + 100;
  pic->SetBounds({0, bottom, 10, bottom + 10});
  EXPECT_EQ(pic->anchor_type(), AnchorType::kAbsolute);
}

TEST_F(FeaturesTest, RotationTurnsTheRectangle) {
  DrawingObject* shape = sheet->drawing_objects().Add(ContainerKind::kShape);
  shape->SetBounds({100, 100, 200, 140});
  // A 30 degree turn leaves the returned rectangle exactly as set.
  shape->SetTransform({false, false, 30});
  EXPECT_EQ(shape->GetBounds(), (PixelRect{100, 100, 200, 140}));
  // At 90 degrees the stored anchors describe the turned rectangle, while GetBounds still returns
  // the unturned one, 100 wide.
  shape->SetTransform({false, false, 90});
  PixelRect r = shape->GetBounds();
  EXPECT_EQ(r.width(), 100);  // the rectangle the user sees is kept
  EXPECT_EQ(shape->anchor2().offset_x, 40);  // stored turned
}

TEST_F(FeaturesTest, CommentsBelongToOneCell) {
  Cell* a1 = CellAt(0, 0);
  // A new comment gets a non-empty author, and its plain text starts with the author and a colon
  // line; a second comment on the same cell throws.
  DrawingObject* c = sheet->drawing_objects().AddComment(a1);
  EXPECT_FALSE(c->author.empty());
  EXPECT_EQ(c->PlainText(), c->author + u":\n");
  EXPECT_EQ(sheet->drawing_objects().CommentOf(0, 0), c);
  EXPECT_THROW(sheet->drawing_objects().AddComment(a1), Error);
  // Freeing the commented cell frees the comment.
  sheet->FreeCell(a1);
  EXPECT_EQ(sheet->drawing_objects().Count(), 0);
  EXPECT_EQ(sheet->drawing_objects().CommentOf(0, 0), nullptr);
  // Deleting a shape's anchor cell leaves the shape where it was.
  DrawingObject* shape = sheet->drawing_objects().Add(ContainerKind::kShape);
  shape->SetAnchorType(AnchorType::kOneCell);
  // With a one-cell anchor the shape records its first anchor cell; freeing that cell makes the
  // anchor absolute without moving the shape.
  shape->SetBounds({90, 25, 150, 60});
  PixelRect before = shape->GetBounds();
  ASSERT_NE(shape->anchor1().cell, nullptr);
  sheet->FreeCell(shape->anchor1().cell);
  EXPECT_EQ(shape->anchor_type(), AnchorType::kAbsolute);
  EXPECT_EQ(shape->GetBounds(), before);
}

}  // namespace
}  // namespace numira
