/*
 * Keeps the resource texts in one process-wide table indexed by identifier, built on first use
 * with the English defaults. Each entry holds its English text and, once SetResourceString has run
 * for it, a replacement that GetResourceText prefers and GetEnglishText ignores.
 * TranslateCoreTexts loads the Italian replacements for the core identifiers. ErrorText and
 * EnglishErrorText map an error code to its identifier and read the shown or the English text.
 */
#include "platform/resources.h"

#include <iterator>
#include <vector>

namespace numira {
namespace {

// One identifier's texts; translated tells a replacement apart from none, so an empty replacement
// set with SetResourceString is shown as empty rather than falling back to English.
struct Entry {
  std::u16string english;
  std::u16string replacement;
  bool translated = false;
};

// The vector is indexed directly by identifier; index 0 and any identifier never defined hold
// empty, untranslated entries.
struct Store {
  std::vector<Entry> entries;
  Store();
  // Grows the vector so that id is a valid index: id 1000 on a table of 60 entries resizes it to
  // 1001, leaving empty entries between. Since ResourceId is 16 bits the table never exceeds 65536
  // entries. Views returned by the readers point into these entries, so they stay valid only until
  // that entry is written or the table grows.
  Entry& At(ResourceId id) {
    if (id >= entries.size()) entries.resize(static_cast<size_t>(id) + 1);
    return entries[id];
  }
};

// Each default is written through At, so the table ends as long as the largest identifier listed,
// and unlisted identifiers stay empty until DefineResourceText gives them a text.
Store::Store() {
  struct Default {
    ResourceId id;
    const char16_t* text;
  };
  static const Default kDefaults[] = {
      {sDefaultSheetCaption, u"Sheet%d"},
      {sErrorNull, u"#NULL!"},
      {sErrorDivByZero, u"#DIV/0!"},
      {sErrorValue, u"#VALUE!"},
      {sErrorRef, u"#REF!"},
      {sErrorName, u"#NAME?"},
      {sErrorNum, u"#NUM!"},
      {sErrorNA, u"#N/A"},
      {sTrue, u"True"},
      {sFalse, u"False"},
      {sUnsupportedDocumentFormat, u"Unsupported document format"},
      {sCellIndexAlreadyExists, u"Cell with \"%d\" index already exists"},
      {sDynamicItemListInsertItem, u"TDynamicItemList.InsertItem"},
      {sCannotChangePartOfArray, u"You cannot change part of an array."},
      {sCellProtected,
       u"The cell that you are trying to change is protected and therefore "
       u"read-only."},
      {sMultipleSelections,
       u"This command cannot be used on multiple selections or an empty "
       u"selection"},
      {sPasteSizeMismatch,
       u"Cannot paste into selected area because its size is not the same as "
       u"the "
       u"copied area's size"},
      {sTooManyOutlineLevels,
       u"The number of outline levels for both rows and columns cannot be more "
       u"than 8."},
      {sInvalidFormatCodeId, u"The \"%d\" format code ID is invalid"},
      {sFormulasKeptAsWritten,
       u"Formulas that cannot be read are kept as the file wrote them, with "
       u"their saved values: %s"},
      {sAndMore, u" and %d more"},
      {sMergedCellsUnmerge,
       u"This operation will cause some merged cells to unmerge."},
      {sMergedCellsUnmergeQuestion,
       u"This operation will cause some merged cells to unmerge. Do you wish "
       u"to continue?"},
      {sSortMergedCells,
       u"To do this, all the merged cells need to be the same size."},
      {sShiftDataLoss,
       u"To prevent possible loss of data, shifting non-blank cells off the "
       u"worksheet has been canceled. Select another location in which to "
       u"insert new cells, or delete data from the end of your worksheet."},
      {sCircularReferenceWarning,
       u"Warning\r\nOne or more formulas contain a circular reference and may "
       u"not "
       u"calculate correctly. Circular references are any references within a "
       u"formula "
       u"that depend upon the results of that same formula. For example, a "
       u"cell that "
       u"refers to its own value or a cell that refers to another cell which "
       u"depends on "
       u"the original cell's value both contain circular "
       u"references.\r\n\r\nClick OK to "
       u"create a circular reference and continue."},
      {sCategoryGeneral, u"General"},
      {sCategoryNumber, u"Number"},
      {sCategoryCurrency, u"Currency"},
      {sCategoryAccounting, u"Accounting"},
      {sCategoryDate, u"Date"},
      {sCategoryTime, u"Time"},
      {sCategoryPercentage, u"Percentage"},
      {sCategoryFraction, u"Fraction"},
      {sCategoryScientific, u"Scientific"},
      {sCategoryText, u"Text"},
      {sCategoryCustom, u"Custom"},
      {sSearchWithinSheet, u"Sheet"},
      {sSearchWithinWorkbook, u"Spreadsheet"},
      {sReplaceDone, u"All done. %d replacement(s) were made."},
      {sCellsFound, u" %d cell(s) found"},
      {sMatchNotFound,
       u"A match cannot be found. Click Options to customize your search "
       u"criteria."},
      {sReplaceMatchNotFound,
       u"A match for replacement cannot be found. Click Options to customize "
       u"your "
       u"search criteria."},
      {sReplaceBreaksFormula,
       u"The replacement would make the formula of %s invalid; nothing was "
       u"replaced."},
      {sPasswordConfirmationMismatch,
       u"The password confirmation doesn't match."},
      {sPasswordIncorrect, u"The password you supplied is not correct."},
      {sPasswordInternalError,
       u"Internal error occurred while processing a password protected "
       u"document."},
      {sUnsupportedEncryptor, u"Unsupported encryptor (Code: %d)."},
      {sPrinterBusy, u"Printer is busy"},
      {sPrinterError, u"Printer has encountered error !"},
      {sFileExistsOverwrite, u"File \"%s\" already exists. Overwrite ?"},
      {sDecreaseFontSize, u"Decrease Font Size"},
      {sIncreaseFontSize, u"Increase Font Size"},
      {sZoomIn, u"Zoom In"},
  };
  for (const Default& d : kDefaults) At(d.id).english = d.text;
}

// A function-local static built on the first call from any function below, so the defaults are in
// place before any define, set or read, even one made during static initialisation elsewhere.
Store& GetStore() {
  static Store store;
  return store;
}

}  // namespace

// Overwrites only the English side; a replacement already set for the identifier is still what
// GetResourceText shows.
void DefineResourceText(ResourceId id, std::u16string english) {
  GetStore().At(id).english = std::move(english);
}

// An identifier beyond the table reads as an empty view without growing the table.
std::u16string_view GetEnglishText(ResourceId id) {
  Store& s = GetStore();
  if (id >= s.entries.size()) return {};
  return s.entries[id].english;
}

// The English text stays for GetEnglishText; a second call for the same identifier keeps the last
// text.
void SetResourceString(ResourceId id, std::u16string text) {
  Entry& e = GetStore().At(id);
  e.replacement = std::move(text);
  e.translated = true;
}

std::u16string_view GetResourceText(ResourceId id) {
  Store& s = GetStore();
  if (id >= s.entries.size()) return {};
  const Entry& e = s.entries[id];
  return e.translated ? std::u16string_view(e.replacement)
                      : std::u16string_view(e.english);
}

// The static flag makes later calls return at once, so replacements set afterwards are not
// overwritten by a second call. Identifiers with no Italian row, such as sCellProtected, keep
// showing English.
void TranslateCoreTexts() {
  static bool done = false;
  if (done) return;
  done = true;
  struct Row {
    ResourceId id;
    const char16_t* text;
  };
  static const Row kItalian[] = {
      {sDefaultSheetCaption, u"Foglio%d"},
      {sErrorNull, u"#NULL!"},
      {sErrorDivByZero, u"#DIV/0!"},
      {sErrorValue, u"#VALORE!"},
      {sErrorRef, u"#RIF!"},
      {sErrorName, u"#NOME?"},
      {sErrorNum, u"#NUM!"},
      {sErrorNA, u"#N/D"},
      {sTrue, u"Vero"},
      {sFalse, u"Falso"},
      {sFormulasKeptAsWritten,
       u"Le formule che non si possono leggere restano come le ha scritte il "
       u"file, con i valori salvati: %s"},
      {sAndMore, u" e altre %d"},
      {sCategoryGeneral, u"Generale"},
      {sCategoryNumber, u"Numero"},
      {sCategoryCurrency, u"Valuta"},
      {sCategoryAccounting, u"Contabilità"},
      {sCategoryDate, u"Data"},
      {sCategoryTime, u"Ora"},
      {sCategoryPercentage, u"Percentuale"},
      {sCategoryFraction, u"Frazione"},
      {sCategoryScientific, u"Scientifico"},
      {sCategoryText, u"Testo"},
      {sCategoryCustom, u"Personalizzato"},
      {sSearchWithinSheet, u"Foglio"},
      {sSearchWithinWorkbook, u"Cartella di lavoro"},
      {sReplaceDone, u"Fatto. Sono state effettuate %d sostituzioni."},
      {sCellsFound, u" %d celle trovate"},
      {sMatchNotFound,
       u"Non è possibile trovare i dati cercati. Fare clic su Opzioni per "
       u"visualizzare "
       u"altri modi per eseguire la ricerca."},
      {sReplaceMatchNotFound,
       u"Non è possibile trovare i dati cercati. Fare clic su Opzioni per "
       u"visualizzare "
       u"altri modi per eseguire la ricerca."},
      {sReplaceBreaksFormula,
       u"La sostituzione renderebbe non valida la formula di %s; non è stato "
       u"sostituito nulla."},
      {sPasswordConfirmationMismatch, u"Le password non coincidono"},
      {sPasswordIncorrect, u"La password fornita non è valida."},
      {sPasswordInternalError,
       u"Errore interno in fase di elaborazione di documento protetto da "
       u"password."},
      {sUnsupportedEncryptor, u"Encryptor non supportato (Code: %d)."},
      {sPrinterBusy, u"La stampante è occupata"},
      {sPrinterError, u"Errore di stampa"},
      {sFileExistsOverwrite, u"Il file \"%s\" esiste già. Sovrascrivere?"},
      {sDecreaseFontSize, u"Riduci dimensioni carattere"},
      {sIncreaseFontSize, u"Aumenta dimensioni carattere"},
      {sZoomIn, u"100%"},
      {sZoomIn, u"Zoom +"},
  };
  // Going through SetResourceString keeps the English defaults readable through GetEnglishText.
  for (const Row& r : kItalian) SetResourceString(r.id, r.text);
}

namespace {
// Maps an error code by its integer value: position 0 and any value from 8 up give 0, which names
// no resource. For example, a code of value 3 gives sErrorValue, shown as "#VALORE!" after
// TranslateCoreTexts and read in English as "#VALUE!".
ResourceId ErrorResource(ErrorCode code) {
  static const ResourceId kIds[] = {0,           sErrorNull, sErrorDivByZero,
                                    sErrorValue, sErrorRef,  sErrorName,
                                    sErrorNum,   sErrorNA};
  auto i = static_cast<size_t>(code);
  return i < std::size(kIds) ? kIds[i] : 0;
}
}  // namespace

std::u16string_view ErrorText(ErrorCode code) {
  ResourceId id = ErrorResource(code);
  // Identifier 0 is tested first so an out-of-range code yields an empty view instead of reading
  // entry 0.
  return id ? GetResourceText(id) : std::u16string_view();
}

std::u16string_view EnglishErrorText(ErrorCode code) {
  ResourceId id = ErrorResource(code);
  return id ? GetEnglishText(id) : std::u16string_view();
}

}  // namespace numira
