/*
 * Builds the Home ribbon tab and runs its commands: clipboard, font, alignment, cells, editing and
 * window groups. Each action or gallery click hands its command to Run, so every command passes
 * through the window's RunCommand. Build must run once after construction: it creates the groups
 * in ribbon order, then connects selection and clipboard changes to UpdateState. UpdateState
 * copies the focused cell's style into the checkable actions and combos, setting updating_ while
 * it runs so combo activations are ignored. Style edits go through ChangeSelectionStyle;
 * structural edits open an ActionScope and an UpdateLock on the workbook. fill_color_ and
 * font_color_ remember the colours the two split buttons apply.
 */
#include "app/home_tab.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <array>

#include "app/app_texts.h"
#include "app/clipboard.h"
#include "app/dialogs.h"
#include "app/format_cells_dialog.h"
#include "app/grid_view.h"
#include "app/home_icons.h"
#include "app/home_texts.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "app/style_commands.h"
#include "model/cell_block.h"
#include "model/cell_style.h"
#include "model/column_width.h"
#include "model/formula_link.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"

namespace numira {

namespace {

// Ascending ladder that fills the size combo and drives NextFontSize. It must stay sorted:
// NextFontSize scans it upward when growing and downward when shrinking.
constexpr int kFontSizes[] = {8,  9,  10, 11, 12, 14, 16, 18,
                              20, 22, 24, 26, 28, 36, 48, 72};
// Upper bound for any font size. The size combo rejects values above it, SetFontSize clamps to it,
// and NextFontSize never steps past it.
constexpr int kMaxFontSize = 409;
// Zoom bounds in percent. SetZoom clamps every request into this range.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;
// Zoom buttons move by this step, and StepZoom snaps the result onto its multiples.
constexpr int kZoomStep = 10;

// A gallery entry: the caption, which is also passed as the item's key, and the colour produced by
// RgbColor.
struct NamedColor {
  const char16_t* name;
  uint32_t color;
};
// Theme colours fill the first gallery section. MakeColorMenu appends them to its index list in
// this order, so a gallery index below this table's size picks from here.
const NamedColor kThemeColors[] = {
    {u"Bianco", RgbColor(0xFF, 0xFF, 0xFF)},
    {u"Nero", RgbColor(0x00, 0x00, 0x00)},
    {u"Grigio chiaro", RgbColor(0xE7, 0xE6, 0xE6)},
    {u"Blu-grigio", RgbColor(0x44, 0x54, 0x6A)},
    {u"Blu", RgbColor(0x44, 0x72, 0xC4)},
    {u"Arancione", RgbColor(0xED, 0x7D, 0x31)},
    {u"Grigio", RgbColor(0xA5, 0xA5, 0xA5)},
    {u"Oro", RgbColor(0xFF, 0xC0, 0x00)},
    {u"Blu chiaro", RgbColor(0x5B, 0x9B, 0xD5)},
    {u"Verde", RgbColor(0x70, 0xAD, 0x47)},
};
// Standard colours fill the second gallery section. Their indices follow the theme colours in the
// index list MakeColorMenu builds.
const NamedColor kStandardColors[] = {
    {u"Rosso scuro", RgbColor(0xC0, 0x00, 0x00)},
    {u"Rosso", RgbColor(0xFF, 0x00, 0x00)},
    {u"Arancione", RgbColor(0xFF, 0xC0, 0x00)},
    {u"Giallo", RgbColor(0xFF, 0xFF, 0x00)},
    {u"Verde chiaro", RgbColor(0x92, 0xD0, 0x50)},
    {u"Verde", RgbColor(0x00, 0xB0, 0x50)},
    {u"Azzurro", RgbColor(0x00, 0xB0, 0xF0)},
    {u"Blu", RgbColor(0x00, 0x70, 0xC0)},
    {u"Blu scuro", RgbColor(0x00, 0x20, 0x60)},
    {u"Viola", RgbColor(0x70, 0x30, 0xA0)},
};

// A 16-pixel, icon-only, auto-raised button bound to the action. Its checked state, enabled state
// and clicks all follow the action, so UpdateState can drive the button through the action alone.
QToolButton* IconButton(QAction* action, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(16, 16));
  button->setAutoRaise(true);
  return button;
}

// A menu button whose face repeats the last choice.
QToolButton* SplitButton(QAction* action, QMenu* menu, QWidget* parent) {
  // Clicking the face triggers the action; the arrow opens the menu.
  QToolButton* button = IconButton(action, parent);
  button->setMenu(menu);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  return button;
}

// Shows a value in a combo without disturbing it: not while the user types
// there, and without signals (the edit's own signals included).
void ShowComboText(QComboBox* combo, const QString& text) {
  // The focus check stops UpdateState from overwriting what the user is typing. The equality check
  // skips a needless reset.
  if (combo->hasFocus() || combo->currentText() == text) return;
  QSignalBlocker block(combo);
  // The editable combo's line edit is a separate object, so blocking only the combo would still
  // let its text signals through.
  QSignalBlocker block_edit(combo->lineEdit());
  combo->setEditText(text);
}

// True when the area spans every row, that is, when whole columns are selected.
bool WholeColumns(const CellArea& area) {
  return area.top == 0 && area.bottom == kMaxRow;
}
// True when the area spans every column, that is, when whole rows are selected.
bool WholeRows(const CellArea& area) {
  return area.left == 0 && area.right == kMaxColumn;
}

// Border lines in the default colour used by ApplyBorders: thin for most presets, medium for the
// thick ones, double for the double bottoms.
constexpr BorderLine kThin{kDefaultColor, BorderStyle::kThin};
constexpr BorderLine kMedium{kDefaultColor, BorderStyle::kMedium};
constexpr BorderLine kDouble{kDefaultColor, BorderStyle::kDouble};

// A dialog with one labelled field and OK / Cancel; true when accepted.
bool RunFieldDialog(QWidget* parent, const QString& title,
                    const QString& prompt, QWidget* field) {
  // The dialog lives on the stack. The caller's field is reparented into it only while it is
  // shown.
  QDialog dialog(parent);
  dialog.setWindowTitle(title);
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(new QLabel(prompt, &dialog));
  // Reparenting puts the field under the dialog's layout. The caller still holds it through its
  // own owner.
  field->setParent(&dialog);
  column->addWidget(field);
  QDialogButtonBox* buttons = OkCancelButtons(&dialog);
  column->addWidget(buttons);
  field->setFocus();
  bool accepted = Dialogs().ExecDialog(&dialog) == QDialog::Accepted;
  // Detaching the field before the dialog is destroyed stops Qt from deleting it with the dialog.
  // The caller's unique_ptr stays the only owner and can still read the field's value after this
  // returns.
  field->setParent(nullptr);
  return accepted;
}

}  // namespace

// Steps a font size along kFontSizes. Growing: 11 becomes 12, 7 becomes 8, and 72 or more goes to
// the next multiple of ten, capped at kMaxFontSize. Shrinking: sizes above 72 drop to the multiple
// of ten below but not under 72, sizes inside the ladder drop to the entry below, and sizes at or
// below 8 drop by one, never under 1.
int HomeCommands::NextFontSize(int size, bool grow) {
  if (grow) {
    // Returns the first entry larger than size, for example 13 becomes 14.
    for (int s : kFontSizes) {
      if (s > size) return s;
    }
    // Past the ladder: 72 becomes 80, 100 becomes 110, and 405 gives 410, which the cap turns into
    // 409. At 409 the result stays 409.
    return std::min(kMaxFontSize, (size / 10 + 1) * 10);
  }
  // Above the largest entry: 100 becomes 90, 85 becomes 80, and 75 gives 70, which is raised to
  // 72.
  if (size > kFontSizes[std::size(kFontSizes) - 1]) {
    return std::max(kFontSizes[std::size(kFontSizes) - 1],
                    (size - 1) / 10 * 10);
  }
  // Scans from the largest entry down, so 13 gives 12 and 12 gives 11.
  for (int i = static_cast<int>(std::size(kFontSizes)) - 1; i >= 0; --i) {
    if (kFontSizes[i] < size) return kFontSizes[i];
  }
  // Below the smallest entry the size falls by one: 8 gives 7, and 1 stays 1.
  return std::max(1, size - 1);
}

