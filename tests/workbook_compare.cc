/*
 * Walks two workbooks side by side and collects readable difference lines. Sheet counts are
 * checked first, then each sheet is paired by position or by caption, then named styles with the
 * theme, then defined names by index. Each pair of sheets is compared cell by cell over the union
 * of both used areas. Whole features such as styles, merges, comments, print set-up and view are
 * flattened into strings or sorted string lists, so equal content stored in another order or
 * another pool still matches. All findings go through one Differences collector, which caps the
 * report; an empty result means nothing differed.
 */
#include "workbook_compare.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "formula/formula.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {
namespace {

// Collects difference lines. Only the first 40 calls write anything; later calls still raise the
// count but are dropped, so a large mismatch stays readable.
class Differences {
 public:
  // Streams each part with operator<< in order through a fold expression, so strings and numbers
  // can be mixed in one call without converting them first.
  template <class... T>
  void Add(const T&... parts) {
    if (count_++ >= 40) return;
    ((out_ << parts), ...);
    out_ << "\n";
  }
  std::string str() const { return out_.str(); }

 private:
  std::ostringstream out_;
  int count_ = 0;
};

// Sheet caption, "!", column name and a one-based row number; rows are zero-based here, so row 0
// prints as 1.
std::string Where(const Sheet* s, int32_t row, int32_t column) {
  return ToUtf8(s->Caption()) + "!" + ToUtf8(ColumnName(column)) +
         std::to_string(row + 1);
}

std::string Describe(const Cell* cell) {
  if (cell == nullptr) return "<none>";
  auto* c = const_cast<Cell*>(cell);
  return "kind " + std::to_string(static_cast<int>(c->ValueKind())) + " \"" +
         ToUtf8(c->GetText()) + "\"";
}

// Empty when the color is unset, so unset theme colors add nothing to a key; otherwise the index
// and tint, marked so they cannot run into the RGB value before them.
std::string ThemeKey(const ThemeColor& t) {
  if (!t.IsSet()) return "";
  std::ostringstream o;
  o << "~theme" << int(t.index) << "/" << t.tint;
  return o.str();
}

// The named style a handle derives from, by name (its position may differ).
std::string NamedStyleKey(const CellStylePool& pool, const CellStyleHandle* h) {
  const NamedCellStyles& named = pool.named_styles();
  const StyleFormat* format = named.FormatOf(*h);
  if (format == nullptr) return "none";
  // Turns the pointer into an index by subtracting the start of formats(), which relies on
  // FormatOf pointing into that array.
  uint32_t index = static_cast<uint32_t>(format - named.formats().data());
  // The first named style that uses this format supplies the key; when none does, the bare index
  // is used instead.
  for (const NamedCellStyle& style : named.styles()) {
    if (style.format == index)
      return ToUtf8(style.name) + "/" + std::to_string(style.builtin_id);
  }
  return "#" + std::to_string(index);
}

// Flattens every attribute of a cell style that a user can see, namely alignment, font, fill,
// number format, each border side and the named parent, into one string. Styles from two workbooks
// therefore compare by content and not by handle.
std::string StyleKey(const CellStylePool& pool, const CellStyleHandle* h) {
  std::ostringstream o;
  const FontHandle* f = h->font();
  const BrushHandle* b = h->brush();
  o << int(h->align_horz) << "/" << h->indent << "/" << int(h->align_vert)
    << "/" << h->rotation << "/" << int(h->flags) << " font " << ToUtf8(f->name)
    << " " << f->size << " " << f->color << ThemeKey(f->theme_color) << " "
    << int(f->style) << " omits " << int(f->omitted) << " family "
    << int(f->family) << " scheme " << int(f->scheme) << " "
    << int(f->vert_align) << " brush " << b->background_color
    << ThemeKey(b->background_theme) << " " << b->foreground_color
    << ThemeKey(b->foreground_theme) << " " << int(b->style) << " format \""
    << ToUtf8(h->format()->code) << "\" borders";
  // Each side gives its color, any theme color and its line style.
  for (const BorderLine& l : h->borders()->sides)
    o << " " << l.color << ThemeKey(l.theme) << ":" << int(l.style);
  o << " style " << NamedStyleKey(pool, h);
  return o.str();
}

// Flattens header and footer texts, page set-up, margins, page breaks, printing flags and the
// print area into one string.
std::string PrintKey(const PrintOptions& p) {
  std::ostringstream o;
  const PrintHeaderFooter& hf = p.header_footer;
  o << "hf " << int(hf.align_with_margins) << int(hf.scale_with_document);
  // Each of the six header and footer texts is bracketed, and every section ends with "|", so an
  // empty section still changes the key.
  for (const PrintHeaderFooterText* t :
       {&hf.common_header, &hf.common_footer, &hf.even_pages_header,
        &hf.even_pages_footer, &hf.first_page_header, &hf.first_page_footer}) {
    o << " [";
    for (const std::u16string& s : t->sections) o << ToUtf8(s) << "|";
    o << "]";
  }
  const PrintPage& page = p.page;
  o << " page " << page.first_page_number << " " << page.fit_to_height() << " "
    << page.fit_to_width() << " " << int(page.orientation) << " "
    << page.scale() << " " << int(page.scale_mode()) << " paper "
    << page.paper.size_id() << " " << page.paper.custom_width() << "x"
    << page.paper.custom_height() << " margins " << page.margins.assigned();
  // Margin values go into the key only when margins are assigned, so the values of unassigned
  // margins never cause a difference.
  if (page.margins.assigned()) {
    // The six margins are read by casting 0..5 to the margin index type.
    for (int i = 0; i < 6; ++i)
      o << " " << page.margins.Get(static_cast<PrintMargins::Index>(i));
  }
  o << " breaks";
  for (uint32_t r : p.pagination.row_breaks) o << " r" << r;
  for (uint32_t c : p.pagination.column_breaks) o << " c" << c;
  const PrintPrinting& pr = p.printing;
  o << " printing " << int(pr.black_and_white) << " " << pr.copies << " "
    << int(pr.draft) << " " << int(pr.horizontal_centered) << " "
    << int(pr.page_order) << " " << int(pr.vertical_centered);
  const PrintSource& src = p.source;
  o << " source " << src.area.assigned();
  if (src.area.assigned()) {
    const CellArea& a = src.area.area();
    o << " " << a.left << "," << a.top << "," << a.right << "," << a.bottom;
  }
  o << " " << int(src.error_indication) << " " << int(src.grid_lines) << " "
    << int(src.headers);
  return o.str();
}

// Also takes in sheet protection and the workbook's date system, which CompareOptions counts as
// part of the view.
std::string ViewKey(Sheet* s) {
  const SheetOptions& v = s->options();
  std::ostringstream o;
  o << "zoom " << v.zoom_factor << " grid " << int(v.grid_lines) << " headers "
    << int(v.headers) << " formulas " << int(v.show_formulas) << " zeros "
    << int(v.zero_values) << " default sizes " << v.default_column_width << "x"
    << v.default_row_height << " protected " << s->Protected()
    << " date system " << int(s->workbook()->view_options().date_time_system);
  return o.str();
}

// A missing cell gives an empty Variant. Two numbers match within a tolerance of 1e-12 relative to
// x, but never tighter than 1e-12: with x = 1000, values up to 1e-9 apart match, and with x = 0 up
// to 1e-12. Two strings compare by content. Any other pair must have the same type and be SameAs
// each other.
bool SameValue(Cell* a, Cell* b) {
  Variant va = a ? a->GetVariant() : Variant();
  Variant vb = b ? b->GetVariant() : Variant();
  if (va.IsNumber() && vb.IsNumber()) {
    double x = va.ToDouble(), y = vb.ToDouble();
    return std::fabs(x - y) <= std::max(1e-12, 1e-12 * std::fabs(x));
  }
  if (va.IsString() && vb.IsString()) return va.AsString() == vb.AsString();
  if (va.type() != vb.type()) return false;
  return va.SameAs(vb);
}

void CompareSheets(Sheet* a, Sheet* b, const CompareOptions& o,
                   Differences& d) {
  if (a->Caption() != b->Caption())
    d.Add("sheet name ", ToUtf8(a->Caption()), " vs ", ToUtf8(b->Caption()));
  if (a->Visible() != b->Visible())
    d.Add(ToUtf8(a->Caption()), ": visibility differs");
  if (a->FrozenRow() != b->FrozenRow() ||
      a->FrozenColumn() != b->FrozenColumn()) {
    d.Add(ToUtf8(a->Caption()), ": frozen panes differ");
  }
  // The union means that cells present on only one side are still visited.
  CellArea area = a->UsedArea().United(b->UsedArea());
  for (int32_t r = area.top; r <= area.bottom; ++r) {
    Row* ra = a->row(r);
    Row* rb = b->row(r);
    if (!ra && !rb) continue;
    // Compares sizes as the row collection stores them; the points check below compares what a
    // save would write.
    if (o.sizes && a->rows().GetItemSize(r) != b->rows().GetItemSize(r)) {
      d.Add(ToUtf8(a->Caption()), " row ", r + 1, ": height ",
            a->rows().GetItemSize(r), " vs ", b->rows().GetItemSize(r));
    }
    // The height in points a save writes: the file's, else the pixels'.
    auto points = [](const Row* row) -> double {
      // Missing rows and rows of default size both give 0, so they read as equal.
      if (row == nullptr || row->UsesDefaultSize()) return 0;
      float file = row->FilePoints();
      // The file's own point height wins when it is positive; otherwise the stored pixel size is
      // converted.
      return file > 0 ? file : RowPixelsToPoints(row->stored_size());
    };
    double pa = points(ra), pb = points(rb);
    if (o.sizes && pa != pb) {
      d.Add(ToUtf8(a->Caption()), " row ", r + 1, ": height in points ", pa,
            " vs ", pb);
    }
    int32_t right = area.right;
    for (int32_t c = area.left; c <= right; ++c) {
      Cell* ca = ra ? ra->cell(c) : nullptr;
      Cell* cb = rb ? rb->cell(c) : nullptr;
      if (!ca && !cb) continue;
      // An absent cell counts as blank, so it matches an existing blank cell.
      bool blank_a = !ca || ca->IsBlank(), blank_b = !cb || cb->IsBlank();
      // After a value difference, continue skips the formula and style checks for this cell, so it
      // is reported only once.
      if (blank_a != blank_b || (o.values && !SameValue(ca, cb))) {
        d.Add(Where(a, r, c), ": ", Describe(ca), " vs ", Describe(cb));
        continue;
      }
      // Formulas compare by their text, each rendered with its own workbook's format settings.
      if (o.formulas) {
        Formula* fa = ca ? ca->GetFormula() : nullptr;
        Formula* fb = cb ? cb->GetFormula() : nullptr;
        if ((fa == nullptr) != (fb == nullptr)) {
          d.Add(Where(a, r, c), ": formula on one side only");
        } else if (fa && fa->AsText(a->workbook()->format_settings()) !=
                             fb->AsText(b->workbook()->format_settings())) {
          d.Add(Where(a, r, c), ": formula ",
                ToUtf8(fa->AsText(a->workbook()->format_settings())), " vs ",
                ToUtf8(fb->AsText(b->workbook()->format_settings())));
        }
      }
      // Styles are read from the sheet at (r, c), so a cell that exists on one side only is still
      // compared with the style the other sheet gives that position.
      if (o.styles) {
        std::string sa = StyleKey(a->workbook()->cell_styles(),
                                  a->GetCellStyle(r, c)),
                    sb = StyleKey(b->workbook()->cell_styles(),
                                  b->GetCellStyle(r, c));
        if (sa != sb) d.Add(Where(a, r, c), ": style ", sa, " vs ", sb);
      }
    }
  }
  // Merged areas, as sets.
  auto merges = [](Sheet* s) {
    std::vector<std::string> out;
    for (const auto& m : s->merged_areas().items()) {
      const CellArea& a = m->area();
      out.push_back(std::to_string(a.left) + "," + std::to_string(a.top) + "," +
                    std::to_string(a.right) + "," + std::to_string(a.bottom));
    }
    // Sorting removes storage order from the comparison; duplicate areas still count.
    std::sort(out.begin(), out.end());
    return out;
  };
  if (merges(a) != merges(b))
    d.Add(ToUtf8(a->Caption()), ": merged areas differ");
  // Hyperlinks in order.
  if (a->hyperlinks().Count() != b->hyperlinks().Count()) {
    d.Add(ToUtf8(a->Caption()), ": hyperlinks ", a->hyperlinks().Count(),
          " vs ", b->hyperlinks().Count());
  } else {
    // The counts are equal here, so every index is valid on both sides.
    for (int i = 0; i < a->hyperlinks().Count(); ++i) {
      Hyperlink* x = a->hyperlinks().item(i);
      Hyperlink* y = b->hyperlinks().item(i);
      if (!(x->Area() == y->Area()) || x->Value() != y->Value() ||
          x->DisplayText() != y->DisplayText() ||
          x->ScreenTip() != y->ScreenTip()) {
        // The line shows only the link values, even when the area, display text or screen tip
        // caused the difference.
        d.Add(ToUtf8(a->Caption()), ": hyperlink ", i, " ", ToUtf8(x->Value()),
              " vs ", ToUtf8(y->Value()));
      }
    }
  }
  // Comments by cell.
  auto comments = [](Sheet* s) {
    std::vector<std::string> out;
    DrawingObjects& list = s->drawing_objects();
    for (int i = 0; i < list.Count(); ++i) {
      DrawingObject* c = list.item(i);
      // Comments that have no cell are skipped; each key is row:column, author and plain text,
      // sorted so order does not matter.
      if (c->kind() != ContainerKind::kComment || !c->cell()) continue;
      out.push_back(std::to_string(c->cell()->RowIndex()) + ":" +
                    std::to_string(c->cell()->ColumnIndex()) + " " +
                    ToUtf8(c->author) + " " + ToUtf8(c->PlainText()));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  if (comments(a) != comments(b))
    d.Add(ToUtf8(a->Caption()), ": comments differ");
  // Pictures are only counted; each bool adds 0 or 1.
  int pictures_a = 0, pictures_b = 0;
  for (int i = 0; i < a->drawing_objects().Count(); ++i) {
    pictures_a +=
        a->drawing_objects().item(i)->kind() == ContainerKind::kPicture;
  }
  for (int i = 0; i < b->drawing_objects().Count(); ++i) {
    pictures_b +=
        b->drawing_objects().item(i)->kind() == ContainerKind::kPicture;
  }
  if (pictures_a != pictures_b)
    d.Add(ToUtf8(a->Caption()), ": pictures ", pictures_a, " vs ", pictures_b);
  if (o.print) {
    std::string pa = PrintKey(a->print_options()),
                pb = PrintKey(b->print_options());
    if (pa != pb) d.Add(ToUtf8(a->Caption()), ": print ", pa, " vs ", pb);
  }
  if (o.view) {
    std::string va = ViewKey(a), vb = ViewKey(b);
    if (va != vb) d.Add(ToUtf8(a->Caption()), ": view ", va, " vs ", vb);
  }
  // Column widths are checked only across the columns of the union used area.
  if (o.sizes) {
    for (int32_t c = area.left; c <= area.right; ++c) {
      if (a->columns().GetItemSize(c) != b->columns().GetItemSize(c)) {
        d.Add(ToUtf8(a->Caption()), " column ", ToUtf8(ColumnName(c)),
              ": width ", a->columns().GetItemSize(c), " vs ",
              b->columns().GetItemSize(c));
      }
    }
  }
}

}  // namespace

std::string CompareWorkbooks(Workbook& a, Workbook& b,
                             const CompareOptions& o) {
  Differences d;
  // With different sheet counts, pairing sheets makes no sense, so this single line is the whole
  // report.
  if (a.sheet_count() != b.sheet_count()) {
    d.Add("sheet count ", a.sheet_count(), " vs ", b.sheet_count());
    return d.str();
  }
  for (int i = 0; i < a.sheet_count(); ++i) {
    Sheet* sa = a.sheet(i);
    // With sheet_order off, pairing is by caption, so reordered sheets still match and an
    // unmatched caption is reported.
    Sheet* sb = o.sheet_order ? b.sheet(i) : b.FindSheet(sa->Caption());
    if (!sb) {
      d.Add("no sheet ", ToUtf8(sa->Caption()));
      continue;
    }
    CompareSheets(sa, sb, o, d);
  }
  if (o.styles) {
    // The named styles with what they give, and the theme cells name.
    auto named = [](Workbook& book) {
      std::ostringstream out;
      const CellStylePool& pool = book.cell_styles();
      for (const NamedCellStyle& style : pool.named_styles().styles()) {
        out << ToUtf8(style.name) << "/" << style.builtin_id << "/"
            << style.outline_level << "/" << style.hidden
            << style.custom_builtin << ": ";
        // The format index is checked against the list, and a style with an out-of-range index
        // contributes only its header fields.
        if (style.format < pool.named_styles().formats().size()) {
          const StyleFormat& f = pool.named_styles().formats()[style.format];
          out << int(f.applies) << "/" << int(f.said) << " "
              << StyleKey(pool, f.handle);
        }
        out << "\n";
      }
      const WorkbookTheme& theme = pool.theme();
      out << "theme " << ToUtf8(theme.major_font) << "/"
          << ToUtf8(theme.minor_font);
      // Each theme color slot adds its RGB value and its system value.
      for (const ThemeColorSlot& slot : theme.colors)
        out << " " << slot.rgb << slot.system;
      return out.str();
    };
    std::string sa = named(a), sb = named(b);
    if (sa != sb) d.Add("named styles and theme:\n", sa, "\nvs\n", sb);
  }
  DefinedNames* na = a.defined_names();
  DefinedNames* nb = b.defined_names();
  if (na->Count() != nb->Count())
    d.Add("defined names ", na->Count(), " vs ", nb->Count());
  // Names are compared by position up to the shorter list; a count difference has already been
  // reported above.
  for (int i = 0; i < na->Count() && i < nb->Count(); ++i) {
    DefinedName* x = na->item(i);
    DefinedName* y = nb->item(i);
    if (x->ToString() != y->ToString() || x->Reference() != y->Reference()) {
      d.Add("name ", ToUtf8(x->ToString()), "=", ToUtf8(x->Reference()), " vs ",
            ToUtf8(y->ToString()), "=", ToUtf8(y->Reference()));
    }
  }
  return d.str();
}

}  // namespace numira
