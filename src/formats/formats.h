// The file formats every face of Numira offers (the application, the
// command line, the tests): XLSX workbooks and templates for now.
#ifndef NUMIRA_FORMATS_FORMATS_H_
#define NUMIRA_FORMATS_FORMATS_H_

namespace numira {

// Registers the standard formats once; later calls do nothing.
void RegisterStandardFileFormats();

}  // namespace numira

#endif  // NUMIRA_FORMATS_FORMATS_H_