// Parented to the window, so Qt deletes it with the window. The clipboard is owned here. The two
// colours are what the fill and font-colour faces apply before the user picks anything.
HomeCommands::HomeCommands(MainWindow* window)
    : QObject(window),
      window_(window),
      clipboard_(std::make_unique<CellClipboard>()),
      fill_color_(RgbColor(0xFF, 0xFF, 0x00)),
      font_color_(RgbColor(0xFF, 0x00, 0x00)) {}

HomeCommands::~HomeCommands() = default;

// Can be null. Most commands return early when it is.
Sheet* HomeCommands::sheet() const {
  return window_->workbook().current_sheet();
}

// Every action, menu entry and gallery click sends its command through the window's RunCommand
// here, not by calling it directly.
void HomeCommands::Run(const std::function<void()>& command) {
  window_->RunCommand(command);
}

// Sets the window's modified flag directly. It is called after changes such as renaming, hiding
// sheets, freezing panes, paste special and default-size edits.
void HomeCommands::MarkModified() { window_->modified_ = true; }

// Creates a window-owned action with an icon. The hint serves as both tooltip and status tip, and
// triggering runs the command through Run. Adding the action to the window makes its shortcut work
// anywhere in the window, even when no button shows it.
QAction* HomeCommands::MakeAction(const char* name, ResourceId caption,
                                  ResourceId hint, HomeIconId icon,
                                  std::function<void()> command) {
  auto* action = new QAction(MakeHomeIcon(icon), AppText(caption), window_);
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(AppText(hint));
  action->setStatusTip(AppText(hint));
  connect(action, &QAction::triggered, this, [this, command] { Run(command); });
  window_->addAction(action);
  return action;
}

// Like MakeAction, but the menu owns the action and it has no icon. It is not added to the window,
// so its shortcut only works once a caller adds it there, as done for paste special, insert and
// delete cells, and the find commands.
QAction* HomeCommands::MakeMenuAction(QMenu* menu, const char* name,
                                      ResourceId caption, ResourceId hint,
                                      std::function<void()> command) {
  QAction* action = menu->addAction(AppText(caption));
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(AppText(hint));
  action->setStatusTip(AppText(hint));
  connect(action, &QAction::triggered, this, [this, command] { Run(command); });
  return action;
}

// The call order sets the order of groups on the tab. Every action member must exist before
// UpdateState runs.
void HomeCommands::Build() {
  BuildClipboardGroup();
  BuildFontGroup();
  BuildAlignmentGroup();
  BuildCellsGroup();
  BuildEditingGroup();
  BuildWindowGroup();
  // The checks and combos follow the focused cell whenever the selection moves.
  connect(window_->grid(), &GridView::SelectionChanged, this,
          [this] { UpdateState(); });
  // Paste's enabled state follows the system clipboard.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
          [this] { UpdateState(); });
  // Sets the initial checks, combo texts and paste state.
  UpdateState();
}

// --- Groups ----------------------------------------------------------------

void HomeCommands::BuildClipboardGroup() {
  RibbonGroup* group = window_->HomeTab()->AddGroup(AppText(sGroupClipboard));
  // Kept as a member because UpdateState enables it from CanPaste.
  paste_ = MakeAction("ActionPaste", sPaste, sPasteHint, HomeIconId::kPaste,
                      [this] { Paste(); });
  paste_->setShortcut(QKeySequence::Paste);
  QAction* cut = MakeAction("ActionCut", sCut, sCutHint, HomeIconId::kCut,
                            [this] { Cut(); });
  cut->setShortcut(QKeySequence::Cut);
  QAction* copy = MakeAction("ActionCopy", sCopy, sCopyHint, HomeIconId::kCopy,
                             [this] { Copy(); });
  copy->setShortcut(QKeySequence::Copy);
  QToolButton* paste_button = group->AddLargeButton(paste_);
  // The paste menu repeats paste itself first, then paste special.
  auto* paste_menu = new QMenu(window_);
  paste_menu->setObjectName(QStringLiteral("MenuIncolla"));
  paste_menu->addAction(paste_);
  QAction* paste_special =
      MakeMenuAction(paste_menu, "ActionPasteSpecial", sPasteSpecialCommand,
                     sPasteSpecialCommand, [this] { AskPasteSpecial(); });
  // Ctrl+Alt+V opens paste special. The next line adds the action to the window, because menu
  // actions are not added there otherwise.
  paste_special->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
  window_->addAction(paste_special);
  // The large paste button becomes a split button: the face pastes and the arrow opens this menu.
  paste_button->setMenu(paste_menu);
  paste_button->setPopupMode(QToolButton::MenuButtonPopup);
  group->AddSmallButton(cut);
  group->AddSmallButton(copy);
}

// Builds a colour drop-down for fill when fill is true, otherwise for font colour. The first entry
// applies kDefaultColor, which means no fill or the automatic colour. Next comes a gallery of
// theme then standard colours, then a colour dialog. Every choice goes through SetFillColor or
// SetFontColor, which also update the remembered colour and the face icon.
QMenu* HomeCommands::MakeColorMenu(const char* name, bool fill) {
  auto* menu = new QMenu(window_);
  menu->setObjectName(QString::fromLatin1(name));
  auto apply = [this, fill](uint32_t color) {
    if (fill) {
      SetFillColor(color);
    } else {
      SetFontColor(color);
    }
  };
  if (fill) {
    MakeMenuAction(menu, "ActionNoFill", sNoFill, sNoFill,
                   [apply] { apply(kDefaultColor); });
  } else {
    MakeMenuAction(menu, "ActionAutomaticFontColor", sAutomaticColor,
                   sAutomaticColor, [apply] { apply(kDefaultColor); });
  }
  // Created without a parent and reparented to the menu below, so the menu owns it.
  auto* gallery = new RibbonGallery(RibbonGallery::Style::kMenu);
  gallery->setObjectName(QString::fromLatin1(name) + QStringLiteral("Gallery"));
  // Filled in the same order as the gallery items, so a clicked index maps straight to its colour.
  std::vector<uint32_t> colors;
  gallery->AddGroup(AppText(sThemeColors));
  for (const NamedColor& c : kThemeColors) {
    gallery->AddItem(ToQString(c.name), ToQString(c.name))
        ->setIcon(MakeSwatchIcon(c.color));
    colors.push_back(c.color);
  }
  gallery->AddGroup(AppText(sStandardColors));
  for (const NamedColor& c : kStandardColors) {
    gallery->AddItem(ToQString(c.name), ToQString(c.name))
        ->setIcon(MakeSwatchIcon(c.color));
    colors.push_back(c.color);
  }
  // The captured colors copy is indexed by the clicked item's position. It must stay in step with
  // the AddItem calls above.
  connect(gallery, &RibbonGallery::ItemClicked, this,
          [this, apply, colors](int index) {
            uint32_t color = colors[index];
            // Gallery clicks bypass MakeMenuAction, so they are passed to Run here like the other
            // commands.
            Run([apply, color] { apply(color); });
          });
  auto* gallery_action = new QWidgetAction(menu);
  gallery->setParent(menu);
  gallery_action->setDefaultWidget(gallery);
  menu->addAction(gallery_action);
  MakeMenuAction(
      menu, fill ? "ActionMoreFillColors" : "ActionMoreFontColors", sMoreColors,
      sMoreColors, [this, apply, fill] {
        // The dialog starts from the colour the face currently applies. A default colour leaves
        // the dialog at its own starting colour.
        uint32_t current = fill ? fill_color_ : font_color_;
        QColorDialog dialog(window_);
        if (current != kDefaultColor) {
          // Colours are stored with red in the low byte, green in the next and blue in the third,
          // so they are unpacked in that order.
          dialog.setCurrentColor(QColor(current & 0xFF, (current >> 8) & 0xFF,
                                        (current >> 16) & 0xFF));
        }
        // Cancelling changes nothing, the remembered colour included.
        if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return;
        QColor chosen = dialog.currentColor();
        apply(RgbColor(chosen.red(), chosen.green(), chosen.blue()));
      });
  return menu;
}

