/*
 * Builds and runs the Format Cells dialog for the selection, starting from the focused cell's
 * style, and applies only what the user changed. FormatCellsDialog reads that style, the cell's
 * merge state and whether the selection has several rows or columns, then fills six pages. The
 * number page classifies and builds format codes with a live sample. On the border page, the
 * preview and edge buttons share one array of lines. After OK, Changes compares each control with
 * its starting value into a StyleChanges of optional fields. ApplyChanges writes them cell by cell
 * through ApplyToStyle, plus merging, inside one history action.
 */
#include "app/format_cells_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <array>
#include <optional>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/error_handler.h"
#include "app/grid_renderer.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/style_commands.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/column_width.h"
#include "model/handles.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "numfmt/number_format.h"
#include "numfmt/predefined_formats.h"
#include "platform/locale.h"
#include "platform/variant.h"

namespace numira {
namespace {

// --- Colours ---

uint32_t FromQColor(const QColor& color) {
  // Alpha is dropped; the three channels are packed with RgbColor.
  return RgbColor(static_cast<uint8_t>(color.red()),
                  static_cast<uint8_t>(color.green()),
                  static_cast<uint8_t>(color.blue()));
}

// The colour grid of the colour buttons (0xRRGGBB, five rows of eight).
constexpr uint32_t kPalette[40] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399,
    0x333333, 0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF,
    0x666699, 0x808080, 0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC,
    0x3366FF, 0x800080, 0x969696, 0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00,
    0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0, 0xFF99CC, 0xFFCC99, 0xFFFF99,
    0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
};

// Splits the table's 0xRRGGBB entry into three bytes and repacks them with RgbColor, so the button
// holds the same form as any other colour. The index must lie in 0..39.
uint32_t PaletteColor(int index) {
  uint32_t rgb = kPalette[index];
  return RgbColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A button showing a colour; its menu offers "automatic" (the default
// colour), a grid of colours and the full colour dialog.
class ColorButton : public QToolButton {
 public:
  // default_shown is the colour the icon paints while the value is kDefaultColor; default_text
  // labels that state and the menu's first entry.
  ColorButton(ResourceId default_text, const QColor& default_shown,
              QWidget* parent)
      : QToolButton(parent), default_shown_(default_shown) {
    // A click anywhere on the button opens the menu at once.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(150);
    auto* menu = new QMenu(this);
    QAction* automatic = menu->addAction(AppText(default_text));
    automatic->setObjectName(QStringLiteral("ColorDefault"));
    // Automatic stores kDefaultColor and notifies the owner.
    connect(automatic, &QAction::triggered, this,
            [this] { SetColor(kDefaultColor, true); });
    auto* grid_widget = new QWidget(menu);
    auto* grid = new QGridLayout(grid_widget);
    grid->setSpacing(2);
    grid->setContentsMargins(6, 4, 6, 4);
    // Forty swatches in rows of eight: swatch 13 goes to row 1, column 5.
    for (int i = 0; i < 40; ++i) {
      auto* swatch = new QToolButton(grid_widget);
      swatch->setObjectName(QStringLiteral("Color%1").arg(i));
      swatch->setAutoRaise(true);
      swatch->setIcon(Swatch(ToQColor(PaletteColor(i), Qt::black)));
      swatch->setIconSize(QSize(14, 14));
      connect(swatch, &QToolButton::clicked, this, [this, menu, i] {
        // The click lands on a widget inside the menu rather than on an action, so the menu is
        // closed here.
        menu->close();
        SetColor(PaletteColor(i), true);
      });
      grid->addWidget(swatch, i / 8, i % 8);
    }
    auto* grid_action = new QWidgetAction(menu);
    grid_action->setDefaultWidget(grid_widget);
    menu->addAction(grid_action);
    menu->addSeparator();
    QAction* more = menu->addAction(AppText(sColorMore));
    connect(more, &QAction::triggered, this, [this] {
      // The colour dialog starts from the current colour, or black while the value is automatic.
      // Only an accepted choice changes the button.
      QColorDialog dialog(ToQColor(color_, Qt::black), window());
      if (Dialogs().ExecDialog(&dialog) == QDialog::Accepted)
        SetColor(FromQColor(dialog.selectedColor()), true);
    });
    setMenu(menu);
    default_text_ = AppText(default_text);
    Show();
  }

  uint32_t color() const { return color_; }
  // notify defaults to false, so colours set from code at start-up do not call on_changed. Choices
  // from the menu pass true.
  void SetColor(uint32_t color, bool notify = false) {
    color_ = color;
    Show();
    if (notify && on_changed) on_changed();
  }
  // Called after a choice from the menu; it may be left empty.
  std::function<void()> on_changed;

 private:
  static QIcon Swatch(const QColor& color) {
    QPixmap pixmap(14, 14);
    pixmap.fill(color);
    QPainter p(&pixmap);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
  }
  // Redraws the icon. The text shows the default label for kDefaultColor, otherwise the colour's
  // name in upper case.
  void Show() {
    setIcon(Swatch(ToQColor(color_, default_shown_)));
    if (color_ == kDefaultColor) {
      setText(default_text_);
    } else {
      setText(QColor(ToQColor(color_, Qt::black)).name().toUpper());
    }
  }

  QColor default_shown_;
  QString default_text_;
  uint32_t color_ = kDefaultColor;
};

// A caption whose "&" letter moves the focus to `buddy`.
QLabel* Caption(ResourceId id, QWidget* buddy) {
  // The label gets the buddy's parent, so the buddy must already have its parent when this is
  // called.
  auto* label = new QLabel(AppText(id), buddy->parentWidget());
  label->setBuddy(buddy);
  return label;
}

// --- Number formats ---

enum Category {
  // The order is also the row order of the category list and the index into both tables below, so
  // a list row casts straight to Category. kCategoryCount doubles as "no category chosen yet".
  kGeneral,
  kNumber,
  kCurrency,
  kAccounting,
  kDate,
  kTime,
  kPercentage,
  kFraction,
  kScientific,
  kText,
  kCustom,
  kCategoryCount,
};

constexpr ResourceId kCategoryNames[kCategoryCount] = {
    sCategoryGeneral,    sCategoryNumber,   sCategoryCurrency,
    sCategoryAccounting, sCategoryDate,     sCategoryTime,
    sCategoryPercentage, sCategoryFraction, sCategoryScientific,
    sCategoryText,       sCategoryCustom,
};

// The description under each category (none for fractions and the
// scientific form).
constexpr ResourceId kNoText = 0;
constexpr ResourceId kCategoryDescriptions[kCategoryCount] = {
    sDescriptionGeneral,
    sDescriptionNumber,
    sDescriptionCurrency,
    sDescriptionAccounting,
    sDescriptionDate,
    sDescriptionTime,
    sDescriptionPercentage,
    kNoText,
    kNoText,
    sDescriptionText,
    sDescriptionCustom,
};

// The dates the list offers; the first one is the regional short date.
const char16_t* const kDateCodes[] = {
    u"m/d/yy",    u"dd/mm/yyyy",  u"d/m/yy",           u"d-mmm-yy",
    u"d-mmm",     u"mmm-yy",      u"d mmmm yyyy",      u"dddd d mmmm yyyy",
    u"mmmm yyyy", u"m/d/yy h:mm", u"dd/mm/yyyy hh:mm",
};
// A list's position is the variant that Classify returns and Code reads back, for the date, time
// and fraction lists alike.
const char16_t* const kTimeCodes[] = {
    u"h:mm",  u"h:mm:ss",   u"h:mm AM/PM", u"h:mm:ss AM/PM",
    u"mm:ss", u"[h]:mm:ss", u"mm:ss.0",
};
const char16_t* const kFractionCodes[] = {
    u"# ?/?", u"# ?\?/?\?", u"# ?\?\?/?\?\?", u"# ?/2",     u"# ?/4",
    u"# ?/8", u"# ?\?/16",  u"# ?/10",        u"# ?\?/100",
};
// Sample values the type lists show their formats with.
constexpr double kSampleDate = 40981.5631828704;  // 13/03/2012 13:30:59
// Negative so that the number and currency lists show each negative form; the accounting list uses
// its positive.
constexpr double kSampleNegative = -1234.1;

std::u16string Zeros(int count) { return std::u16string(count, u'0'); }

// For example, 2 decimals with separators gives "#,##0.00"; 0 decimals without gives "0".
std::u16string NumberPart(int decimals, bool thousands) {
  std::u16string code = thousands ? u"#,##0" : u"0";
  if (decimals > 0) code += u"." + Zeros(decimals);
  return code;
}

void ReplaceAll(std::u16string& text, std::u16string_view from,
                std::u16string_view to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // matched again.
  for (size_t at = text.find(from); at != std::u16string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Negative numbers: -1234,10; 1234,10 in red; (1234,10); (1234,10) in red.
std::u16string NumberCode(int decimals, bool thousands, int variant) {
  // For example, 1 decimal, no separator, variant 2 gives "0.0_);(0.0)". The "_)" pads positives
  // by the width of ")" so they line up with bracketed negatives.
  std::u16string x = NumberPart(decimals, thousands);
  switch (variant) {
    case 1:
      return x + u";[Red]" + x;
    case 2:
      return x + u"_);(" + x + u")";
    case 3:
      return x + u"_);[Red](" + x + u")";
    default:
      return x;
  }
}

// The regional currency formats (ids 7 and 8) with other decimals.
std::u16string CurrencyCode(int decimals, int variant) {
  // Variant 1 takes id 8, any other takes id 7. The two-decimal part of the regional code is
  // swapped for the chosen decimals, so 0 decimals gives "#,##0". A missing code gives an empty
  // string.
  std::u16string code =
      PredefinedFormatCode(variant == 1 ? 8 : 7, UserSettings()).value_or(u"");
  ReplaceAll(code, u"#,##0.00", NumberPart(decimals, true));
  return code;
}

// The regional accounting formats (ids 44 with the symbol, 43 without).
std::u16string AccountingCode(int decimals, int variant) {
  std::u16string code =
      PredefinedFormatCode(variant == 1 ? 43 : 44, UserSettings())
          .value_or(u"");
  ReplaceAll(code, u"#,##0.00", NumberPart(decimals, true));
  ReplaceAll(code, u"\"-\"?\?", u"\"-\"" + std::u16string(decimals, u'?'));
  return code;
}

std::u16string PercentageCode(int decimals) {
  // For example, 1 decimal gives "0.0%".
  return NumberPart(decimals, false) + u"%";
}

std::u16string ScientificCode(int decimals) {
  // For example, 2 decimals gives "0.00E+00".
  return NumberPart(decimals, false) + u"E+00";
}

// Bounds both the decimals spin box and the search in Classify.
constexpr int kMaxDecimals = 30;

// Where a code sits among the categories' choices.
struct CodeChoice {
  // The defaults describe an unrecognised code: custom, with two decimals kept for the spin box.
  Category category = kCustom;
  int decimals = 2;
  bool thousands = false;
  int variant = 0;
};

CodeChoice Classify(const std::u16string& code, int32_t id) {
  // The general and text forms are known by id or by code. The regional short date is known only
  // by id and maps to the first date row, whatever its text.
  if (id == kGeneralFormatId || IsGeneralFormatCode(code)) return {kGeneral};
  if (id == kTextFormatId || code == u"@") return {kText};
  if (id == kShortDateFormatId) return {kDate, 0, false, 0};
  // Every generated code for 0 to 30 decimals is compared in turn: the four number variants with
  // and without separators, then currency before accounting, then percentage and scientific. For
  // example, "0.00%" first matches at d = 2 as a percentage. Each call rebuilds these codes,
  // including the regional ones.
  for (int d = 0; d <= kMaxDecimals; ++d) {
    for (int v = 0; v < 4; ++v) {
      for (bool t : {false, true}) {
        if (code == NumberCode(d, t, v)) return {kNumber, d, t, v};
      }
    }
    for (int v = 0; v < 2; ++v) {
      if (code == CurrencyCode(d, v)) return {kCurrency, d, true, v};
      if (code == AccountingCode(d, v)) return {kAccounting, d, true, v};
    }
    if (code == PercentageCode(d)) return {kPercentage, d};
    if (code == ScientificCode(d)) return {kScientific, d};
  }
  auto find = [&](const auto& list) -> std::optional<int> {
    for (size_t i = 0; i < std::size(list); ++i) {
      if (code == list[i]) return static_cast<int>(i);
    }
    return std::nullopt;
  };
  // The fixed lists come last; their index becomes the variant.
  if (auto i = find(kDateCodes)) return {kDate, 0, false, *i};
  if (auto i = find(kTimeCodes)) return {kTime, 0, false, *i};
  if (auto i = find(kFractionCodes)) return {kFraction, 0, false, *i};
  return {kCustom};
}

// A value formatted with a code the way a cell shows it.
NumberFormatResult FormatSample(const Variant& value, FormatValueKind kind,
                                const std::u16string& code, bool date_1904) {
  // A code that fails to parse or format yields an error result instead of an exception, so a bad
  // custom code only shows "#" in the sample.
  NumberFormatResult result;
  try {
    NumberFormat format(code, FindPredefinedFormatId(code, UserSettings()));
    NumberFormatSettings settings(UserSettings(), date_1904);
    format.Format(value, kind, settings, &result);
  } catch (...) {
    result.Reset();
    result.is_error = true;
  }
  return result;
}

// The Number page. It starts from the cell's format and value, lets the user choose a category and
// its settings, and keeps the code it began with so that Changed can tell whether anything
// differs.
class NumberPage : public QWidget {
 public:
  NumberPage(const FormatHandle& format, const Variant& value,
             FormatValueKind kind, bool date_1904, QWidget* parent)
      : QWidget(parent), value_(value), kind_(kind), date_1904_(date_1904) {
    initial_code_ = format.code;
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    categories_ = new QListWidget(this);
    categories_->setObjectName(QStringLiteral("NumberCategories"));
    left->addWidget(Caption(sFcCategory, categories_));
    for (ResourceId id : kCategoryNames) categories_->addItem(AppText(id));
    categories_->setFixedWidth(150);
    left->addWidget(categories_, 1);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* sample_box = new QGroupBox(AppText(sFcSample), this);
    auto* sample_layout = new QVBoxLayout(sample_box);
    sample_ = new QLabel(sample_box);
    sample_->setObjectName(QStringLiteral("NumberSample"));
    sample_->setMinimumHeight(22);
    sample_layout->addWidget(sample_);
    right->addWidget(sample_box);

    decimals_row_ = new QWidget(this);
    auto* decimals_layout = new QHBoxLayout(decimals_row_);
    decimals_layout->setContentsMargins(0, 0, 0, 0);
    auto* decimals_label = new QLabel(AppText(sFcDecimalPlaces), decimals_row_);
    decimals_ = new QSpinBox(decimals_row_);
    decimals_->setObjectName(QStringLiteral("NumberDecimals"));
    decimals_->setRange(0, kMaxDecimals);
    decimals_label->setBuddy(decimals_);
    decimals_layout->addWidget(decimals_label);
    decimals_layout->addWidget(decimals_);
    decimals_layout->addStretch(1);
    right->addWidget(decimals_row_);

    QString separator(QChar(UserSettings().thousand_separator));
    // "%s" in the label becomes the regional thousands separator.
    thousands_ = new QCheckBox(AppText(sFcUseThousandSeparator)
                                   .replace(QStringLiteral("%s"), separator),
                               this);
    thousands_->setObjectName(QStringLiteral("NumberThousands"));
    right->addWidget(thousands_);

    types_label_ = new QLabel(AppText(sFcType), this);
    right->addWidget(types_label_);
    custom_ = new QLineEdit(this);
    custom_->setObjectName(QStringLiteral("NumberCustomCode"));
    types_label_->setBuddy(custom_);
    right->addWidget(custom_);
    types_ = new QListWidget(this);
    types_->setObjectName(QStringLiteral("NumberTypes"));
    right->addWidget(types_, 1);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("NumberDescription"));
    description_->setWordWrap(true);
    right->addWidget(description_);
    row->addLayout(right, 1);

    // General and text have no decimals, so the spin box starts at 2 for them.
    CodeChoice choice = Classify(format.code, format.id);
    decimals_->setValue(choice.category == kGeneral || choice.category == kText
                            ? 2
                            : choice.decimals);
    thousands_->setChecked(choice.thousands);
    variant_ = choice.variant;
    // The field starts with the cell's own code, so a custom code is shown as it is.
    custom_->setText(ToQString(format.code));
    // category_ is still kCategoryCount here, so SelectCategory keeps Classify's variant and
    // leaves the field's text alone.
    SelectCategory(choice.category);

    connect(categories_, &QListWidget::currentRowChanged, this,
            [this](int row) {
              // updating_ filters out the row change that SelectCategory makes itself.
              if (updating_ || row < 0) return;
              SelectCategory(static_cast<Category>(row));
            });
    connect(decimals_, &QSpinBox::valueChanged, this, [this] { Update(); });
    connect(thousands_, &QCheckBox::toggled, this, [this] { Update(); });
    // The row becomes the variant. In the custom category the row's code is copied into the field
    // with updating_ set, so the field's handler does not run Update a second time.
    connect(types_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (updating_ || row < 0) return;
      variant_ = row;
      if (category_ == kCustom) {
        updating_ = true;
        custom_->setText(types_->item(row)->data(Qt::UserRole).toString());
        updating_ = false;
      }
      Update();
    });
    connect(custom_, &QLineEdit::textChanged, this, [this] {
      if (!updating_) Update();
    });
  }

  // The code the page stands for now.
  std::u16string Code() const {
    // The code is rebuilt from the controls on each call. List categories clamp variant_, so a row
    // number left over from a longer list cannot read past its array. Custom falls through to the
    // trimmed field, where empty text means GENERAL.
    switch (category_) {
      case kGeneral:
        return u"GENERAL";
      case kNumber:
        return NumberCode(decimals_->value(), thousands_->isChecked(),
                          variant_);
      case kCurrency:
        return CurrencyCode(decimals_->value(), variant_);
      case kAccounting:
        return AccountingCode(decimals_->value(), variant_);
      case kDate:
        return kDateCodes[std::clamp<int>(variant_, 0,
                                          std::size(kDateCodes) - 1)];
      case kTime:
        return kTimeCodes[std::clamp<int>(variant_, 0,
                                          std::size(kTimeCodes) - 1)];
      case kPercentage:
        return PercentageCode(decimals_->value());
      case kFraction:
        return kFractionCodes[std::clamp<int>(variant_, 0,
                                              std::size(kFractionCodes) - 1)];
      case kScientific:
        return ScientificCode(decimals_->value());
      case kText:
        return u"@";
      case kCustom:
      case kCategoryCount:
        break;
    }
    std::u16string code = ToU16(custom_->text().trimmed());
    return code.empty() ? u"GENERAL" : code;
  }
  // Two codes that IsGeneralFormatCode both accepts count as the same, so a cell whose code spells
  // general differently is not changed just by opening the dialog.
  bool Changed() const {
    std::u16string code = Code();
    if (IsGeneralFormatCode(code) && IsGeneralFormatCode(initial_code_))
      return false;
    return code != initial_code_;
  }

 private:
  // Shows the controls that suit the category. updating_ is held while they are set, so their
  // signals do not re-enter, and Update then runs once at the end.
  void SelectCategory(Category category) {
    // Moving to the custom category starts from the code chosen so far.
    if (category == kCustom && category_ != kCustom &&
        category_ != kCategoryCount) {
      updating_ = true;
      custom_->setText(ToQString(Code()));
      updating_ = false;
    }
    // Another category starts from its first type.
    if (category != category_ && category_ != kCategoryCount) variant_ = 0;
    category_ = category;
    updating_ = true;
    categories_->setCurrentRow(category);
    bool decimals = category == kNumber || category == kCurrency ||
                    category == kAccounting || category == kPercentage ||
                    category == kScientific;
    decimals_row_->setVisible(decimals);
    thousands_->setVisible(category == kNumber);
    bool listed = category == kNumber || category == kCurrency ||
                  category == kAccounting || category == kDate ||
                  category == kTime || category == kFraction ||
                  category == kCustom;
    types_->setVisible(listed);
    custom_->setVisible(category == kCustom);
    types_label_->setVisible(listed);
    // In the number and currency lists the rows are the negative forms.
    types_label_->setText(category == kNumber || category == kCurrency
                              ? AppText(sFcNegativeNumbers)
                              : AppText(sFcType));
    FillTypes();
    ResourceId description = kCategoryDescriptions[category];
    QString text = description == kNoText ? QString() : AppText(description);
    // The date text gets a note that goes with the "*" on the first date row.
    if (category == kDate)
      text += QStringLiteral("\n") + AppText(sDescriptionDateAsterisk);
    description_->setText(text);
    updating_ = false;
    Update();
  }

  // The row keeps its code in UserRole; a colour from the format, such as [Red], becomes the row's
  // text colour.
  void AddType(const QString& shown, const std::u16string& code,
               uint32_t color = kDefaultColor) {
    auto* item = new QListWidgetItem(shown, types_);
    item->setData(Qt::UserRole, ToQString(code));
    if (color != kDefaultColor) item->setForeground(ToQColor(color, Qt::black));
  }

  void AddSampleType(const std::u16string& code, double sample,
                     FormatValueKind kind) {
    // List samples always use the 1900 date system; only the cell's own sample in Update follows
    // the workbook.
    NumberFormatResult r = FormatSample(Variant(sample), kind, code, false);
    AddType(ToQString(r.text), code, r.color);
  }

  // Refills the type list for the current category. Number, currency and accounting samples depend
  // on the decimals and separator, so Update calls this again for them. The custom list holds
  // every predefined code from id 0 to kLastPredefinedFormatId, skipping ids that have none.
  void FillTypes() {
    types_->clear();
    switch (category_) {
      case kNumber:
        for (int v = 0; v < 4; ++v) {
          AddSampleType(
              NumberCode(decimals_->value(), thousands_->isChecked(), v),
              kSampleNegative, FormatValueKind::kFloat);
        }
        break;
      case kCurrency:
        for (int v = 0; v < 2; ++v) {
          AddSampleType(CurrencyCode(decimals_->value(), v), kSampleNegative,
                        FormatValueKind::kFloat);
        }
        break;
      case kAccounting:
        for (int v = 0; v < 2; ++v) {
          // Accounting rows show the positive sample.
          AddSampleType(AccountingCode(decimals_->value(), v), -kSampleNegative,
                        FormatValueKind::kFloat);
        }
        break;
      case kDate:
        for (size_t i = 0; i < std::size(kDateCodes); ++i) {
          NumberFormatResult r =
              FormatSample(Variant(kSampleDate), FormatValueKind::kDateTime,
                           kDateCodes[i], false);
          AddType(
              (i == 0 ? QStringLiteral("*") : QString()) + ToQString(r.text),
              kDateCodes[i]);
        }
        break;
      case kTime:
        for (const char16_t* code : kTimeCodes) {
          AddSampleType(code, kSampleDate, FormatValueKind::kDateTime);
        }
        break;
      case kFraction:
        for (const char16_t* code : kFractionCodes) {
          // Fractions are listed as their codes.
          AddType(ToQString(code), code);
        }
        break;
      case kCustom: {
        std::vector<std::u16string> codes;
        for (int id = 0; id <= kLastPredefinedFormatId; ++id) {
          if (auto code = PredefinedFormatCode(id, UserSettings()))
            codes.push_back(*code);
        }
        for (const std::u16string& code : codes) AddType(ToQString(code), code);
        break;
      }
      default:
        break;
    }
    // Selects the remembered row, clamped to the list. The custom list gets no selection, so the
    // field's text stands. Callers hold updating_, so this does not reach the row handler.
    if (category_ != kCustom && types_->count() > 0) {
      types_->setCurrentRow(std::clamp(variant_, 0, types_->count() - 1));
    }
  }

  // Refreshes the sample of the cell's value in the code the page stands for now. For a blank cell
  // the sample stays empty.
  void Update() {
    if (category_ == kNumber || category_ == kCurrency ||
        category_ == kAccounting) {
      // The samples of the negative forms follow the decimals.
      bool was = updating_;
      updating_ = true;
      FillTypes();
      updating_ = was;
    }
    if (kind_ == FormatValueKind::kBlank) {
      sample_->setText(QString());
      return;
    }
    NumberFormatResult r = FormatSample(value_, kind_, Code(), date_1904_);
    QPalette palette = sample_->palette();
    // A colour from the code tints the sample; otherwise the normal text colour is used.
    palette.setColor(QPalette::WindowText,
                     ToQColor(r.color, QPalette().color(QPalette::WindowText)));
    sample_->setPalette(palette);
    sample_->setText(r.is_error ? QStringLiteral("#") : ToQString(r.text));
  }

  // The cell's value, its kind and the workbook's date system, used only for the sample.
  Variant value_;
  FormatValueKind kind_;
  bool date_1904_;
  std::u16string initial_code_;
  // kCategoryCount means no category yet: the first SelectCategory neither copies the code into
  // the field nor resets the variant.
  Category category_ = kCategoryCount;  // none yet
  int variant_ = 0;
  bool updating_ = false;
  QListWidget* categories_;
  QLabel* sample_;
  QWidget* decimals_row_;
  QSpinBox* decimals_;
  QCheckBox* thousands_;
  QLabel* types_label_;
  QLineEdit* custom_;
  QListWidget* types_;
  QLabel* description_;
};

// --- Borders ---

// The edges the border page sets: the selection's outline and the lines
// between its cells.
enum Edge {
  // The values index lines_, edge_touched_, edge_buttons_ and StyleChanges::borders alike.
  kEdgeLeft,
  kEdgeTop,
  kEdgeRight,
  kEdgeBottom,
  kEdgeInsideHorizontal,
  kEdgeInsideVertical,
  kEdgeCount
};

// The line styles the list offers, thin to thick; "none" first.
constexpr BorderStyle kLineStyles[] = {
    BorderStyle::kNone,           BorderStyle::kHair,
    BorderStyle::kDotted,         BorderStyle::kDashDotDot,
    BorderStyle::kDashDot,        BorderStyle::kDashed,
    BorderStyle::kThin,           BorderStyle::kMediumDashDotDot,
    BorderStyle::kSlantedDashDot, BorderStyle::kMediumDashDot,
    BorderStyle::kMediumDashed,   BorderStyle::kMedium,
    BorderStyle::kThick,          BorderStyle::kDouble,
};

bool HasLine(const BorderLine& line) {
  // Both the default style and "none" count as no line.
  return line.style != BorderStyle::kDefault &&
         line.style != BorderStyle::kNone;
}

// Draws a border line of the model's styles (for the page's pictures).
void DrawLine(QPainter& p, QPointF from, QPointF to, const BorderLine& line) {
  // Each style becomes a Qt pen: widths of 1 to 3 by thickness, and the closest Qt dash pattern.
  // The slanted dash-dot is drawn like the medium dash-dot, and double as two thin lines.
  if (!HasLine(line)) return;
  QColor color = ToQColor(line.color, Qt::black);
  int width = 1;
  Qt::PenStyle style = Qt::SolidLine;
  switch (line.style) {
    case BorderStyle::kHair:
    case BorderStyle::kDotted:
      style = Qt::DotLine;
      break;
    case BorderStyle::kDashDotDot:
      style = Qt::DashDotDotLine;
      break;
    case BorderStyle::kDashDot:
      style = Qt::DashDotLine;
      break;
    case BorderStyle::kDashed:
      style = Qt::DashLine;
      break;
    case BorderStyle::kMediumDashDotDot:
      width = 2;
      style = Qt::DashDotDotLine;
      break;
    case BorderStyle::kSlantedDashDot:
    case BorderStyle::kMediumDashDot:
      width = 2;
      style = Qt::DashDotLine;
      break;
    case BorderStyle::kMediumDashed:
      width = 2;
      style = Qt::DashLine;
      break;
    case BorderStyle::kMedium:
      width = 2;
      break;
    case BorderStyle::kThick:
      width = 3;
      break;
    default:
      break;
  }
  // The painter's pen is saved and restored, so the caller's drawing is unaffected.
  p.save();
  if (line.style == BorderStyle::kDouble) {
    p.setPen(QPen(color, 1));
    // The two lines of a double border sit 1.5 pixels to either side. A horizontal line is shifted
    // up and down; any other line is shifted left and right.
    QPointF normal = from.y() == to.y() ? QPointF(0, 1.5) : QPointF(1.5, 0);
    p.drawLine(from - normal, to - normal);
    p.drawLine(from + normal, to + normal);
  } else {
    p.setPen(QPen(color, width, style, Qt::FlatCap));
    p.drawLine(from, to);
  }
  p.restore();
}

// The border picture: a sample of the selection with its edges; a click
// near an edge toggles it.
class BorderPreview : public QWidget {
 public:
  // lines points at the dialog's own array, which is not copied, so a repaint always shows the
  // dialog's current edges. on_click is set by the owner.
  BorderPreview(std::array<BorderLine, kEdgeCount>* lines, bool inside_rows,
                bool inside_columns, QWidget* parent)
      : QWidget(parent),
        lines_(lines),
        inside_rows_(inside_rows),
        inside_columns_(inside_columns) {
    setObjectName(QStringLiteral("BorderPreview"));
    setMinimumSize(180, 120);
  }
  std::function<void(Edge)> on_click;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The inset leaves room around the box for the corner marks and for clicks just outside an
    // edge.
    QRectF box = Box();
    // Corner marks where the edges meet.
    p.setPen(QColor(160, 160, 160));
    for (QPointF corner :
         {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
      p.drawLine(corner + QPointF(-8, 0), corner + QPointF(-3, 0));
      p.drawLine(corner + QPointF(3, 0), corner + QPointF(8, 0));
      p.drawLine(corner + QPointF(0, -8), corner + QPointF(0, -3));
      p.drawLine(corner + QPointF(0, 3), corner + QPointF(0, 8));
    }
    auto text_in = [&](const QRectF& r) {
      p.setPen(QColor(120, 120, 120));
      p.drawText(r, Qt::AlignCenter, AppText(sFcPreviewText));
    };
    qreal mid_x = box.center().x(), mid_y = box.center().y();
    // One sample text per cell of the pictured grid. With inside columns only, w is half the width
    // and h the full height, giving two texts side by side. The "- 1" keeps rounding from adding a
    // third cell.
    if (inside_rows_ || inside_columns_) {
      qreal w = inside_columns_ ? box.width() / 2 : box.width();
      qreal h = inside_rows_ ? box.height() / 2 : box.height();
      for (qreal x = box.left(); x < box.right() - 1; x += w) {
        for (qreal y = box.top(); y < box.bottom() - 1; y += h)
          text_in(QRectF(x, y, w, h));
      }
    } else {
      text_in(box);
    }
    const auto& l = *lines_;
    DrawLine(p, box.topLeft(), box.bottomLeft(), l[kEdgeLeft]);
    DrawLine(p, box.topLeft(), box.topRight(), l[kEdgeTop]);
    DrawLine(p, box.topRight(), box.bottomRight(), l[kEdgeRight]);
    DrawLine(p, box.bottomLeft(), box.bottomRight(), l[kEdgeBottom]);
    if (inside_rows_) {
      DrawLine(p, QPointF(box.left(), mid_y), QPointF(box.right(), mid_y),
               l[kEdgeInsideHorizontal]);
    }
    if (inside_columns_) {
      DrawLine(p, QPointF(mid_x, box.top()), QPointF(mid_x, box.bottom()),
               l[kEdgeInsideVertical]);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    // Picks the allowed edge nearest to the click within 8 pixels; on a tie the earlier candidate
    // wins. Distance is measured across each line only, so a click left of centre but below the
    // box still picks the left edge.
    QPointF pos = event->position();
    QRectF box = Box();
    struct Candidate {
      Edge edge;
      qreal distance;
      bool allowed;
    } candidates[] = {
        {kEdgeLeft, std::abs(pos.x() - box.left()), true},
        {kEdgeRight, std::abs(pos.x() - box.right()), true},
        {kEdgeTop, std::abs(pos.y() - box.top()), true},
        {kEdgeBottom, std::abs(pos.y() - box.bottom()), true},
        {kEdgeInsideHorizontal, std::abs(pos.y() - box.center().y()),
         inside_rows_},
        {kEdgeInsideVertical, std::abs(pos.x() - box.center().x()),
         inside_columns_},
    };
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
      if (c.allowed && c.distance <= 8 &&
          (!best || c.distance < best->distance))
        best = &c;
    }
    if (best && on_click) on_click(best->edge);
  }

 private:
  // The box is 16 pixels in from each side and 14 from the top and bottom.
  QRectF Box() const { return QRectF(rect()).adjusted(16, 14, -16, -14); }

  std::array<BorderLine, kEdgeCount>* lines_;
  bool inside_rows_;
  bool inside_columns_;
};

QIcon LineStyleIcon(BorderStyle style) {
  // The "none" entry shows its name; every other style is drawn as a black line across the middle
  // of a 60 by 12 image.
  QPixmap pixmap(60, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  if (style == BorderStyle::kNone) {
    p.setPen(QColor(90, 90, 90));
    p.drawText(pixmap.rect(), Qt::AlignCenter, AppText(sUnderlineNone));
  } else {
    DrawLine(p, QPointF(2, 6), QPointF(58, 6),
             BorderLine{RgbColor(0, 0, 0), style});
  }
  return QIcon(pixmap);
}

// --- The dialog ---

constexpr ResourceId kHorzNames[] = {
    sAlignHorzGeneral,     sAlignHorzLeft, sAlignHorzCenter,
    sAlignHorzRight,       sAlignHorzFill, sAlignHorzJustify,
    sAlignHorzDistributed,
};
// As with the horizontal list, the combo index converts straight to the enum in Changes, so the
// order must follow the enum's values.
constexpr ResourceId kVertNames[] = {
    sAlignVertTop,     sAlignVertCenter,      sAlignVertBottom,
    sAlignVertJustify, sAlignVertDistributed,
};
// The pattern list in fill-style order.
constexpr ResourceId kPatternNames[] = {
    sPatternSolid,
    sPatternGray75,
    sPatternGray50,
    sPatternGray25,
    sPatternGray12,
    sPatternGray6,
    sPatternHorizontal,
    sPatternVertical,
    sPatternReverseDiagonal,
    sPatternDiagonal,
    sPatternDiagonalCrosshatch,
    sPatternThickDiagonalCrosshatch,
    sPatternThinHorizontal,
    sPatternThinVertical,
    sPatternThinReverseDiagonal,
    sPatternThinDiagonal,
    sPatternThinHorizontalCrosshatch,
    sPatternThinDiagonalCrosshatch,
};
// The sizes offered; Changes accepts any typed whole size from 1 to 409.
constexpr int kFontSizes[] = {8,  9,  10, 11, 12, 14, 16, 18,
                              20, 22, 24, 26, 28, 36, 48, 72};

// A model rotation (0..90 up, 91..180 down, 255 vertical) in degrees.
int RotationDegrees(int32_t rotation) {
  // For example, a downward 135 shows as -45 and an upward 45 stays 45. Vertical text (255) shows
  // 0, since the check box carries it.
  if (rotation > 90 && rotation <= 180) return 90 - rotation;
  if (rotation == 255) return 0;
  return rotation;
}
int32_t ModelRotation(int degrees, bool vertical) {
  // The inverse of RotationDegrees: -45 becomes 135. Vertical text wins over any degrees.
  if (vertical) return 255;
  return degrees >= 0 ? degrees : 90 - degrees;
}

// What the user changed in the dialog; only these reach the cells.
struct StyleChanges {
  // An empty field leaves that property of every cell as it is, so cells that started with
  // different values keep them.
  std::optional<std::u16string> format_code;
  std::optional<HorzAlign> align_horz;
  std::optional<VertAlign> align_vert;
  std::optional<int32_t> indent;
  std::optional<int32_t> rotation;
  std::optional<bool> word_wrap;
  std::optional<bool> shrink_to_fit;
  std::optional<bool> merge;
  std::optional<std::u16string> font_name;
  std::optional<int32_t> font_size;
  std::optional<uint32_t> font_color;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strike_out;
  std::optional<uint32_t> background_color;
  std::optional<uint32_t> pattern_color;
  std::optional<uint8_t> pattern_style;
  std::optional<bool> locked;
  std::optional<bool> hidden;
  // Indexed by Edge and set only for edges the user touched.
  std::array<std::optional<BorderLine>, kEdgeCount> borders;

  // Merging is left out because it is not part of a cell's style; ApplyChanges handles it on its
  // own.
  bool HasStyleChange() const {
    bool any_border = false;
    for (const auto& b : borders) any_border |= b.has_value();
    return any_border || format_code || align_horz || align_vert || indent ||
           rotation || word_wrap || shrink_to_fit || font_name || font_size ||
           font_color || bold || italic || underline || strike_out ||
           background_color || pattern_color || pattern_style || locked ||
           hidden;
  }
  bool Empty() const { return !HasStyleChange() && !merge; }
};

// A value that differs from its starting point becomes a change.
template <class T>
void Note(std::optional<T>& slot, const T& now, const T& before) {
  // An equal value leaves the slot untouched, so a control set back to its starting value records
  // no change.
  if (now != before) slot = now;
}

// The dialog reads its starting values from the focused cell, so for a mixed selection every
// control shows that cell. Changes reports only the controls that differ from it.
class FormatCellsDialog : public QDialog {
 public:
  FormatCellsDialog(MainWindow& window, FormatCellsPage page)
      : QDialog(&window), window_(window) {
    setObjectName(QStringLiteral("FormatCellsDialog"));
    setWindowTitle(AppText(sFormatCellsCaption));
    Workbook& book = window.workbook();
    Sheet* sheet = book.current_sheet();
    const auto& selection = sheet->selection();
    row_ = selection.focused_row;
    column_ = selection.focused_column;
    style_ = sheet->GetCellStyle(row_, column_);
    for (const CellArea& area : selection.areas) {
      // Any area with more than one row or column enables the inside lines; a 1x3 area and a 3x1
      // area together enable both.
      inside_rows_ |= area.Height() > 1;
      inside_columns_ |= area.Width() > 1;
    }
    // The merge box starts checked when the focused cell lies in a merged area.
    merged_ = sheet->merged_areas().FindCell(row_, column_) != nullptr;

    Variant value;
    FormatValueKind kind = FormatValueKind::kBlank;
    // A missing or blank cell keeps kBlank, which leaves the number sample empty. Formula cells
    // pass kUnknown. Other kinds are cast directly, which relies on the two enums sharing those
    // values.
    if (Cell* cell = sheet->cell(row_, column_)) {
      if (!cell->IsBlank()) {
        value = cell->GetVariant();
        kind = cell->ValueKind() == CellValueKind::kFormula
                   ? FormatValueKind::kUnknown
                   : static_cast<FormatValueKind>(cell->ValueKind());
      }
    }

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("FormatCellsPages"));
    number_ =
        new NumberPage(*style_->format(), value, kind,
                       book.date_system() == DateTimeSystem::k1904, tabs_);
    tabs_->addTab(number_, AppText(sFcPageNumber));
    tabs_->addTab(CreateAlignmentPage(), AppText(sFcPageAlignment));
    tabs_->addTab(CreateFontPage(), AppText(sFcPageFont));
    tabs_->addTab(CreateBorderPage(), AppText(sFcPageBorder));
    tabs_->addTab(CreateFillPage(), AppText(sFcPageFill));
    tabs_->addTab(CreateProtectionPage(), AppText(sFcPageProtection));
    // The page value is used as a tab index, so the order of the tabs above must follow
    // FormatCellsPage.
    tabs_->setCurrentIndex(static_cast<int>(page));
    layout->addWidget(tabs_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(AppText(sOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(AppText(sCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(620, 480);
  }

  // Compares each control with the starting style and fills only the fields that differ.
  StyleChanges Changes() const {
    StyleChanges c;
    if (number_->Changed()) c.format_code = number_->Code();
    const CellStyleHandle& s = *style_;
    Note<HorzAlign>(c.align_horz, static_cast<HorzAlign>(horz_->currentIndex()),
                    s.align_horz);
    Note<VertAlign>(c.align_vert, static_cast<VertAlign>(vert_->currentIndex()),
                    s.align_vert);
    // The indent is compared in levels but stored in pixels. An untouched level keeps the cell's
    // own pixel value, even one that is not a whole level.
    if (indent_->value() != initial_indent_levels_)
      c.indent = IndentHelper().IndentLevelsToPixels(indent_->value());
    int32_t rotation = ModelRotation(degrees_->value(), vertical_->isChecked());
    // A rotation is recorded only when the model value differs and the controls no longer show the
    // starting degrees and vertical state.
    if (rotation != s.rotation &&
        !(RotationDegrees(s.rotation) == degrees_->value() &&
          (s.rotation == 255) == vertical_->isChecked())) {
      c.rotation = rotation;
    }
    Note<bool>(c.word_wrap, wrap_->isChecked(), s.flags & kStyleWordWrap);
    Note<bool>(c.shrink_to_fit, shrink_->isChecked(),
               s.flags & kStyleShrinkToFit);
    Note<bool>(c.merge, merge_->isChecked(), merged_);

    const FontHandle& f = *s.font();
    // An empty font name is ignored.
    std::u16string name = ToU16(font_name_->currentText().trimmed());
    if (!name.empty()) Note(c.font_name, name, f.name);
    bool size_ok = false;
    int size = font_size_->currentText().trimmed().toInt(&size_ok);
    // A size that is not a whole number from 1 to 409 is ignored without a message.
    if (size_ok && size >= 1 && size <= 409)
      Note<int32_t>(c.font_size, size, f.size);
    Note<uint32_t>(c.font_color, font_color_->color(), f.color);
    // Rows are regular, italic, bold and bold italic: row 3 sets both bits, and no row (-1) clears
    // both.
    int font_style = font_style_->currentRow();
    Note<bool>(c.bold, font_style == 2 || font_style == 3, f.style & kFontBold);
    Note<bool>(c.italic, font_style == 1 || font_style == 3,
               f.style & kFontItalic);
    Note<bool>(c.underline, underline_->currentIndex() == 1,
               f.style & kFontUnderline);
    Note<bool>(c.strike_out, strike_->isChecked(), f.style & kFontStrikeOut);

    // A touched edge is reported even if it was set back to its old line.
    for (int e = 0; e < kEdgeCount; ++e) {
      if (edge_touched_[e]) c.borders[e] = lines_[e];
    }

    const BrushHandle& b = *s.brush();
    Note<uint32_t>(c.background_color, background_->color(),
                   b.background_color);
    Note<uint32_t>(c.pattern_color, pattern_color_->color(),
                   b.foreground_color);
    // The list index is the model's pattern style, since the list follows fill-style order.
    Note<uint8_t>(c.pattern_style,
                  static_cast<uint8_t>(pattern_style_->currentIndex()),
                  b.style);

    Note<bool>(c.locked, locked_->isChecked(), s.flags & kStyleLocked);
    Note<bool>(c.hidden, hidden_->isChecked(), s.flags & kStyleHidden);
    return c;
  }

 private:
  ExcelColumnWidthHelper IndentHelper() const {
    // Converts between indent levels and pixels using the workbook's default font.
    ExcelColumnWidthHelper helper;
    helper.SetFont(*window_.workbook().DefaultStyleHandle()->font());
    return helper;
  }

  QWidget* CreateAlignmentPage() {
    auto* page = new QWidget(tabs_);
    auto* column = new QVBoxLayout(page);
    auto* text_box = new QGroupBox(AppText(sFcTextAlignment), page);
    auto* form = new QFormLayout(text_box);
    horz_ = new QComboBox(text_box);
    horz_->setObjectName(QStringLiteral("AlignHorizontal"));
    for (ResourceId id : kHorzNames) horz_->addItem(AppText(id));
    // Values past the list are shown as its last row.
    horz_->setCurrentIndex(std::min(static_cast<int>(style_->align_horz), 6));
    form->addRow(AppText(sFcHorizontal), horz_);
    indent_ = new QSpinBox(text_box);
    indent_->setObjectName(QStringLiteral("AlignIndent"));
    indent_->setRange(0, 15);
    initial_indent_levels_ =
        std::clamp(IndentHelper().IndentPixelsToLevels(style_->indent), 0, 15);
    indent_->setValue(initial_indent_levels_);
    form->addRow(AppText(sFcIndent), indent_);
    vert_ = new QComboBox(text_box);
    vert_->setObjectName(QStringLiteral("AlignVertical"));
    for (ResourceId id : kVertNames) vert_->addItem(AppText(id));
    vert_->setCurrentIndex(std::min(static_cast<int>(style_->align_vert), 4));
    form->addRow(AppText(sFcVertical), vert_);
    column->addWidget(text_box);

    auto* control_box = new QGroupBox(AppText(sFcTextControl), page);
    auto* controls = new QVBoxLayout(control_box);
    wrap_ = new QCheckBox(AppText(sFcWrapText), control_box);
    wrap_->setObjectName(QStringLiteral("AlignWrap"));
    wrap_->setChecked(style_->flags & kStyleWordWrap);
    shrink_ = new QCheckBox(AppText(sFcShrinkToFit), control_box);
    shrink_->setObjectName(QStringLiteral("AlignShrink"));
    shrink_->setChecked(style_->flags & kStyleShrinkToFit);
    merge_ = new QCheckBox(AppText(sFcMergeCells), control_box);
    merge_->setObjectName(QStringLiteral("AlignMerge"));
    merge_->setChecked(merged_);
    controls->addWidget(wrap_);
    controls->addWidget(shrink_);
    controls->addWidget(merge_);
    column->addWidget(control_box);

    auto* orientation = new QGroupBox(AppText(sFcOrientation), page);
    auto* orientation_form = new QFormLayout(orientation);
    degrees_ = new QSpinBox(orientation);
    degrees_->setObjectName(QStringLiteral("AlignDegrees"));
    degrees_->setRange(-90, 90);
    // Downward rotations show as negative degrees; vertical text is shown by the check box
    // instead.
    degrees_->setValue(RotationDegrees(style_->rotation));
    orientation_form->addRow(AppText(sFcDegrees), degrees_);
    vertical_ = new QCheckBox(AppText(sFcVerticalText), orientation);
    vertical_->setObjectName(QStringLiteral("AlignVerticalText"));
    vertical_->setChecked(style_->rotation == 255);
    degrees_->setEnabled(!vertical_->isChecked());
    // With vertical text on, the degrees are ignored by ModelRotation, so they are disabled.
    connect(vertical_, &QCheckBox::toggled, degrees_,
            [this](bool on) { degrees_->setEnabled(!on); });
    orientation_form->addRow(vertical_);
    column->addWidget(orientation);
    column->addStretch(1);
    return page;
  }

  QWidget* CreateFontPage() {
    const FontHandle& f = *style_->font();
    auto* page = new QWidget(tabs_);
    auto* grid = new QGridLayout(page);
    font_name_ = new QComboBox(page);
    font_name_->setObjectName(QStringLiteral("FontName"));
    font_name_->setEditable(true);
    // Installed font families are offered, but the field is editable, so any name can be typed.
    font_name_->addItems(QFontDatabase::families());
    font_name_->setEditText(ToQString(f.name));
    grid->addWidget(Caption(sFcFont, font_name_), 0, 0);
    grid->addWidget(font_name_, 1, 0);
    font_style_ = new QListWidget(page);
    font_style_->setObjectName(QStringLiteral("FontStyle"));
    for (ResourceId id :
         {sFontRegular, sFontItalic, sFontBold, sFontBoldItalic}) {
      font_style_->addItem(AppText(id));
    }
    // Bold gives row 2, italic row 1, and both row 3.
    font_style_->setCurrentRow((f.style & kFontBold ? 2 : 0) +
                               (f.style & kFontItalic ? 1 : 0));
    font_style_->setMaximumHeight(90);
    grid->addWidget(Caption(sFcFontStyle, font_style_), 0, 1);
    grid->addWidget(font_style_, 1, 1, 2, 1);
    font_size_ = new QComboBox(page);
    font_size_->setObjectName(QStringLiteral("FontSize"));
    font_size_->setEditable(true);
    for (int size : kFontSizes) font_size_->addItem(QString::number(size));
    font_size_->setEditText(QString::number(f.size));
    grid->addWidget(Caption(sFcSize, font_size_), 0, 2);
    grid->addWidget(font_size_, 1, 2);

    underline_ = new QComboBox(page);
    underline_->setObjectName(QStringLiteral("FontUnderline"));
    underline_->addItem(AppText(sUnderlineNone));
    underline_->addItem(AppText(sUnderlineSingle));
    underline_->setCurrentIndex(f.style & kFontUnderline ? 1 : 0);
    grid->addWidget(Caption(sFcUnderline, underline_), 3, 0);
    grid->addWidget(underline_, 4, 0);
    font_color_ = new ColorButton(sColorAutomatic, Qt::black, page);
    font_color_->setObjectName(QStringLiteral("FontColor"));
    // Set without notifying; the preview is drawn by the direct call at the end.
    font_color_->SetColor(f.color);
    grid->addWidget(Caption(sFcColor, font_color_), 3, 1);
    grid->addWidget(font_color_, 4, 1);

    auto* effects = new QGroupBox(AppText(sFcEffects), page);
    auto* effects_layout = new QVBoxLayout(effects);
    strike_ = new QCheckBox(AppText(sFcStrikethrough), effects);
    strike_->setObjectName(QStringLiteral("FontStrikeOut"));
    strike_->setChecked(f.style & kFontStrikeOut);
    effects_layout->addWidget(strike_);
    grid->addWidget(effects, 5, 0);
    auto* preview_box = new QGroupBox(AppText(sFcPreview), page);
    auto* preview_layout = new QVBoxLayout(preview_box);
    font_preview_ = new QLabel(QStringLiteral("AaBbCcYyZz"), preview_box);
    font_preview_->setObjectName(QStringLiteral("FontPreview"));
    font_preview_->setAlignment(Qt::AlignCenter);
    font_preview_->setMinimumHeight(60);
    font_preview_->setAutoFillBackground(true);
    preview_layout->addWidget(font_preview_);
    grid->addWidget(preview_box, 5, 1, 1, 2);
    grid->setRowStretch(6, 1);

    auto update = [this] { UpdateFontPreview(); };
    connect(font_name_, &QComboBox::currentTextChanged, this, update);
    connect(font_size_, &QComboBox::currentTextChanged, this, update);
    connect(font_style_, &QListWidget::currentRowChanged, this, update);
    connect(underline_, &QComboBox::currentIndexChanged, this, update);
    connect(strike_, &QCheckBox::toggled, this, update);
    font_color_->on_changed = update;
    UpdateFontPreview();
    return page;
  }

  // Shows the chosen font on a white background. The preview is capped at 72 points, and an
  // unreadable size shows as 11; neither limit affects what Changes reports.
  void UpdateFontPreview() {
    QFont font(font_name_->currentText());
    bool ok = false;
    int size = font_size_->currentText().toInt(&ok);
    font.setPointSize(ok && size > 0 ? std::min(size, 72) : 11);
    int row = font_style_->currentRow();
    font.setBold(row >= 2);
    font.setItalic(row == 1 || row == 3);
    font.setUnderline(underline_->currentIndex() == 1);
    font.setStrikeOut(strike_->isChecked());
    font_preview_->setFont(font);
    QPalette palette = font_preview_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText,
                     ToQColor(font_color_->color(), Qt::black));
    font_preview_->setPalette(palette);
  }

  QWidget* CreateBorderPage() {
    // The outline edges start from the focused cell's four sides. The inside edges start with no
    // line. Nothing counts as changed until it is touched.
    const BordersHandle& borders = *style_->borders();
    lines_[kEdgeLeft] = borders.sides[BorderSide::kLeft];
    lines_[kEdgeTop] = borders.sides[BorderSide::kTop];
    lines_[kEdgeRight] = borders.sides[BorderSide::kRight];
    lines_[kEdgeBottom] = borders.sides[BorderSide::kBottom];

    auto* page = new QWidget(tabs_);
    auto* row = new QHBoxLayout(page);
    auto* line_box = new QGroupBox(AppText(sFcLine), page);
    auto* line_layout = new QVBoxLayout(line_box);
    line_styles_ = new QListWidget(line_box);
    line_styles_->setObjectName(QStringLiteral("BorderLineStyles"));
    line_styles_->setIconSize(QSize(60, 12));
    for (BorderStyle style : kLineStyles) {
      auto* item =
          new QListWidgetItem(LineStyleIcon(style), QString(), line_styles_);
      item->setData(Qt::UserRole, static_cast<int>(style));
    }
    // Row 6 of kLineStyles is the thin line.
    line_styles_->setCurrentRow(6);  // thin
    line_styles_->setFixedWidth(100);
    line_layout->addWidget(Caption(sFcStyle, line_styles_));
    line_layout->addWidget(line_styles_, 1);
    line_color_ = new ColorButton(sColorAutomatic, Qt::black, line_box);
    line_color_->setObjectName(QStringLiteral("BorderLineColor"));
    line_layout->addWidget(Caption(sFcColor, line_color_));
    line_layout->addWidget(line_color_);
    row->addWidget(line_box);

    auto* right = new QVBoxLayout;
    auto* presets = new QGroupBox(AppText(sFcPresets), page);
    auto* presets_layout = new QHBoxLayout(presets);
    auto preset = [&](const char* name, ResourceId text,
                      std::function<void()> action, bool enabled) {
      auto* button = new QPushButton(AppText(text), presets);
      button->setObjectName(QString::fromLatin1(name));
      button->setEnabled(enabled);
      connect(button, &QPushButton::clicked, this, action);
      presets_layout->addWidget(button);
    };
    preset(
        "BorderPresetNone", sFcPresetNone,
        [this] {
          // None clears all six edges and marks each one touched, so inside lines are also removed
          // where the selection has them.
          for (int e = 0; e < kEdgeCount; ++e) SetEdge(Edge(e), BorderLine{});
        },
        true);
    preset(
        "BorderPresetOutline", sFcPresetOutline,
        [this] {
          // The outline takes the current style and colour on all four sides.
          for (Edge e : {kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom})
            SetEdge(e, CurrentLine());
        },
        true);
    preset(
        "BorderPresetInside", sFcPresetInside,
        [this] {
          if (inside_rows_) SetEdge(kEdgeInsideHorizontal, CurrentLine());
          if (inside_columns_) SetEdge(kEdgeInsideVertical, CurrentLine());
        },
        inside_rows_ || inside_columns_);
    right->addWidget(presets);

    auto* border_box = new QGroupBox(AppText(sFcPageBorder), page);
    auto* border_grid = new QGridLayout(border_box);
    preview_ =
        new BorderPreview(&lines_, inside_rows_, inside_columns_, border_box);
    // A click on the picture toggles an edge just as its button does.
    preview_->on_click = [this](Edge e) { ToggleEdge(e); };
    auto edge_button = [&](Edge edge, const char* name, ResourceId tip,
                           bool enabled) {
      auto* button = new QToolButton(border_box);
      button->setObjectName(QString::fromLatin1(name));
      button->setToolTip(AppText(tip));
      button->setEnabled(enabled);
      button->setCheckable(true);
      button->setIcon(EdgeIcon(edge));
      button->setIconSize(QSize(20, 20));
      connect(button, &QToolButton::clicked, this,
              [this, edge] { ToggleEdge(edge); });
      // Kept so that UpdateEdgeButtons can check each button; entries still null are skipped.
      edge_buttons_[edge] = button;
      return button;
    };
    auto* top_buttons = new QVBoxLayout;
    top_buttons->addWidget(
        edge_button(kEdgeTop, "BorderTop", sBorderTop, true));
    top_buttons->addWidget(edge_button(kEdgeInsideHorizontal,
                                       "BorderInsideHorizontal",
                                       sBorderInsideHorizontal, inside_rows_));
    top_buttons->addWidget(
        edge_button(kEdgeBottom, "BorderBottom", sBorderBottom, true));
    border_grid->addLayout(top_buttons, 0, 0);
    border_grid->addWidget(preview_, 0, 1);
    auto* bottom_buttons = new QHBoxLayout;
    bottom_buttons->addWidget(
        edge_button(kEdgeLeft, "BorderLeft", sBorderLeft, true));
    bottom_buttons->addWidget(
        edge_button(kEdgeInsideVertical, "BorderInsideVertical",
                    sBorderInsideVertical, inside_columns_));
    bottom_buttons->addWidget(
        edge_button(kEdgeRight, "BorderRight", sBorderRight, true));
    border_grid->addLayout(bottom_buttons, 1, 1);
    right->addWidget(border_box, 1);
    auto* hint = new QLabel(AppText(sFcBorderHint), page);
    hint->setWordWrap(true);
    right->addWidget(hint);
    row->addLayout(right, 1);
    UpdateEdgeButtons();
    return page;
  }

  QIcon EdgeIcon(Edge edge) const {
    // A dotted two-by-two grid with the edge in question drawn solid and two pixels wide.
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
    p.drawRect(2, 2, 15, 15);
    p.drawLine(10, 2, 10, 17);
    p.drawLine(2, 10, 17, 10);
    p.setPen(QPen(Qt::black, 2));
    switch (edge) {
      case kEdgeLeft:
        p.drawLine(2, 2, 2, 17);
        break;
      case kEdgeTop:
        p.drawLine(2, 2, 17, 2);
        break;
      case kEdgeRight:
        p.drawLine(17, 2, 17, 17);
        break;
      case kEdgeBottom:
        p.drawLine(2, 17, 17, 17);
        break;
      case kEdgeInsideHorizontal:
        p.drawLine(2, 10, 17, 10);
        break;
      case kEdgeInsideVertical:
        p.drawLine(10, 2, 10, 17);
        break;
      default:
        break;
    }
    return QIcon(pixmap);
  }

  BorderLine CurrentLine() const {
    // Without a selected row the thin style is used; "none" gives an empty line, whatever the
    // colour.
    QListWidgetItem* item = line_styles_->currentItem();
    auto style =
        static_cast<BorderStyle>(item ? item->data(Qt::UserRole).toInt()
                                      : static_cast<int>(BorderStyle::kThin));
    if (style == BorderStyle::kNone) return BorderLine{};
    return BorderLine{line_color_->color(), style};
  }

  // Every edge change goes through here, so edge_touched_, the buttons and the picture stay in
  // step.
  void SetEdge(Edge edge, const BorderLine& line) {
    lines_[edge] = line;
    edge_touched_[edge] = true;
    UpdateEdgeButtons();
    preview_->update();
  }

  // A click sets the edge to the chosen line, or takes away that very line.
  void ToggleEdge(Edge edge) {
    BorderLine line = CurrentLine();
    // Clicking an edge that already has exactly the current style and colour clears it. With thin
    // black chosen, a thin black left edge is removed, while a medium one is replaced.
    if (HasLine(lines_[edge]) && lines_[edge] == line) line = BorderLine{};
    SetEdge(edge, line);
  }

  void UpdateEdgeButtons() {
    for (int e = 0; e < kEdgeCount; ++e) {
      // A button is checked when its edge has a line.
      if (edge_buttons_[e]) edge_buttons_[e]->setChecked(HasLine(lines_[e]));
    }
  }

  QWidget* CreateFillPage() {
    const BrushHandle& b = *style_->brush();
    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    // The background's "none" state shows as white; the pattern's automatic state shows as black.
    background_ = new ColorButton(sColorNone, Qt::white, page);
    background_->setObjectName(QStringLiteral("FillBackgroundColor"));
    background_->SetColor(b.background_color);
    form->addRow(AppText(sFcBackgroundColor), background_);
    pattern_color_ = new ColorButton(sColorAutomatic, Qt::black, page);
    pattern_color_->setObjectName(QStringLiteral("FillPatternColor"));
    pattern_color_->SetColor(b.foreground_color);
    form->addRow(AppText(sFcPatternColor), pattern_color_);
    pattern_style_ = new QComboBox(page);
    pattern_style_->setObjectName(QStringLiteral("FillPatternStyle"));
    for (ResourceId id : kPatternNames) pattern_style_->addItem(AppText(id));
    // Styles past the list show as its last entry.
    pattern_style_->setCurrentIndex(std::min<int>(b.style, 17));
    form->addRow(AppText(sFcPatternStyle), pattern_style_);
    auto* sample_box = new QGroupBox(AppText(sFcSample), page);
    auto* sample_layout = new QVBoxLayout(sample_box);
    fill_sample_ = new QLabel(sample_box);
    fill_sample_->setObjectName(QStringLiteral("FillSample"));
    fill_sample_->setMinimumHeight(60);
    sample_layout->addWidget(fill_sample_);
    form->addRow(sample_box);
    auto update = [this] { UpdateFillSample(); };
    background_->on_changed = update;
    pattern_color_->on_changed = update;
    connect(pattern_style_, &QComboBox::currentIndexChanged, this, update);
    UpdateFillSample();
    return page;
  }

  void UpdateFillSample() {
    QPixmap pixmap(360, 56);
    pixmap.fill(ToQColor(background_->color(), Qt::white));
    int style = pattern_style_->currentIndex();
    // Row 0 shows the background colour alone. Other rows overlay the pattern colour with the
    // matching Qt brush from the table, indexed by row.
    if (style > 0) {
      // The closest of Qt's patterns; the grid paints the exact ones.
      static constexpr Qt::BrushStyle kQtPatterns[18] = {
          Qt::SolidPattern,  Qt::Dense2Pattern,    Qt::Dense4Pattern,
          Qt::Dense5Pattern, Qt::Dense6Pattern,    Qt::Dense7Pattern,
          Qt::HorPattern,    Qt::VerPattern,       Qt::FDiagPattern,
          Qt::BDiagPattern,  Qt::DiagCrossPattern, Qt::DiagCrossPattern,
          Qt::HorPattern,    Qt::VerPattern,       Qt::FDiagPattern,
          Qt::BDiagPattern,  Qt::CrossPattern,     Qt::DiagCrossPattern,
      };
      QPainter p(&pixmap);
      p.fillRect(pixmap.rect(),
                 QBrush(ToQColor(pattern_color_->color(), Qt::black),
                        kQtPatterns[style]));
    }
    fill_sample_->setPixmap(pixmap);
  }

  QWidget* CreateProtectionPage() {
    auto* page = new QWidget(tabs_);
    auto* column = new QVBoxLayout(page);
    locked_ = new QCheckBox(AppText(sFcLocked), page);
    locked_->setObjectName(QStringLiteral("ProtectionLocked"));
    locked_->setChecked(style_->flags & kStyleLocked);
    hidden_ = new QCheckBox(AppText(sFcHidden), page);
    hidden_->setObjectName(QStringLiteral("ProtectionHidden"));
    hidden_->setChecked(style_->flags & kStyleHidden);
    column->addWidget(locked_);
    column->addWidget(hidden_);
    auto* hint = new QLabel(AppText(sFcProtectionHint), page);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addStretch(1);
    return page;
  }

  MainWindow& window_;
  // The focused cell, which supplied the starting style.
  int32_t row_ = 0;
  int32_t column_ = 0;
  // The focused cell's style in the model; every page reads its starting values from it.
  const CellStyleHandle* style_ = nullptr;
  bool inside_rows_ = false;
  bool inside_columns_ = false;
  bool merged_ = false;
  QTabWidget* tabs_ = nullptr;
  NumberPage* number_ = nullptr;
  QComboBox* horz_ = nullptr;
  QComboBox* vert_ = nullptr;
  QSpinBox* indent_ = nullptr;
  int initial_indent_levels_ = 0;
  QCheckBox* wrap_ = nullptr;
  QCheckBox* shrink_ = nullptr;
  QCheckBox* merge_ = nullptr;
  QSpinBox* degrees_ = nullptr;
  QCheckBox* vertical_ = nullptr;
  QComboBox* font_name_ = nullptr;
  QListWidget* font_style_ = nullptr;
  QComboBox* font_size_ = nullptr;
  QComboBox* underline_ = nullptr;
  ColorButton* font_color_ = nullptr;
  QCheckBox* strike_ = nullptr;
  QLabel* font_preview_ = nullptr;
  // The edges as set in the dialog, shared with BorderPreview by pointer.
  std::array<BorderLine, kEdgeCount> lines_{};
  // Which edges the user has set; only these go into Changes.
  std::array<bool, kEdgeCount> edge_touched_{};
  std::array<QToolButton*, kEdgeCount> edge_buttons_{};
  QListWidget* line_styles_ = nullptr;
  ColorButton* line_color_ = nullptr;
  BorderPreview* preview_ = nullptr;
  ColorButton* background_ = nullptr;
  ColorButton* pattern_color_ = nullptr;
  QComboBox* pattern_style_ = nullptr;
  QLabel* fill_sample_ = nullptr;
  QCheckBox* locked_ = nullptr;
  QCheckBox* hidden_ = nullptr;
};

void ApplyToStyle(const StyleChanges& c, CellStyle& style,
                  const StyleTarget& target) {
  if (c.format_code) style.DataFormat().SetFormatCode(*c.format_code);
  if (c.align_horz) style.SetAlignHorz(*c.align_horz);
  if (c.align_vert) style.SetAlignVert(*c.align_vert);
  if (c.indent) style.SetAlignHorzIndent(*c.indent);
  if (c.rotation) style.SetRotation(*c.rotation);
  if (c.word_wrap) style.SetWordWrap(*c.word_wrap);
  if (c.shrink_to_fit) style.SetShrinkToFit(*c.shrink_to_fit);
  if (c.locked) style.SetLocked(*c.locked);
  if (c.hidden) style.SetHidden(*c.hidden);
  CellFont font = style.Font();
  if (c.font_name) font.SetName(*c.font_name);
  if (c.font_size) font.SetSize(*c.font_size);
  if (c.font_color) font.SetColor(*c.font_color);
  if (c.bold) font.SetStyleBit(kFontBold, *c.bold);
  if (c.italic) font.SetStyleBit(kFontItalic, *c.italic);
  if (c.underline) font.SetStyleBit(kFontUnderline, *c.underline);
  if (c.strike_out) font.SetStyleBit(kFontStrikeOut, *c.strike_out);
  CellFill brush = style.Brush();
  if (c.background_color) brush.SetBackgroundColor(*c.background_color);
  if (c.pattern_color) brush.SetForegroundColor(*c.pattern_color);
  if (c.pattern_style) brush.SetStyle(*c.pattern_style);
  // An edge of the area takes the outline; the others the inside lines.
  auto side = [&](BorderSide side, bool at_edge, Edge outline, Edge inside) {
    const std::optional<BorderLine>& line =
        at_edge ? c.borders[outline] : c.borders[inside];
    if (line) style.Borders(side).Assign(*line);
  };
  side(BorderSide::kLeft, target.AtLeft(), kEdgeLeft, kEdgeInsideVertical);
  side(BorderSide::kRight, target.AtRight(), kEdgeRight, kEdgeInsideVertical);
  side(BorderSide::kTop, target.AtTop(), kEdgeTop, kEdgeInsideHorizontal);
  side(BorderSide::kBottom, target.AtBottom(), kEdgeBottom,
       kEdgeInsideHorizontal);
}

void ApplyChanges(MainWindow& window, const StyleChanges& changes) {
  // One history action covers both the style and the merge changes.
  Workbook& book = window.workbook();
  Sheet* sheet = book.current_sheet();
  ActionScope action(&book, HistoryActionKind::kFormatCells);
  if (changes.HasStyleChange()) {
    ChangeSelectionStyleAt(window,
                           [&](CellStyle& style, const StyleTarget& target) {
                             ApplyToStyle(changes, style, target);
                           });
  }
  if (changes.merge) {
    // CheckAreasChangeable may throw before anything is merged; the caller's RunGuarded reports
    // it.
    std::vector<CellArea> areas = SelectedAreas(*sheet);
    CheckAreasChangeable(*sheet, areas);
    // The lock spans all areas, so the workbook is updated once for the whole loop.
    UpdateLock<Workbook> lock(&book);
    for (const CellArea& area : areas) {
      // Checking merges each selected area; unchecking removes the merged areas found in each one.
      if (*changes.merge) {
        sheet->merged_areas().Add(area);
      } else {
        sheet->merged_areas().DeleteItemsInArea(area);
      }
    }
  }
}

}  // namespace

// Commits any edit in progress first, so the dialog sees the cell's new value; a failed commit
// cancels the command. Nothing changed after OK means no history action. Errors while applying are
// reported, and the grid is refreshed either way.
void ShowFormatCellsDialog(MainWindow* window, FormatCellsPage page) {
  if (window == nullptr) return;
  GridView* grid = window->grid();
  if (grid->IsEditing() && !grid->CommitEditing()) return;
  if (window->workbook().current_sheet() == nullptr) return;
  FormatCellsDialog dialog(*window, page);
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return;
  StyleChanges changes = dialog.Changes();
  if (changes.Empty()) return;
  RunGuarded([&] { ApplyChanges(*window, changes); });
  grid->Refresh();
}

}  // namespace numira
