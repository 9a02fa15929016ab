// Record ids and small shared pieces of the BIFF8 workbook stream, for the
// reader and the writer. Internal to src/formats/xls.
#ifndef NUMIRA_FORMATS_XLS_XLS_RECORDS_H_
#define NUMIRA_FORMATS_XLS_XLS_RECORDS_H_

#include <cstddef>
#include <cstdint>

namespace numira::xls {

enum RecordId : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kCalcCount = 0x000C,
  kCalcMode = 0x000D,
  kRefMode = 0x000F,
  kIteration = 0x0011,
  kProtect = 0x0012,
  kPassword = 0x0013,
  kHeader = 0x0014,
  kFooter = 0x0015,
  kExternSheet = 0x0017,
  kName = 0x0018,
  kNote = 0x001C,
  kObj = 0x005D,
  kTxo = 0x01B6,
  kSelection = 0x001D,
  kDateMode = 0x0022,
  kExternName = 0x0023,
  kLeftMargin = 0x0026,
  kRightMargin = 0x0027,
  kTopMargin = 0x0028,
  kBottomMargin = 0x0029,
  kPrintHeaders = 0x002A,
  kPrintGridLines = 0x002B,
  kFilePass = 0x002F,
  kFont = 0x0031,
  kContinue = 0x003C,
  kWindow1 = 0x003D,
  kPane = 0x0041,
  kCodePage = 0x0042,
  kDefColWidth = 0x0055,
  kWsBool = 0x0081,
  kVerticalPageBreaks = 0x001A,
  kHorizontalPageBreaks = 0x001B,
  kHCenter = 0x0083,
  kVCenter = 0x0084,
  kBoundSheet = 0x0085,
  kPalette = 0x0092,
  kStandardWidth = 0x0099,
  kScl = 0x00A0,
  kSetup = 0x00A1,
  kColInfo = 0x007D,
  kMulRk = 0x00BD,
  kMulBlank = 0x00BE,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kMergedCells = 0x00E5,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kExtSst = 0x00FF,
  kTabId = 0x013D,
  kSupBook = 0x01AE,
  kHLink = 0x01B8,
  kRecalcId = 0x01C1,
  kDimensions = 0x0200,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRow = 0x0208,
  kIndex = 0x020B,
  kArray = 0x0221,
  kDefaultRowHeight = 0x0225,
  kWindow2 = 0x023E,
  kRk = 0x027E,
  kStyle = 0x0293,
  kFormat = 0x041E,
  kSharedFormula = 0x04BC,
  kBof = 0x0809,
};

// The type of a BOF's substream.
enum SubstreamType : uint16_t {
  kGlobalsSubstream = 0x0005,
  kWorksheetSubstream = 0x0010,
};

// The largest record body; longer data continues in CONTINUE records.
inline constexpr size_t kMaxRecordBody = 8224;

// The cell format a cell without one of its own has: the first after the
// 15 style formats.
inline constexpr uint16_t kDefaultCellXf = 15;

// An RK number: a 30-bit integer or the high bits of a double, perhaps
// divided by 100.
double DecodeRk(uint32_t rk);

}  // namespace numira::xls

#endif  // NUMIRA_FORMATS_XLS_XLS_RECORDS_H_