// Lays out two rows in a grid panel. The first holds the name and size combos plus grow and
// shrink. The second holds the style toggles and the borders, fill and font-colour split buttons.
// The stretch on row 2 keeps both rows at the top.
void HomeCommands::BuildFontGroup() {
  RibbonGroup* group = window_->HomeTab()->AddGroup(AppText(sGroupFont));
  auto* panel = new QWidget(group);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 2, 0, 0);
  grid->setSpacing(1);

  font_name_ = new QFontComboBox(panel);
  font_name_->setObjectName(QStringLiteral("FontNameCombo"));
  font_name_->setToolTip(AppText(sFontName));
  font_name_->setEditable(true);
  font_name_->setFixedWidth(150);
  // textActivated fires when a name is picked or Enter is pressed. It is ignored while UpdateState
  // runs, and empty names run nothing.
  connect(font_name_, &QComboBox::textActivated, this,
          [this](const QString& name) {
            if (updating_ || name.trimmed().isEmpty()) return;
            Run([this, name] { SetFontName(name.trimmed()); });
          });
  font_size_ = new QComboBox(panel);
  font_size_->setObjectName(QStringLiteral("FontSizeCombo"));
  font_size_->setToolTip(AppText(sFontSize));
  font_size_->setEditable(true);
  font_size_->setFixedWidth(56);
  for (int size : kFontSizes) font_size_->addItem(QString::number(size));
  // Accepts only whole numbers from 1 to kMaxFontSize. Anything else runs no command and calls
  // UpdateState instead.
  connect(font_size_, &QComboBox::textActivated, this,
          [this](const QString& text) {
            if (updating_) return;
            bool ok = false;
            int size = text.trimmed().toInt(&ok);
            if (!ok || size < 1 || size > kMaxFontSize) {
              UpdateState();
              return;
            }
            Run([this, size] { SetFontSize(size); });
          });
  // Grow and shrink step every selected cell from its own size through NextFontSize.
  QAction* grow =
      MakeAction("ActionGrowFont", sIncreaseFontSize, sIncreaseFontSize,
                 HomeIconId::kGrowFont, [this] { StepFontSize(true); });
  QAction* shrink =
      MakeAction("ActionShrinkFont", sDecreaseFontSize, sDecreaseFontSize,
                 HomeIconId::kShrinkFont, [this] { StepFontSize(false); });
  auto* first = new QHBoxLayout;
  first->setSpacing(1);
  first->addWidget(font_name_);
  first->addWidget(font_size_);
  first->addWidget(IconButton(grow, panel));
  first->addWidget(IconButton(shrink, panel));
  first->addStretch(1);
  grid->addLayout(first, 0, 0);

  // Makes a checkable action that toggles one font style bit. Its checked state is overwritten by
  // UpdateState from the focused cell, not kept by the click.
  auto toggle = [this](const char* name, ResourceId caption, ResourceId hint,
                       HomeIconId icon, uint8_t bit) {
    QAction* action = MakeAction(name, caption, hint, icon,
                                 [this, bit] { ToggleFontStyle(bit); });
    action->setCheckable(true);
    return action;
  };
  bold_ = toggle("ActionBold", sBold, sBoldHint, HomeIconId::kBold, kFontBold);
  bold_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  italic_ = toggle("ActionItalic", sItalic, sItalicHint, HomeIconId::kItalic,
                   kFontItalic);
  italic_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  underline_ = toggle("ActionUnderline", sUnderline, sUnderlineHint,
                      HomeIconId::kUnderline, kFontUnderline);
  underline_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  // Strike-out gets no shortcut, unlike the other three toggles.
  strike_out_ = toggle("ActionStrikeOut", sStrikeOut, sStrikeOutHint,
                       HomeIconId::kStrikeOut, kFontStrikeOut);

  // Borders: the menu lists every preset; the button repeats the last one.
  auto* borders_menu = new QMenu(window_);
  borders_menu->setObjectName(QStringLiteral("MenuBorders"));
  // Shared between the face action and every menu entry. It starts at the bottom preset, so the
  // face applies a bottom border until a menu choice replaces it.
  auto last_border = std::make_shared<BorderPreset>(BorderPreset::kBottom);
  QAction* borders =
      MakeAction("ActionBorders", sBorders, sBorders, HomeIconId::kBorders,
                 [this, last_border] { ApplyBorders(*last_border); });
  struct BorderEntry {
    const char* name;
    ResourceId caption;
    BorderPreset preset;
  };
  static const BorderEntry kBorderEntries[] = {
      {"ActionBorderBottom", sBottomBorder, BorderPreset::kBottom},
      {"ActionBorderTop", sTopBorder, BorderPreset::kTop},
      {"ActionBorderLeft", sLeftBorder, BorderPreset::kLeft},
      {"ActionBorderRight", sRightBorder, BorderPreset::kRight},
      {"ActionBorderNone", sNoBorder, BorderPreset::kNone},
      {"ActionBorderAll", sAllBorders, BorderPreset::kAll},
      {"ActionBorderOutside", sOutsideBorders, BorderPreset::kOutside},
      {"ActionBorderThickBox", sThickBoxBorder, BorderPreset::kThickBox},
      {"ActionBorderBottomDouble", sBottomDoubleBorder,
       BorderPreset::kBottomDouble},
      {"ActionBorderThickBottom", sThickBottomBorder,
       BorderPreset::kThickBottom},
      {"ActionBorderTopAndBottom", sTopAndBottomBorder,
       BorderPreset::kTopAndBottom},
      {"ActionBorderTopAndThickBottom", sTopAndThickBottomBorder,
       BorderPreset::kTopAndThickBottom},
      {"ActionBorderTopAndDoubleBottom", sTopAndDoubleBottomBorder,
       BorderPreset::kTopAndDoubleBottom},
  };
  // Each preset entry has two connections: one applies the preset through Run, the other records
  // it in last_border for the face.
  for (const BorderEntry& entry : kBorderEntries) {
    BorderPreset preset = entry.preset;
    QAction* action =
        MakeMenuAction(borders_menu, entry.name, entry.caption, entry.caption,
                       [this, preset] { ApplyBorders(preset); });
    connect(action, &QAction::triggered, this,
            [last_border, preset] { *last_border = preset; });
  }
  borders_menu->addSeparator();
  // Opens the format cells dialog on its border page for the full border options.
  MakeMenuAction(
      borders_menu, "ActionBorderMore", sMoreBorders, sMoreBorders,
      [this] { ShowFormatCellsDialog(window_, FormatCellsPage::kBorder); });

  // The fill face applies the remembered fill colour. The next line draws that colour into its
  // icon.
  fill_ =
      MakeAction("ActionFillColor", sFillColor, sFillColorHint,
                 HomeIconId::kFillColor, [this] { SetFillColor(fill_color_); });
  fill_->setIcon(MakeColorIcon(HomeIconId::kFillColor, fill_color_));
  // Same arrangement for the font colour face.
  font_color_action_ =
      MakeAction("ActionFontColor", sFontColor, sFontColorHint,
                 HomeIconId::kFontColor, [this] { SetFontColor(font_color_); });
  font_color_action_->setIcon(
      MakeColorIcon(HomeIconId::kFontColor, font_color_));

  auto* second = new QHBoxLayout;
  second->setSpacing(1);
  // Icon-only buttons for the four style toggles.
  for (QAction* action : {bold_, italic_, underline_, strike_out_}) {
    second->addWidget(IconButton(action, panel));
  }
  second->addWidget(SplitButton(borders, borders_menu, panel));
  // The colour menus are built here; each split button applies its remembered colour from the
  // face.
  second->addWidget(
      SplitButton(fill_, MakeColorMenu("MenuFillColor", true), panel));
  second->addWidget(SplitButton(font_color_action_,
                                MakeColorMenu("MenuFontColor", false), panel));
  second->addStretch(1);
  grid->addLayout(second, 1, 0);
  grid->setRowStretch(2, 1);
  group->AddWidget(panel);
}

