#include "platform/resources.h"

#include <gtest/gtest.h>

namespace numira {
namespace {

TEST(ResourcesTest, ItalianTextsReplaceEnglishOnesAfterTranslation) {
  TranslateCoreTexts();
  TranslateCoreTexts();  // a second run changes nothing
  EXPECT_EQ(GetResourceText(sDefaultSheetCaption), u"Foglio%d");
  EXPECT_EQ(ErrorText(ErrorCode::kValue), u"#VALORE!");
  EXPECT_EQ(EnglishErrorText(ErrorCode::kValue), u"#VALUE!");
  EXPECT_EQ(ErrorText(ErrorCode::kNA), u"#N/D");
  EXPECT_EQ(ErrorText(ErrorCode::kNone), u"");
  EXPECT_EQ(GetResourceText(sTrue), u"Vero");
  EXPECT_EQ(GetEnglishText(sTrue), u"True");
  // The last assignment wins, and untranslated texts stay English.
  EXPECT_EQ(GetResourceText(sZoomIn), u"Zoom +");
  EXPECT_EQ(GetResourceText(sUnsupportedDocumentFormat),
            u"Unsupported document format");
  // Each font-size command says what it does.
  EXPECT_EQ(GetResourceText(sIncreaseFontSize),
            u"Aumenta dimensioni carattere");
  EXPECT_EQ(GetResourceText(sDecreaseFontSize), u"Riduci dimensioni carattere");
  EXPECT_NE(GetResourceText(sMatchNotFound).find(u"eseguire"),
            std::u16string_view::npos);
}

}  // namespace
}  // namespace numira
