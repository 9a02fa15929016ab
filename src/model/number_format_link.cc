/*
 * Maps predefined format ids to their codes and gives each FormatHandle a compiled form, built
 * from its code and id on first use and then reused, which answers whether the format is a
 * date-time or a text format.
 */
#include "model/number_format_link.h"

#include "model/handles.h"

namespace numira {

// Interim classification until the format compiler lands.
class CompiledNumberFormat {
 public:
  // Text when the id is 49 or the code is exactly "@"; date-time for ids 14–22 and 45–47, whose
  // codes in the tables below are dates and times.
  CompiledNumberFormat(const std::u16string& code, int id) {
    if (id == 49 || code == u"@") text_ = true;
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) date_time_ = true;
    // Only for id -1 is the code scanned: any d, y, h or s anywhere in it marks date-time, so
    // "[h]:mm" counts and "0.00" does not.
    if (id == -1) {
      for (char16_t c : code) {
        if (c == u'd' || c == u'y' || c == u'h' || c == u's') date_time_ = true;
      }
    }
  }
  bool IsDateTime() const { return date_time_; }
  bool IsText() const { return text_; }

 private:
  bool date_time_ = false;
  bool text_ = false;
};

std::optional<std::u16string> PredefinedFormatCode(int id,
                                                   const RegionalSettings&) {
  static const char16_t* kCodes[] = {u"GENERAL",
                                     u"0",
                                     u"0.00",
                                     u"#,##0",
                                     u"#,##0.00",
                                     u"\"€\"#,##0_);(\"€\"#,##0)",
                                     u"\"€\"#,##0_);[Red](\"€\"#,##0)",
                                     u"#,##0.00 \"€\"_);-#,##0.00 \"€\"",
                                     u"\"€\"#,##0.00_);[Red](\"€\"#,##0.00)",
                                     u"0%",
                                     u"0.00%",
                                     u"0.00E+00",
                                     u"# ?/?",
                                     u"# ?\?/?\?",
                                     u"m/d/yy",
                                     u"d-mmm-yy",
                                     u"d-mmm",
                                     u"mmm-yy",
                                     u"h:mm AM/PM",
                                     u"h:mm:ss AM/PM",
                                     u"h:mm",
                                     u"h:mm:ss",
                                     u"m/d/yy h:mm"};
  static const char16_t* kCodes37[] = {
      u"#,##0_);(#,##0)",
      u"#,##0_);[Red](#,##0)",
      u"#,##0.00_);(#,##0.00)",
      u"#,##0.00_);[Red](#,##0.00)",
      u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
      u"_(\"€\"* #,##0_);_(\"€\"* (#,##0);_(\"€\"* \"-\"_);_(@_)",
      u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
      u"_(\"€\"* #,##0.00_);_(\"€\"* (#,##0.00);_(\"€\"* \"-\"??_);_(@_)",
      u"mm:ss",
      u"[h]:mm:ss",
      u"mm:ss.0",
      u"##0.0E+0",
      u"@"};
  // Ids 0–22 index kCodes and 37–49 index kCodes37 from 37, so 49 gives "@"; ids 23–36, negative
  // ids and ids above 49 give nullopt.
  if (id >= 0 && id <= 22) return kCodes[id];
  if (id >= 37 && id <= 49) return kCodes37[id - 37];
  return std::nullopt;
}

FormatHandle::FormatHandle() = default;
FormatHandle::~FormatHandle() = default;

const CompiledNumberFormat& FormatHandle::Compiled() const {
  // Built on the first call; later calls return the same object.
  if (!compiled_) compiled_ = std::make_unique<CompiledNumberFormat>(code, id);
  return *compiled_;
}

bool FormatHandle::IsDateTime() const { return Compiled().IsDateTime(); }
bool FormatHandle::IsText() const { return Compiled().IsText(); }

}  // namespace numira