// The alignment and wrap actions are checkable, and UpdateState sets their checks from the focused
// cell. The indent and merge actions are plain.
void HomeCommands::BuildAlignmentGroup() {
  RibbonGroup* group = window_->HomeTab()->AddGroup(AppText(sGroupAlignment));
  // A checkable action whose hint is its caption.
  auto checkable = [this](const char* name, ResourceId caption, HomeIconId icon,
                          std::function<void()> command) {
    QAction* action = MakeAction(name, caption, caption, icon, command);
    action->setCheckable(true);
    return action;
  };
  align_top_ = checkable("ActionAlignTop", sAlignTop, HomeIconId::kAlignTop,
                         [this] { SetVerticalAlignment(VertAlign::kTop); });
  align_middle_ =
      checkable("ActionAlignMiddle", sAlignMiddle, HomeIconId::kAlignMiddle,
                [this] { SetVerticalAlignment(VertAlign::kCenter); });
  align_bottom_ =
      checkable("ActionAlignBottom", sAlignBottom, HomeIconId::kAlignBottom,
                [this] { SetVerticalAlignment(VertAlign::kBottom); });
  // Picking the focused cell's current horizontal alignment again returns to general alignment.
  align_left_ = checkable("ActionAlignLeft", sAlignLeft, HomeIconId::kAlignLeft,
                          [this] { SetHorizontalAlignment(HorzAlign::kLeft); });
  align_center_ =
      checkable("ActionAlignCenter", sAlignCenter, HomeIconId::kAlignCenter,
                [this] { SetHorizontalAlignment(HorzAlign::kCenter); });
  align_right_ =
      checkable("ActionAlignRight", sAlignRight, HomeIconId::kAlignRight,
                [this] { SetHorizontalAlignment(HorzAlign::kRight); });
  // Indent moves by one level down or up.
  QAction* less =
      MakeAction("ActionDecreaseIndent", sDecreaseIndent, sDecreaseIndent,
                 HomeIconId::kDecreaseIndent, [this] { StepIndent(-1); });
  QAction* more =
      MakeAction("ActionIncreaseIndent", sIncreaseIndent, sIncreaseIndent,
                 HomeIconId::kIncreaseIndent, [this] { StepIndent(1); });
  wrap_ = checkable("ActionWrapText", sWrapText, HomeIconId::kWrapText,
                    [this] { ToggleWrapText(); });
  // Wrap text shows its own tooltip instead of repeating the caption.
  wrap_->setToolTip(AppText(sWrapTextHint));

  auto* merge_menu = new QMenu(window_);
  merge_menu->setObjectName(QStringLiteral("MenuUnisciCelle"));
  // Kept as a member as well as being added to the merge menu.
  merge_and_center_ = MakeMenuAction(
      merge_menu, "ActionMergeAndCenter", sMergeAndCenter, sMergeAndCenter,
      [this] { Merge(MergeKind::kMergeAndCenter); });
  MakeMenuAction(merge_menu, "ActionMergeAcross", sMergeAcross, sMergeAcross,
                 [this] { Merge(MergeKind::kMergeAcross); });
  MakeMenuAction(merge_menu, "ActionMergeCells", sMergeCells, sMergeCells,
                 [this] { Merge(MergeKind::kMergeCells); });
  MakeMenuAction(merge_menu, "ActionUnmergeCells", sUnmergeCells, sUnmergeCells,
                 [this] { Unmerge(); });
  // The button merges and centres, or splits a merged focused cell again.
  QAction* merge = MakeAction(
      "ActionMergeMenu", sMergeMenu, sMergeAndCenter, HomeIconId::kMerge,
      [this] {
        // When the focused cell lies in a merged area, the whole selection is unmerged. Otherwise
        // the selection is merged and centred.
        Sheet* sheet = this->sheet();
        const auto& s = sheet->selection();
        if (sheet->merged_areas().FindCell(s.focused_row, s.focused_column)) {
          Unmerge();
        } else {
          Merge(MergeKind::kMergeAndCenter);
        }
      });

  for (QAction* action : {align_top_, align_middle_, align_bottom_, align_left_,
                          align_center_, align_right_, less, more}) {
    // The alignment and indent buttons show only icons; wrap and merge keep their text.
    group->AddSmallButton(action)->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  group->AddSmallButton(wrap_);
  // The merge button becomes a split button: the face runs the toggle above, and the arrow opens
  // the merge menu.
  QToolButton* merge_button = group->AddSmallButton(merge);
  merge_button->setMenu(merge_menu);
  merge_button->setPopupMode(QToolButton::MenuButtonPopup);
}

// Builds the Format, Insert and Delete menu buttons. Format holds cell size, visibility, sheet
// organisation and protection entries. Insert and delete hold cells, rows, columns and sheet. Only
// the insert cells and delete cells entries have shortcuts.
void HomeCommands::BuildCellsGroup() {
  RibbonGroup* group = window_->HomeTab()->AddGroup(AppText(sGroupCells));
  auto* menu = new QMenu(window_);
  menu->setObjectName(QStringLiteral("MenuFormato"));
  menu->addSection(AppText(sCellSize));
  // The boolean picks columns when true and rows when false, here and in the other size and
  // visibility entries.
  MakeMenuAction(menu, "ActionRowHeight", sRowHeight, sRowHeight,
                 [this] { AskItemSize(false); });
  MakeMenuAction(menu, "ActionAutoFitRowHeight", sAutoFitRowHeight,
                 sAutoFitRowHeight, [this] { AutoFit(false); });
  MakeMenuAction(menu, "ActionColumnWidth", sColumnWidth, sColumnWidth,
                 [this] { AskItemSize(true); });
  MakeMenuAction(menu, "ActionAutoFitColumnWidth", sAutoFitColumnWidth,
                 sAutoFitColumnWidth, [this] { AutoFit(true); });
  MakeMenuAction(menu, "ActionDefaultWidth", sDefaultWidth, sDefaultWidth,
                 [this] { AskDefaultWidth(); });
  menu->addSection(AppText(sVisibility));
  QMenu* hide = menu->addMenu(AppText(sHideAndUnhide));
  hide->setObjectName(QStringLiteral("MenuNascondiScopri"));
  // SetItemsVisible takes columns first and visible second.
  MakeMenuAction(hide, "ActionHideRows", sHideRows, sHideRows,
                 [this] { SetItemsVisible(false, false); });
  MakeMenuAction(hide, "ActionHideColumns", sHideColumns, sHideColumns,
                 [this] { SetItemsVisible(true, false); });
  MakeMenuAction(hide, "ActionHideSheet", sHideSheet, sHideSheet,
                 [this] { HideSheet(); });
  hide->addSeparator();
  MakeMenuAction(hide, "ActionUnhideRows", sUnhideRows, sUnhideRows,
                 [this] { SetItemsVisible(false, true); });
  MakeMenuAction(hide, "ActionUnhideColumns", sUnhideColumns, sUnhideColumns,
                 [this] { SetItemsVisible(true, true); });
  MakeMenuAction(hide, "ActionUnhideSheet", sUnhideSheet, sUnhideSheet,
                 [this] { AskUnhideSheet(); });
  menu->addSection(AppText(sOrganizeSheets));
  MakeMenuAction(menu, "ActionRenameSheet", sRenameSheet, sRenameSheet,
                 [this] { AskRenameSheet(); });
  MakeMenuAction(menu, "ActionCopySheet", sCopySheet, sCopySheet,
                 [this] { CopySheet(); });
  menu->addSection(AppText(sProtection));
  // The protection section opens the format cells dialog on its number page.
  MakeMenuAction(menu, "ActionFormatCells", sFormatCells, sFormatCells, [this] {
    ShowFormatCellsDialog(window_, FormatCellsPage::kNumber);
  });
  group->AddLargeMenuButton(AppText(sFormatMenu),
                            MakeHomeIcon(HomeIconId::kFormat), menu);

  // Insert and delete, with their keys (Ctrl++ and Ctrl+-) active anywhere
  // in the window.
  auto* insert = new QMenu(window_);
  insert->setObjectName(QStringLiteral("MenuInserisci"));
  QAction* insert_cells =
      MakeMenuAction(insert, "ActionInsertCells", sInsertCells, sInsertCells,
                     [this] { InsertOrDeleteCells(false); });
  // Ctrl+Plus, with or without Shift, and Ctrl+Shift+Equal all insert cells.
  insert_cells->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Plus),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)});
  window_->addAction(insert_cells);
  MakeMenuAction(insert, "ActionInsertSheetRows", sInsertSheetRows,
                 sInsertSheetRows,
                 [this] { InsertOrDeleteLines(false, false); });
  MakeMenuAction(insert, "ActionInsertSheetColumns", sInsertSheetColumns,
                 sInsertSheetColumns,
                 [this] { InsertOrDeleteLines(true, false); });
  MakeMenuAction(insert, "ActionInsertSheet", sInsertSheet, sInsertSheet,
                 [this] { InsertSheet(); });
  auto* remove = new QMenu(window_);
  remove->setObjectName(QStringLiteral("MenuElimina"));
  QAction* delete_cells =
      MakeMenuAction(remove, "ActionDeleteCells", sDeleteCells, sDeleteCells,
                     [this] { InsertOrDeleteCells(true); });
  delete_cells->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  window_->addAction(delete_cells);
  MakeMenuAction(remove, "ActionDeleteSheetRows", sDeleteSheetRows,
                 sDeleteSheetRows,
                 [this] { InsertOrDeleteLines(false, true); });
  MakeMenuAction(remove, "ActionDeleteSheetColumns", sDeleteSheetColumns,
                 sDeleteSheetColumns,
                 [this] { InsertOrDeleteLines(true, true); });
  MakeMenuAction(remove, "ActionDeleteSheet", sDeleteSheet, sDeleteSheet,
                 [this] { DeleteSheet(); });
  group->AddLargeMenuButton(AppText(sInsertMenu),
                            MakeHomeIcon(HomeIconId::kFormat), insert);
  group->AddLargeMenuButton(AppText(sDeleteMenu),
                            MakeHomeIcon(HomeIconId::kClear), remove);
}

