// The translation store: numbered resource texts with English defaults,
// replaced by Italian texts once at start-up. Components read texts through
// GetResourceText when they show them; file formats read the English text
// with GetEnglishText.
#ifndef NUMIRA_PLATFORM_RESOURCES_H_
#define NUMIRA_PLATFORM_RESOURCES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/variant.h"

namespace numira {

using ResourceId = uint16_t;

// Resource texts the model and the formula engine use. The application adds
// its own from kFirstApplicationResource on, the function repository its
// names from kFirstFunctionNameResource on.
enum : ResourceId {
  sDefaultSheetCaption = 1,  // "Sheet%d"
  sErrorNull,                // "#NULL!"
  sErrorDivByZero,           // "#DIV/0!"
  sErrorValue,               // "#VALUE!"
  sErrorRef,                 // "#REF!"
  sErrorName,                // "#NAME?"
  sErrorNum,                 // "#NUM!"
  sErrorNA,                  // "#N/A"
  sTrue,                     // "True"
  sFalse,                    // "False"
  sUnsupportedDocumentFormat,
  sCellIndexAlreadyExists,  // "Cell with "%d" index already exists"
  sDynamicItemListInsertItem,
  sCannotChangePartOfArray,
  sCellProtected,
  sMultipleSelections,
  sPasteSizeMismatch,
  sTooManyOutlineLevels,
  sInvalidFormatCodeId,  // "The "%d" format code ID is invalid"
  sCircularReferenceWarning,
  // Number format categories.
  sCategoryGeneral,
  sCategoryNumber,
  sCategoryCurrency,
  sCategoryAccounting,
  sCategoryDate,
  sCategoryTime,
  sCategoryPercentage,
  sCategoryFraction,
  sCategoryScientific,
  sCategoryText,
  sCategoryCustom,
  // Search and replace.
  sSearchWithinSheet,
  sSearchWithinWorkbook,
  sReplaceDone,
  sCellsFound,
  sMatchNotFound,
  sReplaceMatchNotFound,
  sReplaceBreaksFormula,  // "... %s ..." (the cell)
  // Passwords and encryption.
  sPasswordConfirmationMismatch,
  sPasswordIncorrect,
  sPasswordInternalError,
  sUnsupportedEncryptor,
  // Printing.
  sPrinterBusy,
  sPrinterError,
  sFileExistsOverwrite,
  // Ribbon texts the model's neighbours share.
  sDecreaseFontSize,
  sIncreaseFontSize,
  sZoomIn,
  // What a load tells without refusing the file.
  sFormulasKeptAsWritten,  // "Formulas that cannot be read ... %s"
  sAndMore,                // " and %d more"
  // Structural edits.
  sMergedCellsUnmerge,
  sMergedCellsUnmergeQuestion,
  sShiftDataLoss,
  sSortMergedCells,
  kLastCoreResource,
  kFirstApplicationResource = 1000,
  kFirstFunctionNameResource = 10000,
};

// Defines (or redefines) the English default text of an identifier.
void DefineResourceText(ResourceId id, std::u16string english);

// The English default text: what the string table holds, never translated.
std::u16string_view GetEnglishText(ResourceId id);

// Replaces the text shown for an identifier; the English text stays.
void SetResourceString(ResourceId id, std::u16string text);

// The replacement when there is one, else the English text.
std::u16string_view GetResourceText(ResourceId id);

// Translates the interface texts of the core into Italian; runs once, a
// second call does nothing.
void TranslateCoreTexts();

// The text of an error value as shown ("#VALORE!") and as files carry it
// ("#VALUE!"); empty for ErrorCode::kNone.
std::u16string_view ErrorText(ErrorCode code);
std::u16string_view EnglishErrorText(ErrorCode code);

}  // namespace numira

#endif  // NUMIRA_PLATFORM_RESOURCES_H_