// Builds three menu buttons. Clear runs Clear with different flag sets. Sort runs ascending,
// descending or custom sorts. Find holds find, replace and go-to, each with a window-wide
// shortcut.
void HomeCommands::BuildEditingGroup() {
  RibbonGroup* group = window_->HomeTab()->AddGroup(AppText(sGroupEditing));
  auto* menu = new QMenu(window_);
  menu->setObjectName(QStringLiteral("MenuCancella"));
  // Clear all combines all four flags. Clear contents removes values and hyperlinks but keeps
  // formats and comments.
  MakeMenuAction(menu, "ActionClearAll", sClearAll, sClearAll, [this] {
    Clear(kClearValues | kClearFormats | kClearComments | kClearHyperlinks);
  });
  MakeMenuAction(menu, "ActionClearFormats", sClearFormats, sClearFormats,
                 [this] { Clear(kClearFormats); });
  MakeMenuAction(menu, "ActionClearContents", sClearContents, sClearContents,
                 [this] { Clear(kClearValues | kClearHyperlinks); });
  MakeMenuAction(menu, "ActionClearComments", sClearComments, sClearComments,
                 [this] { Clear(kClearComments); });
  MakeMenuAction(menu, "ActionClearHyperlinks", sClearHyperlinks,
                 sClearHyperlinks, [this] { Clear(kClearHyperlinks); });
  group->AddLargeMenuButton(AppText(sClearMenu),
                            MakeHomeIcon(HomeIconId::kClear), menu);
  auto* sort = new QMenu(window_);
  sort->setObjectName(QStringLiteral("MenuOrdinaFiltra"));
  // SortSelection's argument is true for descending.
  MakeMenuAction(sort, "ActionSortAscending", sSortAscending, sSortAscending,
                 [this] { SortSelection(false); });
  MakeMenuAction(sort, "ActionSortDescending", sSortDescending, sSortDescending,
                 [this] { SortSelection(true); });
  sort->addSeparator();
  MakeMenuAction(sort, "ActionCustomSort", sCustomSort, sCustomSort,
                 [this] { AskCustomSort(); });
  group->AddLargeMenuButton(AppText(sSortMenu),
                            MakeHomeIcon(HomeIconId::kFormat), sort);
  auto* find = new QMenu(window_);
  find->setObjectName(QStringLiteral("MenuTrovaSeleziona"));
  // While a cell is edited these commands rest, and their keys do nothing,
  // as other keys without text.
  auto add_find = [&](const char* name, ResourceId caption, QKeySequence keys,
                      std::function<void()> command) {
    // Each find entry is added to the window so its key works outside the menu. The grid's editing
    // signal enables and disables it.
    QAction* action = MakeMenuAction(find, name, caption, caption, command);
    action->setShortcut(keys);
    window_->addAction(action);
    connect(window_->grid(), &GridView::EditingChanged, action,
            [action](bool editing) { action->setEnabled(!editing); });
  };
  add_find("ActionFind", sFindCommand, QKeySequence(Qt::CTRL | Qt::Key_F),
           [this] { ShowFindReplace(false); });
  add_find("ActionReplace", sReplaceCommand, QKeySequence(Qt::CTRL | Qt::Key_H),
           [this] { ShowFindReplace(true); });
  add_find("ActionGoTo", sGoToCommand, QKeySequence(Qt::Key_F5),
           [this] { ShowGoTo(); });
  group->AddLargeMenuButton(AppText(sFindSelectMenu),
                            MakeHomeIcon(HomeIconId::kFind), find);
}

// Zoom out and in move by kZoomStep and the third button resets to 100%. The freeze menu passes
// counts of rows and columns to keep: one row, one column, or none to unfreeze.
void HomeCommands::BuildWindowGroup() {
  RibbonGroup* group = window_->HomeTab()->AddGroup(AppText(sGroupWindow));
  group->AddLargeButton(MakeAction("ActionZoomOut", sZoomOut, sZoomOut,
                                   HomeIconId::kZoomOut,
                                   [this] { StepZoom(-kZoomStep); }));
  group->AddLargeButton(MakeAction("ActionZoomIn", sZoomIn, sZoomIn,
                                   HomeIconId::kZoomIn,
                                   [this] { StepZoom(kZoomStep); }));
  group->AddLargeButton(MakeAction("ActionZoom100", sZoom100, sZoom100,
                                   HomeIconId::kZoom100,
                                   [this] { SetZoom(100); }));
  auto* menu = new QMenu(window_);
  menu->setObjectName(QStringLiteral("MenuBloccaRiquadri"));
  MakeMenuAction(menu, "ActionFreezePanes", sFreezePanes, sFreezePanesHint,
                 [this] { FreezeAtFocus(); });
  MakeMenuAction(menu, "ActionFreezeTopRow", sFreezeTopRow, sFreezeTopRowHint,
                 [this] { Freeze(1, 0); });
  MakeMenuAction(menu, "ActionFreezeFirstColumn", sFreezeFirstColumn,
                 sFreezeFirstColumnHint, [this] { Freeze(0, 1); });
  MakeMenuAction(menu, "ActionUnfreezePanes", sUnfreezePanes,
                 sUnfreezePanesHint, [this] { Freeze(0, 0); });
  group->AddLargeMenuButton(AppText(sFreezeMenu),
                            MakeHomeIcon(HomeIconId::kFreeze), menu);
}

// --- State -----------------------------------------------------------------

void HomeCommands::UpdateState() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || bold_ == nullptr || window_->IsBusy()) return;
  // The combo handlers check this flag so no command runs while the state is being shown.
  updating_ = true;
  const auto& selection = sheet->selection();
  const CellStyleHandle* style =
      sheet->GetCellStyle(selection.focused_row, selection.focused_column);
  const FontHandle& font = *style->font();
  // Each check tests one bit of the font style mask.
  bold_->setChecked(font.style & kFontBold);
  italic_->setChecked(font.style & kFontItalic);
  underline_->setChecked(font.style & kFontUnderline);
  strike_out_->setChecked(font.style & kFontStrikeOut);
  align_top_->setChecked(style->align_vert == VertAlign::kTop);
  align_middle_->setChecked(style->align_vert == VertAlign::kCenter);
  align_bottom_->setChecked(style->align_vert == VertAlign::kBottom);
  align_left_->setChecked(style->align_horz == HorzAlign::kLeft);
  align_center_->setChecked(style->align_horz == HorzAlign::kCenter);
  align_right_->setChecked(style->align_horz == HorzAlign::kRight);
  wrap_->setChecked(style->flags & kStyleWordWrap);
  ShowComboText(font_name_, ToQString(font.name));
  ShowComboText(font_size_, QString::number(font.size));
  // Paste is enabled only when the clipboard holds something this clipboard object can paste.
  paste_->setEnabled(clipboard_->CanPaste());
  updating_ = false;
}

// --- Clipboard -------------------------------------------------------------

void HomeCommands::Cut() {
  // The second argument marks the copy as a cut.
  if (Sheet* sheet = this->sheet()) clipboard_->Copy(*sheet, true);
}

void HomeCommands::Copy() {
  if (Sheet* sheet = this->sheet()) clipboard_->Copy(*sheet, false);
}

// Builds a paste-special dialog with a group of "what" radios, a group of operation radios, and
// skip-blanks and transpose checks. Nothing shows when there is no sheet or nothing to paste.
// Accepting passes the choices to the clipboard's PasteSpecial and marks the workbook modified.
void HomeCommands::AskPasteSpecial() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || !clipboard_->CanPaste()) return;
  QDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("PasteSpecialDialog"));
  dialog.setWindowTitle(AppText(sPasteSpecialDialog));
  auto* column = new QVBoxLayout(&dialog);
  // Makes a group box of radios, three per column: with five choices, the first three fill column
  // 0 and the last two start column 1. The first radio starts checked, so one choice is always
  // selected.
  auto radios =
      [&](ResourceId title,
          std::initializer_list<std::pair<const char*, ResourceId>> choices) {
        auto* box = new QGroupBox(AppText(title), &dialog);
        auto* layout = new QGridLayout(box);
        std::vector<QRadioButton*> buttons;
        int i = 0;
        for (const auto& [name, text] : choices) {
          auto* radio = new QRadioButton(AppText(text), box);
          radio->setObjectName(QString::fromLatin1(name));
          layout->addWidget(radio, i % 3, i / 3);
          buttons.push_back(radio);
          ++i;
        }
        buttons.front()->setChecked(true);
        column->addWidget(box);
        return buttons;
      };
  std::vector<QRadioButton*> what =
      radios(sPasteWhat, {{"PasteAll", sPasteAll},
                          {"PasteFormulas", sPasteFormulas},
                          {"PasteValues", sPasteValues},
                          {"PasteFormats", sPasteFormats}});
  std::vector<QRadioButton*> operation =
      radios(sPasteOperation, {{"OperationNone", sOperationNone},
                               {"OperationAdd", sOperationAdd},
                               {"OperationSubtract", sOperationSubtract},
                               {"OperationMultiply", sOperationMultiply},
                               {"OperationDivide", sOperationDivide}});
  auto* checks = new QHBoxLayout;
  auto* skip_blanks = new QCheckBox(AppText(sSkipBlanks), &dialog);
  skip_blanks->setObjectName(QStringLiteral("SkipBlanks"));
  auto* transpose = new QCheckBox(AppText(sTranspose), &dialog);
  transpose->setObjectName(QStringLiteral("Transpose"));
  checks->addWidget(skip_blanks);
  checks->addWidget(transpose);
  column->addLayout(checks);
  QDialogButtonBox* box = OkCancelButtons(&dialog);
  column->addWidget(box);
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return;
  // Returns the checked radio's position, or 0 if none is checked.
  auto chosen = [](const std::vector<QRadioButton*>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) return static_cast<int>(i);
    }
    return 0;
  };
  PasteSpecial how;
  // The position is cast straight to the enum, so the order of the choices above must match
  // PasteWhat and PasteOperation.
  how.what = static_cast<PasteWhat>(chosen(what));
  how.operation = static_cast<PasteOperation>(chosen(operation));
  how.skip_blanks = skip_blanks->isChecked();
  how.transpose = transpose->isChecked();
  clipboard_->PasteSpecial(*sheet, how);
  MarkModified();
}

void HomeCommands::Paste() {
  if (Sheet* sheet = this->sheet()) clipboard_->Paste(*sheet);
}

// --- Font ------------------------------------------------------------------

void HomeCommands::SetFontName(const QString& name) {
  // ChangeSelectionStyle applies the lambda to the style of the selection.
  std::u16string value = ToU16(name);
  ChangeSelectionStyle(
      *window_, [&value](CellStyle& style) { style.Font().SetName(value); });
}

void HomeCommands::SetFontSize(int size) {
  // Clamped again for callers other than the size combo.
  size = std::clamp(size, 1, kMaxFontSize);
  ChangeSelectionStyle(
      *window_, [size](CellStyle& style) { style.Font().SetSize(size); });
}

void HomeCommands::StepFontSize(bool grow) {
  // Each cell steps from its own size.
  ChangeSelectionStyle(*window_, [grow](CellStyle& style) {
    style.Font().SetSize(NextFontSize(style.Font().Size(), grow));
  });
}

// Decides once from the focused cell, then gives every selected cell the same value. A selection
// that mixes bold and plain cells therefore becomes wholly bold or wholly plain.
void HomeCommands::ToggleFontStyle(uint8_t bit) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  // The focused cell decides: on when it lacks the style, off when it has it.
  const auto& selection = sheet->selection();
  bool on =
      !(sheet->GetCellStyle(selection.focused_row, selection.focused_column)
            ->font()
            ->style &
        bit);
  ChangeSelectionStyle(*window_, [bit, on](CellStyle& style) {
    // bit is one of the kFont style masks, cast to the FontStyle the setter takes.
    style.Font().SetStyleBit(static_cast<FontStyle>(bit), on);
  });
}

// Uses ChangeSelectionStyleAt so each style also gets a StyleTarget. The outline presets only set
// a side where the target reports that side. None and all ignore the target and set every side of
// every cell. Each preset only assigns its own sides; other sides keep their lines.
void HomeCommands::ApplyBorders(BorderPreset preset) {
  ChangeSelectionStyleAt(*window_, [preset](CellStyle& style,
                                            const StyleTarget& at) {
    auto set = [&style](BorderSide side, const BorderLine& line) {
      style.Borders(side).Assign(line);
    };
    switch (preset) {
      case BorderPreset::kNone:
        for (BorderSide side : {BorderSide::kLeft, BorderSide::kTop,
                                BorderSide::kRight, BorderSide::kBottom})
          set(side, BorderLine{});
        break;
      case BorderPreset::kAll:
        for (BorderSide side : {BorderSide::kLeft, BorderSide::kTop,
                                BorderSide::kRight, BorderSide::kBottom})
          set(side, kThin);
        break;
      case BorderPreset::kOutside:
      case BorderPreset::kThickBox: {
        // Outside draws thin lines, thick box draws medium ones.
        BorderLine line = preset == BorderPreset::kOutside ? kThin : kMedium;
        if (at.AtLeft()) set(BorderSide::kLeft, line);
        if (at.AtTop()) set(BorderSide::kTop, line);
        if (at.AtRight()) set(BorderSide::kRight, line);
        if (at.AtBottom()) set(BorderSide::kBottom, line);
        break;
      }
      case BorderPreset::kBottom:
        if (at.AtBottom()) set(BorderSide::kBottom, kThin);
        break;
      case BorderPreset::kTop:
        if (at.AtTop()) set(BorderSide::kTop, kThin);
        break;
      case BorderPreset::kLeft:
        if (at.AtLeft()) set(BorderSide::kLeft, kThin);
        break;
      case BorderPreset::kRight:
        if (at.AtRight()) set(BorderSide::kRight, kThin);
        break;
      case BorderPreset::kBottomDouble:
        if (at.AtBottom()) set(BorderSide::kBottom, kDouble);
        break;
      case BorderPreset::kThickBottom:
        if (at.AtBottom()) set(BorderSide::kBottom, kMedium);
        break;
      case BorderPreset::kTopAndBottom:
      case BorderPreset::kTopAndThickBottom:
      case BorderPreset::kTopAndDoubleBottom: {
        if (at.AtTop()) set(BorderSide::kTop, kThin);
        // The top is always thin. The bottom is thin, medium or double depending on the preset.
        BorderLine bottom = preset == BorderPreset::kTopAndBottom ? kThin
                            : preset == BorderPreset::kTopAndThickBottom
                                ? kMedium
                                : kDouble;
        if (at.AtBottom()) set(BorderSide::kBottom, bottom);
        break;
      }
    }
  });
}

// The default colour removes the fill by assigning an empty brush; any other colour gives a solid
// fill. Only real colours become the remembered fill and the face icon, so "no fill" leaves the
// face as it was.
void HomeCommands::SetFillColor(uint32_t color) {
  ChangeSelectionStyle(*window_, [color](CellStyle& style) {
    if (color == kDefaultColor) {
      style.Brush().Assign(BrushHandle{});
    } else {
      style.Brush().SetStyle(kFillSolid);
      style.Brush().SetBackgroundColor(color);
    }
  });
  if (color != kDefaultColor) {
    fill_color_ = color;
    fill_->setIcon(MakeColorIcon(HomeIconId::kFillColor, color));
  }
}

void HomeCommands::SetFontColor(uint32_t color) {
  ChangeSelectionStyle(
      *window_, [color](CellStyle& style) { style.Font().SetColor(color); });
  // Unlike fill, the default colour is remembered too, so the face then shows and applies the
  // automatic colour.
  font_color_ = color;
  font_color_action_->setIcon(MakeColorIcon(HomeIconId::kFontColor, color));
}

// --- Alignment -------------------------------------------------------------

void HomeCommands::SetVerticalAlignment(VertAlign align) {
  // Vertical alignment is set plainly, with no toggle back to a general value.
  ChangeSelectionStyle(
      *window_, [align](CellStyle& style) { style.SetAlignVert(align); });
}

void HomeCommands::SetHorizontalAlignment(HorzAlign align) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  // Choosing the focused cell's alignment again goes back to the general
  // alignment.
  const auto& selection = sheet->selection();
  // Example: the focused cell is left aligned and Left is clicked, so every selected cell goes to
  // general alignment.
  if (sheet->GetCellStyle(selection.focused_row, selection.focused_column)
          ->align_horz == align) {
    align = HorzAlign::kGeneral;
  }
  ChangeSelectionStyle(
      *window_, [align](CellStyle& style) { style.SetAlignHorz(align); });
}

// For each cell, converts its stored indent to levels using that cell's font, adds levels with a
// floor of zero, and converts back. Decreasing from level 0 therefore stays at 0.
void HomeCommands::StepIndent(int levels) {
  ChangeSelectionStyle(*window_, [levels](CellStyle& style) {
    ExcelColumnWidthHelper helper;
    helper.SetFont(*style.Handle()->font());
    int32_t current = helper.IndentPixelsToLevels(style.AlignHorzIndent());
    int32_t next = std::max(0, current + levels);
    style.SetAlignHorzIndent(helper.IndentLevelsToPixels(next));
    // An indent needs a side to count from.
    if (next > 0 && style.AlignHorz() != HorzAlign::kLeft &&
        style.AlignHorz() != HorzAlign::kRight &&
        style.AlignHorz() != HorzAlign::kDistributed) {
      style.SetAlignHorz(HorzAlign::kLeft);
    }
  });
}

// Like the font toggles, the focused cell decides whether wrapping turns on or off for the whole
// selection.
void HomeCommands::ToggleWrapText() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  const auto& selection = sheet->selection();
  bool on =
      !(sheet->GetCellStyle(selection.focused_row, selection.focused_column)
            ->flags &
        kStyleWordWrap);
  ChangeSelectionStyle(*window_,
                       [on](CellStyle& style) { style.SetWordWrap(on); });
}

// Collects the merges for each selected area. Merge across makes one merge per row of each area at
// least two columns wide, so an area of three rows and three columns gives three one-row merges.
// The other kinds merge each area that is not a single cell. When nothing qualifies the method
// returns without touching the sheet.
void HomeCommands::Merge(MergeKind kind) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  std::vector<CellArea> areas = SelectedAreas(*sheet);
  CheckAreasChangeable(*sheet, areas);
  std::vector<CellArea> merges;
  for (const CellArea& area : areas) {
    if (kind == MergeKind::kMergeAcross) {
      if (area.Width() < 2) continue;
      for (int32_t row = area.top; row <= area.bottom; ++row) {
        merges.push_back(CellArea::Of(area.left, row, area.right, row));
      }
    } else if (!area.IsSingleCell()) {
      merges.push_back(area);
    }
  }
  if (merges.empty()) return;
  // Only the first value of each area stays: ask before losing the others.
  bool loses_values = false;
  for (const CellArea& merge : merges) {
    int values = 0;
    // Counts non-blank cells. More than one in any merge means values would be lost.
    sheet->ForEachCell(merge, [&values](Cell* cell) {
      if (!cell->IsBlank()) ++values;
    });
    if (values > 1) loses_values = true;
  }
  if (loses_values && !ConfirmOkCancel(AppText(sMergeLosesValues))) {
    // Cancelling the confirmation throws SilentAbort, so nothing is merged.
    throw SilentAbort();
  }
  Workbook& book = window_->workbook();
  {
    // The scope and lock sit in their own block, so both are released when the merging ends.
    ActionScope action(&book, HistoryActionKind::kMergeCells);
    UpdateLock<Workbook> lock(&book);
    for (const CellArea& merge : merges) {
      sheet->merged_areas().Add(merge);
      if (kind == MergeKind::kMergeAndCenter) {
        // Every cell of the area keeps the same style.
        sheet->CreateCell(merge.top, merge.left);
        sheet->ForEachCell(merge, [](Cell* cell) {
          cell->Style().SetAlignHorz(HorzAlign::kCenter);
        });
      }
    }
  }
}

// Removes the merged areas of every selected area within one history action.
void HomeCommands::Unmerge() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  std::vector<CellArea> areas = SelectedAreas(*sheet);
  CheckAreasChangeable(*sheet, areas);
  Workbook& book = window_->workbook();
  ActionScope action(&book, HistoryActionKind::kMergeCells);
  UpdateLock<Workbook> lock(&book);
  for (const CellArea& area : areas)
    sheet->merged_areas().DeleteItemsInArea(area);
}

// --- Cells -----------------------------------------------------------------

void HomeCommands::AskItemSize(bool columns) {
  // Asks for one size and applies it to the selection's rows, or its columns when columns is true.
  // The spin starts at the focused item's current size and is bounded differently for widths and
  // heights. The spin is owned by a unique_ptr because RunFieldDialog detaches it before its
  // dialog is destroyed.
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  SheetItems& items = columns ? sheet->columns() : sheet->rows();
  const auto& selection = sheet->selection();
  auto* spin = new QSpinBox;
  spin->setObjectName(columns ? QStringLiteral("ColumnWidthSpin")
                              : QStringLiteral("RowHeightSpin"));
  spin->setRange(0, columns ? 1790 : 546);
  spin->setValue(items.GetItemSize(columns ? selection.focused_column
                                           : selection.focused_row));
  std::unique_ptr<QSpinBox> owner(spin);
  // The '&' removed from the caption is the menu mnemonic marker, not wanted in a title bar.
  if (!RunFieldDialog(
          window_, AppText(columns ? sColumnWidth : sRowHeight).remove(u'&'),
          AppText(columns ? sColumnWidthPrompt : sRowHeightPrompt), spin)) {
    return;
  }
  int32_t size = spin->value();
  Workbook& book = window_->workbook();
  ActionScope action(&book, HistoryActionKind::kChangeRowColumnItem);
  UpdateLock<Workbook> lock(&book);
  for (const CellArea& area : SelectedAreas(*sheet)) {
    // Whole rows give every column its width (whole columns every row its
    // height): the sheet's default changes.
    if (columns ? WholeRows(area) : WholeColumns(area)) {
      (columns ? sheet->options().default_column_width
               : sheet->options().default_row_height) = size;
      // The default-size branch marks the layout changed and the workbook modified itself. The
      // per-item branch only resizes items inside the action scope.
      sheet->Changed(Sheet::kChangedLayout);
      MarkModified();
      continue;
    }
    int32_t first = columns ? area.left : area.top;
    int32_t last = columns ? area.right : area.bottom;
    // Creates the item for each index that lacks one, then sets its size.
    for (int32_t index = first; index <= last; ++index)
      items.GetOrCreateItem(index)->SetSize(size);
  }
}

// Edits the sheet's default column width. Nothing happens when the dialog is cancelled or the
// value is unchanged.
void HomeCommands::AskDefaultWidth() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  auto* spin = new QSpinBox;
  spin->setObjectName(QStringLiteral("DefaultWidthSpin"));
  spin->setRange(0, 1790);
  spin->setValue(sheet->options().default_column_width);
  std::unique_ptr<QSpinBox> owner(spin);
  if (!RunFieldDialog(window_, AppText(sDefaultWidth).remove(u'&'),
                      AppText(sDefaultWidthPrompt), spin)) {
    return;
  }
  if (sheet->options().default_column_width == spin->value()) return;
  sheet->options().default_column_width = spin->value();
  sheet->Changed(Sheet::kChangedLayout);
  MarkModified();
}

// Applies best fit to each selected row or column inside one history action.
void HomeCommands::AutoFit(bool columns) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  Workbook& book = window_->workbook();
  CellArea used = sheet->UsedArea();
  ActionScope action(&book, HistoryActionKind::kChangeRowColumnItem);
  UpdateLock<Workbook> lock(&book);
  SheetItems& items = columns ? sheet->columns() : sheet->rows();
  for (const CellArea& area : SelectedAreas(*sheet)) {
    int32_t first = columns ? area.left : area.top;
    // Beyond the used area nothing needs fitting.
    int32_t last = columns
                       ? std::min(area.right, std::max(used.right, first))
                       : std::min(area.bottom, std::max(used.bottom, first));
    for (int32_t i = first; i <= last; ++i) {
      items.GetOrCreateItem(i)->ApplyBestFit();
    }
  }
}

// Shows or hides the rows, or the columns when columns is true, of every selected area. Showing
// touches only items that already exist. Hiding creates an item for each index in the range.
void HomeCommands::SetItemsVisible(bool columns, bool visible) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  Workbook& book = window_->workbook();
  ActionScope action(&book, HistoryActionKind::kChangeRowColumnItem);
  UpdateLock<Workbook> lock(&book);
  SheetItems& items = columns ? sheet->columns() : sheet->rows();
  for (const CellArea& area : SelectedAreas(*sheet)) {
    int32_t first = columns ? area.left : area.top;
    int32_t last = columns ? area.right : area.bottom;
    if (visible) {
      // Only existing items can be hidden.
      std::vector<SheetItem*> hidden;
      // Hidden items are collected first and shown in a second pass, so the list is not changed
      // while it is being walked.
      items.list().ForEachInRange(first, last, true,
                                  [&hidden](SheetItem* item) {
                                    if (!item->Visible())
                                      hidden.push_back(item);
                                  });
      for (SheetItem* item : hidden) item->SetVisible(true);
    } else {
      for (int32_t i = first; i <= last; ++i) {
        items.GetOrCreateItem(i)->SetVisible(false);
      }
    }
  }
}

// Hides the current sheet. It refuses with an error while this is the last visible sheet.
void HomeCommands::HideSheet() {
  Workbook& book = window_->workbook();
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  if (book.visible_sheet_count() <= 1) {
    ShowError(AppText(sLastVisibleSheet));
    return;
  }
  sheet->SetVisible(false);
  MarkModified();
}

// Lists hidden sheets in workbook order. hidden runs parallel to the list rows, so the chosen row
// picks its sheet. With no hidden sheets nothing shows. The unhidden sheet becomes current.
void HomeCommands::AskUnhideSheet() {
  Workbook& book = window_->workbook();
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("HiddenSheetsList"));
  std::unique_ptr<QListWidget> owner(list);
  std::vector<Sheet*> hidden;
  for (int i = 0; i < book.sheet_count(); ++i) {
    if (book.sheet(i)->Visible()) continue;
    hidden.push_back(book.sheet(i));
    list->addItem(ToQString(book.sheet(i)->Caption()));
  }
  if (hidden.empty()) return;
  list->setCurrentRow(0);
  if (!RunFieldDialog(window_, AppText(sUnhideSheet).remove(u'&'),
                      AppText(sUnhideSheetPrompt), list)) {
    return;
  }
  int row = list->currentRow();
  // Guards against no selected row.
  if (row < 0 || row >= static_cast<int>(hidden.size())) return;
  hidden[row]->SetVisible(true);
  book.SetCurrentSheetIndex(hidden[row]->Index());
  MarkModified();
}

// Renames the current sheet. The name is capped at 31 characters and starts selected, so typing
// replaces it. Trimmed empty or unchanged names are ignored.
void HomeCommands::AskRenameSheet() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("SheetNameEdit"));
  edit->setMaxLength(31);
  edit->setText(ToQString(sheet->Caption()));
  edit->selectAll();
  std::unique_ptr<QLineEdit> owner(edit);
  if (!RunFieldDialog(window_, AppText(sRenameSheet).remove(u'&'),
                      AppText(sRenameSheetPrompt), edit)) {
    return;
  }
  QString name = edit->text().trimmed();
  if (name.isEmpty() || ToU16(name) == sheet->Caption()) return;
  sheet->SetCaption(ToU16(name));
  MarkModified();
}

// --- Editing ---------------------------------------------------------------

void HomeCommands::Clear(uint32_t flags) {
  // Checks every area before clearing anything. An array formula that overlaps an area without
  // lying wholly inside it throws. Example: an array on A1:B2 blocks clearing A1:A5, but allows
  // clearing A1:C3.
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  std::vector<CellArea> areas = SelectedAreas(*sheet);
  // Every area is checked before anything is cleared.
  for (const CellArea& area : areas) {
    for (Formula* f : sheet->array_formulas()) {
      CellArea a;
      if (FormulaArrayArea(f, &a) && a.Intersects(area) && !area.Contains(a)) {
        throw PartOfArrayError(GetResourceText(sCannotChangePartOfArray));
      }
    }
  }
  Workbook& book = window_->workbook();
  ActionScope action(&book, HistoryActionKind::kClearCells);
  UpdateLock<Workbook> lock(&book);
  for (const CellArea& area : areas) {
    // Formats go with the merged areas that carried them.
    if ((flags & kClearFormats) &&
        !(sheet->Protected() &&
          sheet->GetLockedStateOfCellsInArea(area) != 0)) {
      sheet->merged_areas().DeleteItemsInArea(area);
    }
    // The flags decide what ClearCells removes.
    sheet->ClearCells(area, flags);
  }
}

// --- Window ----------------------------------------------------------------

void HomeCommands::StepZoom(int delta) {
  // Example with step 10: up from 95 gives 100 and up from 100 gives 110. Down from 95 gives 90,
  // and down from 100 also gives 90. SetZoom then clamps, so down from 10 stays at 10.
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  int zoom = sheet->options().zoom_factor;
  // Steps land on multiples of the step.
  int next = delta > 0 ? (zoom / kZoomStep + 1) * kZoomStep
                       : ((zoom + kZoomStep - 1) / kZoomStep - 1) * kZoomStep;
  SetZoom(next);
}

// Clamps to 10 to 400 percent and does nothing when the zoom is unchanged. Zoom changes do not
// mark the workbook modified.
void HomeCommands::SetZoom(int percent) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  percent = std::clamp(percent, kMinZoom, kMaxZoom);
  if (sheet->options().zoom_factor == percent) return;
  sheet->options().zoom_factor = percent;
  sheet->Changed(Sheet::kChangedLayout);
}

// Takes the number of rows and columns to keep in place and stores the last frozen index, count
// minus one. A count of 0 becomes -1, meaning none. Example: Freeze(1, 0) freezes row 0 and no
// column, and Freeze(0, 0) unfreezes. An unchanged freeze does nothing.
void HomeCommands::Freeze(int32_t rows_before, int32_t columns_before) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  int32_t row = rows_before - 1, column = columns_before - 1;
  if (row == sheet->FrozenRow() && column == sheet->FrozenColumn()) return;
  sheet->FreezePanes(row, column);
  GridView* grid = window_->grid();
  // Scrolls the grid to its own current top row and left column once the panes have changed.
  grid->ScrollTo(grid->TopRow(), grid->LeftColumn());
  MarkModified();
}

// Freezes the rows above and the columns left of the focused cell. At the first cell it instead
// freezes half the visible height: a 400-pixel viewport with 20-pixel default rows and top row 0
// freezes 10 rows and no columns.
void HomeCommands::FreezeAtFocus() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  const auto& selection = sheet->selection();
  int32_t rows = selection.focused_row, columns = selection.focused_column;
  if (rows == 0 && columns == 0) {
    // At the first cell: the upper half of the visible rows stays.
    GridView* grid = window_->grid();
    // Floored at 1 so the division below can never divide by zero.
    int row_height = std::max(1, sheet->rows().DefaultSize());
    rows = grid->TopRow() +
           std::max(1, grid->viewport()->height() / 2 / row_height);
  }
  Freeze(rows, columns);
}

}  // namespace numira
